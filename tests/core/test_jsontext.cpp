/*
 * Tests text helpers applied to server replies. ServerInteger reads bounded 64-bit integers and
 * logs a number out of range; CheckedAdd adds without overflowing; JsonPairText turns one member
 * of a parsed object into text. Smaller checks cover JSON validity, boolean text, removal of a
 * byte order mark written as Latin-1 characters, name sanitizing and the code inside socket error
 * messages. QStandardPaths test mode is switched on first so that standard locations resolve to
 * test folders.
 */
#include "TestEnvironment.h"
#include "core/JsonText.h"
#include "core/ServerNumber.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <limits>

using namespace tav;
using namespace Qt::StringLiterals;

class TestJsonText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Counts and amounts of the server: read in 64 bits; out of range is logged and absent.
    void serverIntegers_data() {
        // Rows pass 0 as the minimum. Empty or non-numeric text is absent without a log line,
        // while a number outside 0..max is both absent and logged.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("logged");
        const qint64 intMax = std::numeric_limits<int>::max();
        const qint64 big = std::numeric_limits<qint64>::max();
        QTest::newRow("count") << u"12"_s << intMax << true << qint64(12) << false;
        QTest::newRow("blanks around") << u" 7 "_s << intMax << true << qint64(7) << false;
        QTest::newRow("empty") << QString() << intMax << false << qint64(0) << false;
        QTest::newRow("no number") << u"many"_s << intMax << false << qint64(0) << false;
        QTest::newRow("negative count") << u"-3"_s << intMax << false << qint64(0) << true;
        // 2147483648 is one above the int maximum used as max here.
        QTest::newRow("above int") << u"2147483648"_s << intMax << false << qint64(0) << true;
        QTest::newRow("64-bit amount") << u"9000000000000"_s << big << true << qint64(9000000000000) << false;
        // Twenty digits exceed qint64 and are logged like any other out-of-range number.
        QTest::newRow("more than 64 bits") << u"99999999999999999999"_s << big << false << qint64(0) << true;
    }
    void serverIntegers() {
        QFETCH(QString, text);
        QFETCH(qint64, max);
        QFETCH(bool, present);
        QFETCH(qint64, value);
        QFETCH(bool, logged);
        test::TestEnvironment env;
        // Held for the whole row; the range message is then looked for in today's log file.
        auto settings = env.makeAppInfo();
        const std::optional<qint64> read = ServerInteger(text, 0, max, "Test count");
        QCOMPARE(read.has_value(), present);
        if (present)
            QCOMPARE(*read, value);
        QFile log(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
        const QString lines = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        QCOMPARE(lines.contains(u"Test count: out of range, treated as absent - "_s + text), logged);
        // Removed so the next row reads only its own lines.
        QDir(LogFolderPath()).removeRecursively();
    }

    void checkedAdd() {
        const qint64 big = std::numeric_limits<qint64>::max();
        // big - 10 plus 10 reaches the maximum exactly. Adding one more fails and leaves sum
        // unchanged, so a failed add never stores a wrapped value.
        qint64 sum = big - 10;
        QVERIFY(CheckedAdd(sum, 10));
        QCOMPARE(sum, big);
        QVERIFY(!CheckedAdd(sum, 1));
        QCOMPARE(sum, big);
        // min plus -1 fails, while min plus max gives -1.
        sum = std::numeric_limits<qint64>::min();
        QVERIFY(!CheckedAdd(sum, -1));
        QVERIFY(CheckedAdd(sum, big));
        QCOMPARE(sum, qint64(-1));
    }

    // Strings, numbers and booleans come back as their text, with 1.5 as "1.5". Null, objects,
    // arrays and missing keys give an empty string.
    void pairText_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << u"s"_s << u"주문"_s;
        QTest::newRow("integer") << u"i"_s << u"42"_s;
        QTest::newRow("negative") << u"n"_s << u"-7"_s;
        QTest::newRow("float") << u"f"_s << u"1.5"_s;
        QTest::newRow("true") << u"t"_s << u"true"_s;
        QTest::newRow("null") << u"z"_s << QString();
        QTest::newRow("object") << u"o"_s << QString();
        QTest::newRow("array") << u"a"_s << QString();
        QTest::newRow("absent") << u"missing"_s << QString();
    }
    void pairText() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        const auto doc = ParseJson(
            QByteArrayLiteral(R"({"s":"주문","i":42,"n":-7,"f":1.5,"t":true,"z":null,"o":{"x":1},"a":[1]})"));
        QCOMPARE(JsonPairText(doc, key.toStdString()), text);
    }

    // A top-level array gives empty, even for a key that looks like an index.
    void pairTextOfNonObject() { QCOMPARE(JsonPairText(ParseJson(u"[1,2]"_s), "0"), QString()); }

    void isJsonText() {
        // Any complete JSON value counts, a bare number included; empty, markup and truncated text
        // do not.
        QVERIFY(IsJsonText(u"{\"a\":1}"_s));
        QVERIFY(IsJsonText(u"3"_s));
        QVERIFY(!IsJsonText(QString()));
        QVERIFY(!IsJsonText(u"<html>"_s));
        QVERIFY(!IsJsonText(u"{\"a\":"_s));
    }

    void boolText() {
        // "TRUE" counts case-insensitively and any non-zero integer counts; "False", "yes", "0"
        // and empty are all false.
        QVERIFY(JsonBoolText(u"TRUE"_s));
        QVERIFY(JsonBoolText(u"2"_s));
        QVERIFY(!JsonBoolText(u"0"_s));
        QVERIFY(!JsonBoolText(u"False"_s));
        QVERIFY(!JsonBoolText(u"yes"_s));
        QVERIFY(!JsonBoolText(QString()));
    }

    void stripBom() {
        QCOMPARE(StripBomText(u"\u00EF\u00BB\u00BF{\"a\":1}"_s), u"{\"a\":1}"_s);
        // The mark is removed wherever it first occurs, not only at the start.
        QCOMPARE(StripBomText(u"x\u00CF\u00BB\u00BFy\u00EF\u00BB\u00BF"_s),
                 u"xy\u00EF\u00BB\u00BF"_s); // case-insensitive, first only
        QCOMPARE(StripBomText(u"plain"_s), u"plain"_s);
    }

    void sanitizeName() {
        // Spaces and dashes become the filler, but "1 a" comes back untouched, and empty stays
        // empty.
        QCOMPARE(SanitizeName(u"a b-c_1"_s, QLatin1Char('_')), u"a_b_c_1"_s);
        QCOMPARE(SanitizeName(u"1 a"_s, QLatin1Char('_')), u"1 a"_s);
        QCOMPARE(SanitizeName(QString(), QLatin1Char('_')), QString());
    }

    void socketErrorCode_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        // The code is the number between "# " and CR LF; a missing CR LF, hash or number gives 0.
        QTest::newRow("refused") << u"Socket Error # 10061\r\nConnection refused."_s << 10061;
        QTest::newRow("no carriage return") << u"Socket Error # 10061"_s << 0;
        QTest::newRow("no hash") << u"Socket Error 10061\r\n"_s << 0;
        QTest::newRow("not a number") << u"Socket Error # abc\r\n"_s << 0;
    }
    void socketErrorCode() {
        QFETCH(QString, message);
        QFETCH(int, code);
        QCOMPARE(SocketErrorCode(message), code);
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "test_jsontext.moc"
