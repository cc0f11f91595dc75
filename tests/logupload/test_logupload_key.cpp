#include "logupload/ObjectKey.h"

#include <QTest>
#include <QTimeZone>

using namespace tav;
using namespace Qt::StringLiterals;

// The object key's seconds are the local wall clock read as UTC (the test runs in Seoul time).
class TestLogUploadKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wallClockSeconds_data() {
        QTest::addColumn<QDateTime>("localNow");
        QTest::addColumn<qint64>("seconds");
        // 2024-03-01 09:00:00 as UTC is 1709283600; true Unix time is 9 hours less.
        QTest::newRow("morning") << QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0)) << qint64(1709283600);
        QTest::newRow("just after local midnight")
            << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 1)) << qint64(1704067201);
        QTest::newRow("given as UTC, read locally")
            << QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0), QTimeZone::utc()) << qint64(1709283600);
    }
    void wallClockSeconds() {
        QFETCH(QDateTime, localNow);
        QFETCH(qint64, seconds);
        QCOMPARE(WallClockSeconds(localNow), seconds);
        QCOMPARE(WallClockSeconds(localNow) - localNow.toSecsSinceEpoch(), qint64(9 * 3600));
    }

    void keyLayout() {
        QCOMPARE(BuildObjectKey(u"req-%1"_s, 1709283600, u"1000234"_s, u"20240130-20240202.zip"_s),
                 u"req-%1/PC.1709283600.1000234.20240130-20240202.zip"_s);
    }
};

QTEST_GUILESS_MAIN(TestLogUploadKey)
#include "test_logupload_key.moc"
