// Reading the server's documents field by field.
#include "core/JsonText.h"
#include "net/OrderDocument.h"
#include "net/ServerApi.h"

#include <QTest>

using namespace tav;

namespace {

// Parses a C string literal with ParseJson, for the tests that read a fixed document.
nlohmann::ordered_json Json(const char* text) {
    return ParseJson(QByteArray(text));
}

// A delivery order as the server sends it: numbers both as numbers and as texts, a null, nested options.
const char* const kOrder = R"({
  "tranid": "2612150001", "trancode": "1", "mediaid": "S100", "domain": "qvs",
  "ordutc": "2026-12-15T02:30:00Z", "extra": {"kept": true},
  "ordInfo": [
    {"menu": "양념치킨", "opt": "순살", "qnt": "2", "totalAmt": 38000, "amt": 19000,
     "submenu": [{"opt": "치즈볼", "qnt": 1, "amt": "3000",
                  "submenu": [{"opt": "소스 추가", "amt": 0}]}]},
    {"menu": "콜라", "opt": null, "qnt": 1, "totalAmt": "2,000"}
  ],
  "payInfo": {"pay": "40000", "vat": 3636, "sell": 36364, "prepost": "0", "method": "1"},
  "dlvInfo": {"phone": "05012345678", "addr": "서울 중구 세종대로 110", "memo": null, "isSecureNo": true}
})";

} // namespace

class TestNetDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOrderDocument();
    void minPickupTime_data();
    void minPickupTime();
    void payment_data();
    void payment();
    void riderRecord_data();
    void riderRecord();
    void statusDocumentNeedsItsKeys_data();
    void statusDocumentNeedsItsKeys();
    void cancelRecord();
    void loginAnswer_data();
    void loginAnswer();
};

// The sample mixes numbers and numeric texts, so each amount is read from either form: "qnt":"2"
// gives 2 and "amt":"3000" gives 3000, while "2,000" is not a number and gives 0. Sub-menus are
// read two levels down, each level with its own SubMenu list.
void TestNetDocuments::readsOrderDocument() {
    const TOrderDocument order = ReadOrderDocument(Json(kOrder));
    QCOMPARE(order.TranId, QStringLiteral("2612150001"));
    QCOMPARE(order.MediaId, QStringLiteral("S100"));
    QVERIFY(order.IsOwnDelivery());
    QCOMPARE(order.OrdUtc, QStringLiteral("2026-12-15T02:30:00Z"));
    QCOMPARE(order.Items.size(), size_t(2));
    const TOrderItem& chicken = order.Items[0];
    QCOMPARE(chicken.Menu, QStringLiteral("양념치킨"));
    QCOMPARE(chicken.Qnt, 2);
    QCOMPARE(chicken.TotalAmt, 38000);
    QCOMPARE(chicken.SubMenu.size(), size_t(1));
    QCOMPARE(chicken.SubMenu[0].Opt, QStringLiteral("치즈볼"));
    QCOMPARE(chicken.SubMenu[0].Amt, 3000);
    QCOMPARE(chicken.SubMenu[0].SubMenu.at(0).Opt, QStringLiteral("소스 추가"));
    const TOrderItem& cola = order.Items[1];
    QCOMPARE(cola.Opt, QString()); // null reads as empty text
    QCOMPARE(cola.TotalAmt, 0);    // "2,000" is no number
    QCOMPARE(order.Pay.Pay, 40000);
    QCOMPARE(order.Delivery.Memo, QString());
    QVERIFY(order.Delivery.IsSecureNo);
}

// minpickuptime may be a number or numeric text; when it is absent or not numeric, it falls back
// to 5.
void TestNetDocuments::minPickupTime_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("minutes");
    QTest::newRow("absent") << QByteArray(R"({"domain":"qveatout"})") << 5;
    QTest::newRow("number") << QByteArray(R"({"minpickuptime":15})") << 15;
    QTest::newRow("text") << QByteArray(R"({"minpickuptime":"30"})") << 30;
    QTest::newRow("not numeric") << QByteArray(R"({"minpickuptime":"soon"})") << 5;
}

void TestNetDocuments::minPickupTime() {
    QFETCH(QByteArray, document);
    QFETCH(int, minutes);
    QCOMPARE(ReadOrderDocument(ParseJson(document)).MinPickupTime, minutes);
}

// PaidInAdvance holds only for prepost "1", and CashOnDelivery only for prepost "0" with method
// "1". With neither key, both are false.
void TestNetDocuments::payment_data() {
    QTest::addColumn<QByteArray>("payInfo");
    QTest::addColumn<bool>("inAdvance");
    QTest::addColumn<bool>("cash");
    QTest::newRow("paid online") << QByteArray(R"({"prepost":"1","method":"1"})") << true << false;
    QTest::newRow("cash on delivery") << QByteArray(R"({"prepost":"0","method":"1"})") << false << true;
    QTest::newRow("card on delivery") << QByteArray(R"({"prepost":"0","method":"2"})") << false << false;
    QTest::newRow("no payment keys") << QByteArray(R"({})") << false << false;
}

void TestNetDocuments::payment() {
    QFETCH(QByteArray, payInfo);
    QFETCH(bool, inAdvance);
    QFETCH(bool, cash);
    // The document holds payInfo alone, so the payment is read even with every other part of an
    // order missing.
    nlohmann::ordered_json document;
    document["payInfo"] = ParseJson(payInfo);
    const TPayInfo pay = ReadOrderDocument(document).Pay;
    QCOMPARE(pay.PaidInAdvance(), inAdvance);
    QCOMPARE(pay.CashOnDelivery(), cash);
}

// Rider fields are read from eatoutinfo, and redelivery holds for the text "TRUE". The second row
// shows that the fee is kept as read even when redelivery is false. The third shows that the
// pick-up time is also taken from the top level when there is no eatoutinfo.
void TestNetDocuments::riderRecord_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("rider");
    QTest::addColumn<bool>("redelivery");
    QTest::addColumn<int>("redeliveryFee");
    QTest::addColumn<QString>("pickup");
    QTest::newRow("full record")
        << QByteArray(
               R"({"trancode":"11","eatoutinfo":{"deliveryid":"D1","ridername":"김배달","riderphoneno":"01098765432",
                       "deliveryfee":"3000","redelivery":"TRUE","redeliveryfee":2000,"pickuptime":"2026-12-15T03:00:00Z"}})")
        << QStringLiteral("김배달") << true << 2000 << QStringLiteral("2026-12-15T03:00:00Z");
    QTest::newRow("no redelivery key shows no repeat fee")
        << QByteArray(R"({"eatoutinfo":{"ridername":"이라이더","redeliveryfee":2000}})")
        << QStringLiteral("이라이더") << false << 2000 << QString();
    QTest::newRow("pick-up time at the top level")
        << QByteArray(R"({"trancode":"12","pickuptime":"2026-12-15T03:10:00Z"})") << QString() << false << 0
        << QStringLiteral("2026-12-15T03:10:00Z");
}

void TestNetDocuments::riderRecord() {
    QFETCH(QByteArray, document);
    QFETCH(QString, rider);
    QFETCH(bool, redelivery);
    QFETCH(int, redeliveryFee);
    QFETCH(QString, pickup);
    const TRiderInfo info = ReadRiderDocument(ParseJson(document));
    QCOMPARE(info.RiderName, rider);
    QCOMPARE(info.Redelivery, redelivery);
    QCOMPARE(info.RedeliveryFee, redeliveryFee);
    QCOMPARE(info.PickupTime, pickup);
}

// A status document is usable only when tranid, trancode and mediaid are all present; a null
// tranid counts as missing.
void TestNetDocuments::statusDocumentNeedsItsKeys_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("usable");
    QTest::newRow("refusal") << QByteArray(
                                    R"({"tranid":"T1","trancode":"3","mediaid":"S1","msgcode":"ORD.CFM"})")
                             << true;
    QTest::newRow("no mediaid") << QByteArray(R"({"tranid":"T1","trancode":"2"})") << false;
    QTest::newRow("null tranid") << QByteArray(R"({"tranid":null,"trancode":"2","mediaid":"S1"})") << false;
}

void TestNetDocuments::statusDocumentNeedsItsKeys() {
    QFETCH(QByteArray, document);
    QFETCH(bool, usable);
    QCOMPARE(ReadStatusDocument(ParseJson(document)).IsUsable(), usable);
}

// A cancode given as the number 3 reads as the text "3". With no canutc key, CanUtc is empty, and
// the date and time stay the two texts given.
void TestNetDocuments::cancelRecord() {
    const TCancelRecord record = ReadCancelRecord(Json(
        R"({"trancode":"2","cancode":3,"candesc":"07","candate":"2026-12-15","cantime":"12:00","canReason":"고객 요청 취소"})"));
    QCOMPARE(record.CanUtc, QString());
    QCOMPARE(record.CanDate + QLatin1Char(' ') + record.CanTime, QStringLiteral("2026-12-15 12:00"));
    QCOMPARE(record.CanCode, QStringLiteral("3"));
    QCOMPARE(record.CanDesc, QStringLiteral("07"));
    QCOMPARE(record.CanReason, QStringLiteral("고객 요청 취소"));
}

// The kinds are: text that is not JSON, JSON that is not an object, refused (resultCd 401, or only
// an rspCode), and accepted (resultCd 200, as text or number).
void TestNetDocuments::loginAnswer_data() {
    using K = TLoginAnswer::TKind;
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("kind");
    // Refused: the code; accepted: owner number, time read, then each shop as "no:domain:takes".
    QTest::addColumn<QString>("read");
    QTest::newRow("no JSON") << QByteArray("<html>") << int(K::NotJson) << QString();
    QTest::newRow("array") << QByteArray("[1]") << int(K::NotObject) << QString();
    QTest::newRow("refused by resultCd")
        << QByteArray(R"({"resultCd":"401","rspCode":"10002"})") << int(K::Refused) << QStringLiteral("401");
    QTest::newRow("refused by rspCode")
        << QByteArray(R"({"rspCode":"10002"})") << int(K::Refused) << QStringLiteral("|10002");
    // A data array counts as no data: HasData stays false, so nothing is written.
    QTest::newRow("accepted without data")
        << QByteArray(R"({"resultCd":200,"data":[]})") << int(K::Accepted) << QString();
    // Shop_No is read from text or from a number. Use_Yn_Ord takes orders for "y" in lower case
    // and not for "N". A missing Domain gives an empty one, and an entry that is not an object
    // still yields an empty shop, "::0". The time 03:00Z shows as 12:00 in the runner's Seoul
    // zone.
    QTest::newRow("accepted") << QByteArray(R"({"resultCd":"200","data":{"Server_Time":"2026-12-15T03:00:00Z",
        "Owner_Nm":"홍길동","Owner_No":"1000234","Shop_List":[{"Shop_No":"3001001","Domain":"qveatout",
        "Use_Yn_Ord":"y"},{"Shop_No":3001004,"Use_Yn_Ord":"N"},"not a shop"]}})")
                              << int(K::Accepted)
                              << QStringLiteral("1000234 2026-12-15 12:00 3001001:qveatout:1 3001004::0 ::0");
    // An impossible date gives no time, and an object for Shop_List gives no shops; the owner
    // number is still read.
    QTest::newRow("bad server time, no shop list")
        << QByteArray(R"({"resultCd":"200","data":{"Server_Time":"2026-13-45T99:00:00Z","Owner_No":"7",
        "Shop_List":{}}})")
        << int(K::Accepted) << QStringLiteral("7 -");
    QTest::newRow("no server time") << QByteArray(R"({"resultCd":"200","data":{"Owner_No":"7"}})")
                                    << int(K::Accepted) << QStringLiteral("7 -");
}

// Builds one text from the answer, so each row is checked by a single comparison; it stays empty
// when the answer is neither refused nor carries data.
void TestNetDocuments::loginAnswer() {
    QFETCH(QByteArray, answer);
    QFETCH(int, kind);
    QFETCH(QString, read);
    // The answer is passed as text, and ReadLoginAnswer parses it itself, which is how the NotJson
    // kind can arise.
    const TLoginAnswer login = ReadLoginAnswer(QString::fromUtf8(answer));
    QCOMPARE(int(login.Kind), kind);
    QString got;
    if (login.Kind == TLoginAnswer::TKind::Refused)
        got = login.ResultCd.isEmpty() ? QLatin1Char('|') + login.RspCode : login.ResultCd;
    if (login.HasData) {
        got = login.OwnerNo + QLatin1Char(' ') +
              (login.ServerTime ? login.ServerTime->toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                : QStringLiteral("-"));
        for (const TLoginShop& shop : login.Shops)
            got += QStringLiteral(" %1:%2:%3").arg(shop.ShopNo, shop.Domain).arg(int(shop.TakesOrders));
        // HasShopList must agree with whether any shops were read, and a missing time must come
        // with an error text.
        QCOMPARE(login.HasShopList, !login.Shops.empty());
        QVERIFY(login.ServerTime || !login.ServerTimeError.isEmpty());
    }
    QCOMPARE(got, read);
}

QTEST_GUILESS_MAIN(TestNetDocuments)
#include "test_net_documents.moc"
