/*
 * Tests phone text helpers: FormatPhoneNumber groups digits by prefix, PhoneAreaCode picks the
 * leading area code, and DigitsOnly filters characters.
 */
#include "core/PhoneText.h"

#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

class TestPhoneText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void format_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Mobile, 050 and 070 numbers are dashed, while area numbers put the code in brackets.
        // Text already holding a dash or bracket is kept as given and spaces are dropped. An
        // unknown prefix or empty text gives empty.
        QTest::newRow("mobile 11 digits") << u"01012345678"_s << u"010-1234-5678"_s;
        QTest::newRow("mobile 10 digits") << u"0101234567"_s << u"010-123-4567"_s;
        QTest::newRow("seoul") << u"0212345678"_s << u"(02)1234-5678"_s;
        QTest::newRow("seoul short") << u"021234567"_s << u"(02)123-4567"_s;
        QTest::newRow("gyeonggi") << u"0311234567"_s << u"(031)123-4567"_s;
        QTest::newRow("relay 050") << u"05012345678"_s << u"050-1234-5678"_s;
        QTest::newRow("internet 070") << u"07012345678"_s << u"070-1234-5678"_s;
        QTest::newRow("already dashed") << u"010-12-34"_s << u"010-12-34"_s;
        QTest::newRow("bracketed kept") << u"(02)123"_s << u"(02)123"_s;
        QTest::newRow("spaces dropped") << u"010 1234 5678"_s << u"010-1234-5678"_s;
        QTest::newRow("unknown prefix") << u"15881234"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void format() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(FormatPhoneNumber(text), shown);
    }

    void areaCode_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("area");
        QTest::newRow("mobile") << u"01099998888"_s << u"010"_s;
        QTest::newRow("seoul") << u"0299998888"_s << u"02"_s;
        QTest::newRow("busan") << u"0519998888"_s << u"051"_s;
        QTest::newRow("relay") << u"05099998888"_s << u"050"_s;
        // Not every 0 prefix has an area code: 090 and too-short text both give empty.
        QTest::newRow("090 has none") << u"09099998888"_s << QString();
        QTest::newRow("short") << u"1"_s << QString();
    }
    void areaCode() {
        QFETCH(QString, digits);
        QFETCH(QString, area);
        QCOMPARE(PhoneAreaCode(digits), area);
    }

    void digitsOnly() {
        // Only ASCII digits are kept, so the full-width four and the letter are dropped; the
        // literal is split to mark the gap.
        QCOMPARE(DigitsOnly(u"(02) 12-3４a5"_s), u"02123"
                                                 "5"_s);
    }
};

QTEST_GUILESS_MAIN(TestPhoneText)
#include "test_phonetext.moc"
