// The day report over a real owner database: one order in each state and payment kind, an
// auto-finished one, one finished before acceptance times were kept, one undecipherable row; and
// the accept-time column added to a file of the older layout.
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "store/DayReport.h"
#include "store/OrderSchema.h"
#include "store/OrderStatus.h"

#include <QTest>

using namespace tav;
using namespace tav::testing;
using namespace Qt::StringLiterals;

namespace {

using J = nlohmann::ordered_json;
const QDate kDay(2026, 12, 14);
const QDateTime kNow(kDay, QTime(22, 0));

QDateTime At(int hour, int minute, int second = 0) {
    return QDateTime(kDay, QTime(hour, minute, second));
}

J Order(const QString& tranId, const QDateTime& at, const char* prepost, const char* method, int pay,
        const char* mediaId = "M0001") {
    J order = NewOrderDoc(tranId, at);
    order["mediaid"] = mediaId;
    order["payInfo"]["prepost"] = prepost;
    order["payInfo"]["method"] = method;
    order["payInfo"]["pay"] = std::to_string(pay);
    return order;
}

J Record(const char* ordstatus) {
    J record = J::object();
    record["ordstatus"] = ordstatus;
    record["receptTime"] = "2026-12-14T05:00:00Z";
    return record;
}

struct TDayFixture {
    TStoreFixture Store{kNow};
    std::unique_ptr<TDBHandler> Db = Store.Open();

    void Insert(const J& order) { QCOMPARE(Db->InsertNewOrder(Text(order)), int(srNewOrder)); }
    // Accepted with the clock at `when`.
    void Accept(const QString& tranId, const QDateTime& when) {
        Store.Clock.set(when);
        QVERIFY(Db->MoveToOrderStatus(osAccepted, tranId, Record("1")));
        Store.Clock.set(kNow);
    }
    void Rider(const QString& tranId, const char* fee, const char* mediaId = "M0001") {
        J doc = RiderDoc(tranId, "11", "01098765432");
        doc["mediaid"] = mediaId;
        doc["eatoutinfo"]["deliveryfee"] = fee;
        Db->InsertNewOrder(Text(doc));
    }
};

} // namespace

class TestStoreDayReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void figuresOfADay() {
        TDayFixture f;
        // Done, prepaid, accepted after 3 minutes, rider fee 3,000.
        f.Insert(Order(u"A1"_s, At(10, 5), "1", "2", 20000));
        f.Accept(u"A1"_s, At(10, 8));
        f.Rider(u"A1"_s, "3000");
        QVERIFY(f.Db->MoveToOrderStatus(osDone, u"A1"_s, Record("2")));
        // Accepted at 12:12 and finished by auto-commit.
        f.Insert(Order(u"A4"_s, At(12, 0), "2", "2", 30000));
        f.Accept(u"A4"_s, At(12, 12));
        QVERIFY(f.Db->AutoCommit());
        QCOMPARE(f.Db->GetItem(u"A4"_s)->OrderStatus, int(osDone));
        // Cash on delivery, rider assigned, more than 180 minutes old: auto-commit has not run since,
        // so it counts as it will end, done.
        f.Insert(Order(u"A2"_s, At(11, 10), "2", "1", 15000));
        f.Accept(u"A2"_s, At(11, 20));
        f.Rider(u"A2"_s, "4000");
        QCOMPARE(f.Db->GetItem(u"A2"_s)->OrderStatus, int(osRiderAssigned));
        // Card on delivery, in progress, accepted after 90 seconds.
        f.Insert(Order(u"A3"_s, At(21, 30), "2", "2", 12000));
        f.Accept(u"A3"_s, At(21, 31, 30));
        // Denied; cancelled by the platform; still waiting.
        f.Insert(Order(u"A5"_s, At(13, 0), "1", "2", 18000));
        QVERIFY(f.Db->MoveToOrderStatus(osDenied, u"A5"_s, Record("5")));
        f.Insert(Order(u"A6"_s, At(14, 0), "2", "1", 9000));
        QCOMPARE(f.Db->InsertNewOrder(Text(StatusDoc(u"A6"_s, "2"))), int(srCanceled));
        f.Insert(Order(u"A7"_s, At(21, 50), "2", "2", 11000));
        // Finished with no acceptance time kept (as the desk did before it kept them).
        f.Insert(Order(u"A8"_s, At(15, 0), "1", "2", 25000));
        QVERIFY(f.Db->MoveToOrderStatus(osDone, u"A8"_s, Record("2")));
        // Another shop's order, done after 3 minutes.
        f.Insert(Order(u"A11"_s, At(17, 0), "1", "2", 5000, "M0002"));
        f.Accept(u"A11"_s, At(17, 3));
        QVERIFY(f.Db->MoveToOrderStatus(osDone, u"A11"_s, Record("2")));
        // The day before, and a row whose document cannot be deciphered.
        f.Insert(Order(u"A10"_s, QDateTime(kDay.addDays(-1), QTime(12, 0)), "1", "2", 99000));
        f.Db->Database().Exec("INSERT INTO OrderList (TranId, MediaId, OrderDateTime, OrderStatus, JSON) "
                              "VALUES ('A9', 'M0001', '2026-12-14 16:00:00', 2, 'bm90IGEgY2lwaGVy')");

        const TDayReport r = MakeDayReport(*f.Db, kDay, QString(), kNow);
        QCOMPARE(int(r.Orders.size()), 10);
        QCOMPARE(r.Unreadable, 1);
        QCOMPARE(r.ReadableCount(), 9);
        const auto figure = [](const TReportFigure& fig) { return std::pair(fig.Count, fig.Amount); };
        QCOMPARE(figure(r.Group(TReportGroup::Done)), std::pair(5, qint64(95000)));
        QCOMPARE(figure(r.Group(TReportGroup::InProgress)), std::pair(1, qint64(12000)));
        QCOMPARE(figure(r.Group(TReportGroup::Waiting)), std::pair(1, qint64(11000)));
        QCOMPARE(figure(r.Group(TReportGroup::Refused)), std::pair(1, qint64(18000)));
        QCOMPARE(figure(r.Group(TReportGroup::PlatformCancelled)), std::pair(1, qint64(9000)));
        QCOMPARE(figure(r.PayKind(TPayKind::Prepaid)), std::pair(3, qint64(50000)));
        QCOMPARE(figure(r.PayKind(TPayKind::CashOnDelivery)), std::pair(1, qint64(15000)));
        QCOMPARE(figure(r.PayKind(TPayKind::CardOnDelivery)), std::pair(2, qint64(42000)));
        QCOMPARE(figure(r.DeliveryFees), std::pair(2, qint64(7000)));
        const std::array<int, 24> perHour{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                          1, 1, 1, 1, 0, 1, 0, 0, 0, 2, 0, 0};
        QCOMPARE(r.PerHour, perHour);
        QCOMPARE(r.BusiestHour, 21);
        // Waits of 180, 600, 90, 720 and 180 seconds.
        QCOMPARE(r.WaitCounted, 5);
        QCOMPARE(r.AverageWaitSeconds, qint64(354));
        QCOMPARE(r.LongestWaitSeconds, qint64(720));
        QCOMPARE(r.LongestWaitTranId, u"A4"_s);
        QCOMPARE(r.WaitUnknown, 1);

        // The lines every output shows.
        QStringList shown;
        for (const TReportLine& line : DayReportLines(r, QString()))
            shown << (line.Label + u"|"_s + line.Count + u"|"_s + line.Amount);
        for (const QString& expected :
             {u"전체 주문|9건|145,000원"_s, u"배달완료|5건|95,000원"_s, u"주문거부·매장취소|1건|18,000원"_s,
              u"주문취소(플랫폼)|1건|9,000원"_s, u"만나서결제 현금|1건|15,000원"_s,
              u"배달비(라이더)|2건|7,000원"_s, u"가장 바쁜 시간 21시|2건|"_s,
              u"평균 접수 대기|5건|5분 54초"_s, u"가장 긴 대기|A4|12분 00초"_s,
              u"접수시각이 기록되지 않은 주문 1건 제외||"_s, u"읽을 수 없는 주문 1건||"_s})
            QVERIFY2(shown.contains(expected), qPrintable(expected + u"\n"_s + shown.join(u'\n')));

        // One shop alone.
        const TDayReport shop = MakeDayReport(*f.Db, kDay, u"M0002"_s, kNow);
        QCOMPARE(int(shop.Orders.size()), 1);
        QCOMPARE(figure(shop.Group(TReportGroup::Done)), std::pair(1, qint64(5000)));
        QCOMPARE(shop.BusiestHour, 17);

        // The spreadsheet: a byte-order mark, one record per order without customer data, the summary.
        const QString csv = DayReportCsv(r, QString());
        QVERIFY(csv.toUtf8().startsWith("\xEF\xBB\xBF"));
        const QString text = csv.mid(1);
        QVERIFY(
            text.startsWith(u"주문번호,매장,주문일시,접수일시,처리일시,상태,결제금액,배달비,결제방법\r\n"_s));
        QVERIFY2(text.contains(u"\r\nA1,M0001,2026-12-14 10:05:00,2026-12-14 10:08:00,"_s), qPrintable(text));
        QVERIFY(text.contains(u",배달완료,20000,3000,사전결제\r\n"_s));
        QVERIFY(text.contains(u"\r\nA9,M0001,2026-12-14 16:00:00,,,읽을 수 없음,,,\r\n"_s));
        QVERIFY(text.contains(u"\r\n전체 주문,9건,\"145,000원\"\r\n"_s));
        QVERIFY(!text.contains(u"0101234"_s) && !text.contains(u"역삼동"_s) && !text.contains(u"A10"_s));
    }

    // A file of the older layout gains the column at login, keeps its rows, and is still read by a
    // read-only handler before that.
    void olderFileGainsTheAcceptTimeColumn() {
        TStoreFixture store(kNow);
        {
            auto db = store.Open();
            QCOMPARE(db->InsertNewOrder(Text(Order(u"B1"_s, At(9, 0), "1", "2", 7000))), int(srNewOrder));
            // Accepted while the desk kept no accept time: its accept request (14:00) tells it.
            QCOMPARE(db->InsertNewOrder(Text(Order(u"B2"_s, At(13, 50), "1", "2", 8000))), int(srNewOrder));
            QVERIFY(db->MoveToOrderStatus(osAccepted, u"B2"_s, Record("1")));
            db->Database().Exec("ALTER TABLE OrderList DROP COLUMN AcceptTime");
        }
        {
            auto readOnly = store.Open(TDBHandler::TOpenMode::ReadOnly);
            QVERIFY(!OrderSchema::Inspect(readOnly->Database()).Columns.contains(u"AcceptTime"_s));
            const TDayReport r = MakeDayReport(*readOnly, kDay, QString(), kNow);
            QCOMPARE(r.Group(TReportGroup::Waiting).Count, 1);
            QCOMPARE(r.WaitCounted, 1);
            QCOMPARE(r.AverageWaitSeconds, qint64(600));
        }
        auto db = store.Open();
        QVERIFY(OrderSchema::Inspect(db->Database()).Columns.contains(u"AcceptTime"_s));
        store.Clock.set(At(9, 4));
        QVERIFY(db->MoveToOrderStatus(osAccepted, u"B1"_s, Record("1")));
        TListFilter filter;
        filter.Statuses = {osAccepted};
        filter.To = u"2026-12-14 10:00:00"_s;
        QCOMPARE(db->GetList(filter).at(0).AcceptTime, u"2026-12-14 09:04:00"_s);
        // Accepting again (already accepted) keeps the first time.
        store.Clock.set(At(9, 30));
        QVERIFY(db->MoveToOrderStatus(osAccepted, u"B1"_s, Record("1")));
        QCOMPARE(db->GetList(filter).at(0).AcceptTime, u"2026-12-14 09:04:00"_s);
    }
};

QTEST_MAIN(TestStoreDayReport)
#include "test_store_dayreport.moc"
