// tav-demo-day writes a day the report can show: orders in many hours, every one ended, accept times
// known, under order numbers the simulator never gives.

#include "store/DBHandler.h"
#include "store/DayReport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <set>

using namespace tav;

class TestDemoDay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dayWithHistory_data();
    void dayWithHistory();
};

void TestDemoDay::dayWithHistory_data() {
    // Today's date: opening the store for a login purges orders older than 90 days by the wall clock.
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("firstHour"); // no order before it
    QTest::addColumn<int>("lastHour");  // none at or after it: ninety minutes before `now`
    // An evening: a business day from its opening; a morning: the night's hours in a day's shape.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QTest::newRow("evening") << today + QStringLiteral("T21:00:00") << 10 << 20;
    QTest::newRow("morning") << today + QStringLiteral("T09:00:00") << 0 << 8;
}

void TestDemoDay::dayWithHistory() {
    QFETCH(QString, now);
    QFETCH(int, firstHour);
    QFETCH(int, lastHour);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("db"));
    const QString prefix = QStringLiteral("demo-day-test#");
    QProcess tool;
    tool.start(QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(QStringLiteral("tav-demo-day")),
               {QStringLiteral("--folder"), folder, QStringLiteral("--key-prefix"), prefix,
                QStringLiteral("--now"), now, QStringLiteral("--seed"), QStringLiteral("11")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);

    TDBHandler::TOptions options;
    options.UserNumber = QStringLiteral("1000234");
    options.KeyPrefix = prefix;
    options.Folder = folder;
    TDBHandler db(options);
    const QDateTime at = QDateTime::fromString(now, Qt::ISODate);
    const TDayReport report = MakeDayReport(db, at.date(), QString(), at);

    QVERIFY2(report.Orders.size() >= 15, qPrintable(QString::number(report.Orders.size())));
    QCOMPARE(report.Unreadable, 0);
    QCOMPARE(report.Group(TReportGroup::Waiting).Count, 0);
    QCOMPARE(report.Group(TReportGroup::InProgress).Count, 0);
    QVERIFY(report.Group(TReportGroup::Done).Count > report.ReadableCount() / 2);
    QVERIFY(report.DeliveryFees.Count > 0);
    // Every done order went through its acceptance here, so its wait is known.
    QCOMPARE(report.WaitUnknown, 0);
    QCOMPARE(report.WaitCounted, report.Group(TReportGroup::Done).Count);

    int hoursWithOrders = 0;
    for (int hour = 0; hour < 24; ++hour) {
        if (report.PerHour[size_t(hour)] > 0)
            ++hoursWithOrders;
        if (hour < firstHour || hour >= lastHour)
            QVERIFY2(report.PerHour[size_t(hour)] == 0, qPrintable(QString::number(hour)));
    }
    QVERIFY2(hoursWithOrders >= 5, qPrintable(QString::number(hoursWithOrders)));

    // The simulator numbers its orders from 1 after the date: these start at 900001.
    const QString datePart = at.date().toString(QStringLiteral("yyMMdd"));
    std::set<QString> numbers;
    for (const TDayReportOrder& order : report.Orders) {
        QVERIFY2(order.TranId.startsWith(datePart + QLatin1Char('9')), qPrintable(order.TranId));
        QCOMPARE(order.TranId.size(), 12);
        numbers.insert(order.TranId);
    }
    QCOMPARE(numbers.size(), report.Orders.size());
}

QTEST_GUILESS_MAIN(TestDemoDay)
#include "test_demo_day.moc"
