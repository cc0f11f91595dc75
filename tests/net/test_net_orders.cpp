// Order actions and the cancellation check against the order server simulator.
#include "NetTestEnv.h"
#include "SimulatorFixture.h"
#include "core/JsonText.h"
#include "net/CancelCheck.h"
#include "net/OrderAction.h"
#include "net/ServerApi.h"
#include "net/Tokens.h"

#include <QTest>

using namespace tav;

namespace {

// The shop whose orders every case queues and acts on; its number also appears literally as
// mediaid in the expected action body, so changing it means changing that text too.
const QString kShop = QStringLiteral("3001001"); // a "qveatout" shop of the demo owner

} // namespace

class TestNetOrders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void actionBodiesAsReceived_data();
    void actionBodiesAsReceived();
    void actionFailures_data();
    void actionFailures();
    void cancelCheck_data();
    void cancelCheck();

private:
    QString AddOrder();

    // Started once in initTestCase; faults planned on it stay in force until init clears them
    // before the next case.
    test::SimulatorFixture FSim;
    // Passed to every TakeRequests call, so each call returns only the requests recorded since the
    // previous one; the one-request checks rely on this.
    long long FSeen = 0;
    std::unique_ptr<test::TNetTestEnv> FEnv;
};

// The steps depend on order: the simulator must run before its addresses go into the settings, and
// the token and user number must be set before UpdateCancelCodes and before any case builds a
// cancel-check path.
void TestNetOrders::initTestCase() {
    QString error;
    QVERIFY2(FSim.Start(&error), qPrintable(error));
    FEnv = std::make_unique<test::TNetTestEnv>(QMap<QString, QString>{
        {QStringLiteral("Network Setting/BaseUrl"), FSim.OrderApiUrl()},
        {QStringLiteral("Network Setting/CaFile"), FSim.CaFile()},
        // Short, for the unanswered action; long enough for a TLS login on a loaded (or sanitized) run.
        {QStringLiteral("Network Setting/RequestTimeout"), QStringLiteral("5")},
    });
    QString authKey;
    // RequestLogin fills authKey only from a successful login, so an empty key here means the
    // remaining cases cannot authenticate.
    RequestLogin(QStringLiteral("demo"), QStringLiteral("demo1234!"), {}, {}, authKey);
    QVERIFY(!authKey.isEmpty());
    SetXAuthToken(authKey);
    // This number becomes part of the cancel-check path, so it must match the fault path and the
    // path expected in cancelCheck.
    FEnv->Info().UserInfo().SetUserNumber(QStringLiteral("1000234"));
    // Loads the cancel reason list that JudgeCancelCheckAnswer uses to turn a reason text into the
    // candesc code compared in cancelCheck.
    QVERIFY(UpdateCancelCodes());
}

// Clearing faults keeps an earlier row's fault from hitting this case, and draining the request
// log hides the earlier case's requests.
void TestNetOrders::init() {
    QVERIFY(FSim.ClearFaults());
    test::TakeRequests(FSim, FSeen);
}

void TestNetOrders::cleanupTestCase() {
    ClearTokens();
}

// Returns the new order's transaction id; an empty id means the simulator did not queue it.
QString TestNetOrders::AddOrder() {
    return QString::fromStdString(FSim.EnqueueOrder(kShop.toStdString()));
}

// Each row gives the part of the body between mediaid and mid. The fixed local time appears in UTC
// in receptTime, and for deny and cancel also in canutc. The detail is written as two digits for
// deny and cancel (1 becomes "01"), as given for accept (30), and done sends "1" whatever its
// detail.
void TestNetOrders::actionBodiesAsReceived_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("tail");
    QTest::newRow("accept 30")
        << int(TOrderAction::Accept) << 30
        << QStringLiteral(R"("receptTime":"2026-12-15T03:04:05Z","ordstatus":"1","orddetail":"30",)");
    QTest::newRow("deny 1") << int(TOrderAction::Deny) << 1
                            << QStringLiteral(
                                   R"("receptTime":"2026-12-15T03:04:05Z","canutc":"2026-12-15T03:04:05Z",)"
                                   R"("ordstatus":"5","orddetail":"01",)");
    QTest::newRow("cancel 7") << int(TOrderAction::Cancel) << 7
                              << QStringLiteral(
                                     R"("receptTime":"2026-12-15T03:04:05Z","canutc":"2026-12-15T03:04:05Z",)"
                                     R"("ordstatus":"5","orddetail":"07",)");
    QTest::newRow("done") << int(TOrderAction::Done) << 0
                          << QStringLiteral(
                                 R"("receptTime":"2026-12-15T03:04:05Z","ordstatus":"2","orddetail":"1",)");
}

void TestNetOrders::actionBodiesAsReceived() {
    QFETCH(int, action);
    QFETCH(int, detail);
    QFETCH(QString, tail);
    const QString tranId = AddOrder();
    QVERIFY(!tranId.isEmpty());
    // Drains the enqueue request, so the one request counted below is the action itself.
    test::TakeRequests(FSim, FSeen);
    // A fixed time keeps the compared body the same on every run.
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-12-15 12:04:05"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const auto request =
        BuildActionRequest(static_cast<TOrderAction>(action), {tranId, QStringLiteral("qveatout"), kShop},
                           detail, QStringLiteral("demo"), now);
    const TActionPostResult sent = PostOrderAction(PrepareOrderAction(request));
    QVERIFY2(sent.Sent, qPrintable(sent.ErrorText));

    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(QString::fromStdString(requests[0]["path"]), QStringLiteral("/api/v2/ord/rpt"));
    // The body is compared as text, so both the key order and the exact formatting matter, not
    // just the values.
    QCOMPARE(QString::fromStdString(requests[0]["body"]),
             QStringLiteral(R"({"tranid":"%1","mediatype":"PC","domain":"qveatout","mediaid":"3001001",)")
                     .arg(tranId) +
                 tail + QStringLiteral(R"("mid":"demo"})"));
}

// A code of 503 is the HTTP status. The 8000 ms delay outlasts the 5 s request timeout and expects
// code 0. A code of -1 means no code is compared.
void TestNetOrders::actionFailures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::newRow("HTTP 503") << QStringLiteral(R"({"kind":"status","status":503})") << 503;
    QTest::newRow("no answer in time") << QStringLiteral(R"({"kind":"delay","delay_ms":8000})") << 0;
    QTest::newRow("dropped connection") << QStringLiteral(R"({"kind":"drop"})") << -1;
}

void TestNetOrders::actionFailures() {
    QFETCH(QString, fault);
    QFETCH(int, code);
    const QString tranId = AddOrder();
    nlohmann::ordered_json planned = nlohmann::ordered_json::parse(fault.toStdString());
    // The fault is limited to the action endpoint, so the enqueue and the login are unaffected.
    planned["path"] = "/api/v2/ord/rpt";
    QVERIFY(FSim.AddFault(planned));
    const auto request = BuildActionRequest(TOrderAction::Accept, {tranId, QStringLiteral("qveatout"), kShop},
                                            20, QStringLiteral("demo"), QDateTime::currentDateTime());
    const TActionPostResult sent = PostOrderAction(PrepareOrderAction(request));
    QVERIFY(!sent.Sent);
    QVERIFY(!sent.ErrorText.isEmpty());
    if (code >= 0)
        QCOMPARE(sent.ErrorCode, code);
}

void TestNetOrders::cancelCheck_data() {
    QTest::addColumn<QString>("setup"); // "", "cancel3", "cancel6", or a fault on the check
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("candesc");
    // The popup the reporter records for an order that is already cancelled: the message, a bar,
    // and 5.
    const QString cancelled = QStringLiteral("이미 취소된 주문입니다.|5");
    QTest::newRow("order stands") << QString() << false << QString() << QString() << QString();
    // For a platform cancellation with code 3, the order stops, the popup is shown, a move with
    // code 3 is recorded, and the stored record gets candesc 17.
    QTest::newRow("cancelled by the platform")
        << QStringLiteral("cancel3") << true << cancelled << QStringLiteral("3") << QStringLiteral("17");
    // A cancellation with a reason text maps through the loaded cancel codes, so the record's
    // candesc is 24.
    QTest::newRow("cancelled with a known reason")
        << QStringLiteral("cancel6") << true << cancelled << QStringLiteral("6") << QStringLiteral("24");
    // A 401 from the check still stops the order, but it shows a connection popup ending in 30 and
    // records no move.
    QTest::newRow("error envelope") << QStringLiteral(R"({"kind":"status","status":401})") << true
                                    << QStringLiteral("인터넷 연결 후 다시 시도해주세요.|30") << QString()
                                    << QString();
    // An answer that is not JSON stops the order without any popup or move.
    QTest::newRow("answer no JSON") << QStringLiteral(R"({"kind":"non_json"})") << true << QString()
                                    << QString() << QString();
}

void TestNetOrders::cancelCheck() {
    QFETCH(QString, setup);
    QFETCH(bool, stop);
    QFETCH(QString, popup);
    QFETCH(QString, move);
    QFETCH(QString, candesc);
    const QString tranId = AddOrder();
    if (setup == QLatin1String("cancel3")) {
        QVERIFY(FSim.CancelOnPlatform(tranId.toStdString(), 3));
    } else if (setup == QLatin1String("cancel6")) {
        QVERIFY(FSim.CancelOnPlatform(tranId.toStdString(), 6, "99", "업소사정 취소"));
    } else if (!setup.isEmpty()) {
        nlohmann::ordered_json fault = nlohmann::ordered_json::parse(setup.toStdString());
        // The path matches this owner's cancel checks, so the order's enqueue is not affected.
        fault["path"] = "/api/v2/ord/PC/1000234/cancel/";
        QVERIFY(FSim.AddFault(fault));
    }
    // Drains the enqueue and the platform cancellation, so only the check itself is counted below.
    test::TakeRequests(FSim, FSeen);
    test::TRecordingReporter reporter;
    // The request blocks here as it does on a request worker; the answer is judged on this thread.
    const QString answer = RequestCancelCheck(CancelCheckAddress(tranId, QStringLiteral("qveatout")));
    // The return value says whether handling of this order stops.
    QCOMPARE(JudgeCancelCheckAnswer(tranId, answer, reporter), stop);
    QCOMPARE(reporter.popups, popup.isEmpty() ? QStringList() : QStringList{popup});
    // Each move is recorded as the code, a bar, and the transaction id.
    QCOMPARE(reporter.moves, move.isEmpty() ? QStringList() : QStringList{move + QLatin1Char('|') + tranId});
    if (!candesc.isEmpty())
        QCOMPARE(JsonPairText(reporter.lastRecord, "candesc"), candesc);

    // Exactly one request is expected: judging the answer sends nothing further.
    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(QString::fromStdString(requests[0]["path"]),
             QStringLiteral("/api/v2/ord/PC/1000234/cancel/%1/qveatout").arg(tranId));
}

QTEST_GUILESS_MAIN(TestNetOrders)
#include "test_net_orders.moc"
