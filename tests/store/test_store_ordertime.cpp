// The texts of the `OrderDateTime` column: written and read back, and what is not of that form.
#include "store/OrderTime.h"

#include <QTest>

using namespace tav;

class TestStoreOrderTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is a text and the moment it must parse to. An invalid QDateTime means
    // ParseOrderTime must refuse the text, as for 30 February, hour 24, a T separator, a sign or a
    // full-width digit.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused
        const QDateTime noon(QDate(2026, 12, 15), QTime(12, 30, 5));
        QTest::newRow("time") << QStringLiteral("2026-12-15 12:30:05") << noon;
        // Characters after the 19 date-and-time characters are ignored, so this row parses to the
        // same moment as the one above.
        QTest::newRow("with a fraction after it") << QStringLiteral("2026-12-15 12:30:05.123") << noon;
        QTest::newRow("midnight") << QStringLiteral("2026-12-16 00:00:00")
                                  << QDateTime(QDate(2026, 12, 16), QTime(0, 0));
        QTest::newRow("leap day") << QStringLiteral("2028-02-29 23:59:59")
                                  << QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59));
        QTest::newRow("30 February") << QStringLiteral("2017-02-30 10:00:00") << QDateTime();
        QTest::newRow("hour 24") << QStringLiteral("2026-12-15 24:00:00") << QDateTime();
        QTest::newRow("date only") << QStringLiteral("2026-12-15") << QDateTime();
        QTest::newRow("T between") << QStringLiteral("2026-12-15T12:30:05") << QDateTime();
        QTest::newRow("slashes") << QStringLiteral("2026/12/15 12:30:05") << QDateTime();
        QTest::newRow("sign in a field") << QStringLiteral("2026-+1-15 12:30:05") << QDateTime();
        QTest::newRow("full-width digit") << QStringLiteral("2026-12-1５ 12:30:05") << QDateTime();
        QTest::newRow("empty") << QString() << QDateTime();
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime parsed = ParseOrderTime(text);
        QCOMPARE(parsed.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(parsed, expected);
            // Writing the moment back gives only the first 19 characters, so a fraction does not
            // survive the round trip.
            QCOMPARE(OrderTimeText(parsed), text.left(19));
        }
    }

    // Each row is a text and whether IsOrderTimeBound accepts it. Only an exact date, or an exact
    // date with time, passes; longer text, an impossible month and any other text fail.
    void bounds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bound");
        QTest::newRow("date") << QStringLiteral("2026-12-15") << true;
        QTest::newRow("date and time") << QStringLiteral("2026-12-15 00:00:00") << true;
        QTest::newRow("longer") << QStringLiteral("2026-12-15 00:00:00.0") << false;
        QTest::newRow("bad date") << QStringLiteral("2026-13-15") << false;
        QTest::newRow("SQL") << QStringLiteral("1' OR '1'='1") << false;
    }
    void bounds() {
        QFETCH(QString, text);
        QFETCH(bool, bound);
        QCOMPARE(IsOrderTimeBound(text), bound);
    }
};

QTEST_GUILESS_MAIN(TestStoreOrderTime)
#include "test_store_ordertime.moc"
