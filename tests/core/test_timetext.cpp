/*
 * Checks the conversion between ISO-8601 UTC text and local QDateTime values, and the whole-second
 * difference between two times. Each data row is converted by IsoUtcToLocal and compared with the
 * expected wall-clock time in the test's zone, UTC+9. Text with well-formed shape but invalid
 * fields must throw TConvertError. Text that cannot be read at all must fall back to the platform
 * clock's current time, which a FixedClock held by a ScopedClock makes fixed for the test.
 */
#include "core/TimeText.h"
#include "platform/Clock.h"

#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

// Runs with TZ=Asia/Seoul (UTC+9, no daylight saving).
class TestTimeText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isoUtcToLocal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("local");
        // Builds a QDateTime with no zone given, so it stands for local wall-clock time.
        const auto at = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
        };
        // Shifting 14:05:09Z by nine hours gives 23:05:09 on the same day.
        QTest::newRow("field by field") << u"2024-03-01T14:05:09Z"_s << at(2024, 3, 1, 23, 5, 9);
        // 15:30Z plus nine hours passes midnight, so the date moves to 2025-01-01 and the time
        // becomes 00:30.
        QTest::newRow("crosses midnight") << u"2024-12-31T15:30:00Z"_s << at(2025, 1, 1, 0, 30, 0);
        // The fraction does not round the seconds: they become 0, not 9 or 10.
        QTest::newRow("fractional seconds count as 0")
            << u"2024-03-01T14:05:09.123Z"_s << at(2024, 3, 1, 23, 5, 0);
        QTest::newRow("no seconds") << u"2024-03-01T14:05Z"_s << at(2024, 3, 1, 23, 5, 0);
        // Without a trailing Z the text goes through the general parser and is still read as UTC,
        // so 14:05:09 becomes 23:05:09.
        QTest::newRow("general parser, no Z is UTC") << u"2024-03-01T14:05:09"_s << at(2024, 3, 1, 23, 5, 9);
        // An offset of +09:00 matches the local zone, so the local clock time stays 14:05:09.
        QTest::newRow("general parser with offset")
            << u"2024-03-01T14:05:09+09:00"_s << at(2024, 3, 1, 14, 5, 9);
    }
    void isoUtcToLocal() {
        QFETCH(QString, text);
        QFETCH(QDateTime, local);
        const QDateTime result = IsoUtcToLocal(text);
        // Date and time are compared after toLocalTime, so the time spec the result carries does
        // not affect the check.
        QCOMPARE(result.toLocalTime().date(), local.date());
        QCOMPARE(result.toLocalTime().time(), local.time());
    }

    void badFieldsThrow_data() {
        QTest::addColumn<QString>("text");
        // These rows have the expected shape but an impossible value, so they must throw rather
        // than fall back to now.
        QTest::newRow("month 13") << u"2024-13-01T10:00:00Z"_s;
        QTest::newRow("letters in hour") << u"2024-01-01Tab:00:00Z"_s;
    }
    void badFieldsThrow() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(TConvertError, IsoUtcToLocal(text));
    }

    // The scope must stay alive for both calls so that now() comes from the fixed clock and can be
    // compared exactly.
    void unreadableTextGivesNow() {
        const platform::FixedClock clock(QDateTime(QDate(2025, 5, 5), QTime(12, 0, 0)));
        const platform::ScopedClock scope(clock);
        QCOMPARE(IsoUtcToLocal(u"not a time"_s), clock.now());
        QCOMPARE(IsoUtcToLocal(QString()), clock.now());
    }

    void localToIsoUtc() {
        // Local 00:30 on 1 January is 15:30Z on the previous day.
        QCOMPARE(LocalToIsoUtc(QDateTime(QDate(2025, 1, 1), QTime(0, 30, 0))), u"2024-12-31T15:30:00Z"_s);
        const QString text = LocalToIsoUtc(QDateTime(QDate(2024, 7, 9), QTime(8, 7, 6)));
        // A round trip through text must give back an equal local QDateTime.
        QCOMPARE(IsoUtcToLocal(text), QDateTime(QDate(2024, 7, 9), QTime(8, 7, 6)));
    }

    void secondsBetween() {
        const QDateTime a(QDate(2024, 1, 1), QTime(0, 0, 0));
        // 90500 ms gives 90, so part-seconds are dropped, and the argument order does not change
        // the sign.
        QCOMPARE(SecondsBetween(a, a.addMSecs(90500)), 90);
        QCOMPARE(SecondsBetween(a.addMSecs(90500), a), 90);
    }
};

QTEST_GUILESS_MAIN(TestTimeText)
#include "test_timetext.moc"
