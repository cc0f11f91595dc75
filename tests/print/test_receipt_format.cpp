// The receipt's formatting routines and the code-page conversion behind them.
#include "print/EscPosCommands.h"
#include "print/EucKr.h"
#include "print/ReceiptFormat.h"

#include <QTest>

using namespace tav;

namespace {
// Builds a run of n plain spaces, so each expected string can spell out its padding by count.
QString Spaces(int n) {
    return QString(n, QLatin1Char(' '));
}
QString Repeat(const QString& s, int n) {
    return s.repeated(n);
}
} // namespace

// Data-driven Qt test: each _data slot declares typed columns and named rows, and QTest runs the
// slot of the same name once per row, reading each column through QFETCH by name and type.
class TestReceiptFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows pair text with the exact bytes ToEucKr must produce. A character outside the code page
    // becomes a single '?', even a supplementary-plane emoji that takes two UTF-16 units. The
    // escpos reverse switches must pass through as raw bytes around the syllable.
    void eucKrBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("hangul") << QStringLiteral("요청사항") << QByteArray::fromHex("bfe4c3bbbbe7c7d7");
        QTest::newRow("ascii") << QStringLiteral("A 1") << QByteArray("A 1");
        QTest::newRow("missing latin letter") << QStringLiteral("caf\u00e9") << QByteArray("caf?");
        QTest::newRow("emoji is one replacement") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
        QTest::newRow("syllables EUC-KR lacks")
            << QStringLiteral("똠얌꿍") << QByteArray::fromHex("8c63bee4b2e1");
        QTest::newRow("test print line")
            << QStringLiteral("CP949 Test - 똠쐥뀈뷹샾")
            << QByteArray("CP949 Test - ") + QByteArray::fromHex("8c639c8a8584956698de");
        QTest::newRow("letter of neither code page") << QStringLiteral("ก") << QByteArray("?");
        QTest::newRow("reverse switches")
            << escpos::ReverseOnText() + QStringLiteral("가") + escpos::ReverseOffText()
            << QByteArray::fromHex("1d42ffb0a11d4200");
    }
    void eucKrBytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Comparing hex dumps with spaces makes a failure show which byte differs.
        QCOMPARE(ToEucKr(text).toHex(' '), bytes.toHex(' '));
        // The byte length must match the size of the real conversion, so the width counting and
        // the printed bytes never disagree.
        QCOMPARE(EucKrByteLength(text), bytes.size());
    }

    // Amounts are comma-grouped and right-aligned in width columns. A value longer than the width
    // is left whole: 1000 in width 3 gives five characters. Width 0 adds no padding, and a
    // negative sign is placed after the padding.
    void formatAmount_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quantity") << 3 << qint64(2) << QStringLiteral("  2");
        QTest::newRow("total") << 11 << qint64(14000) << QStringLiteral("     14,000");
        QTest::newRow("zero") << 22 << qint64(0) << Spaces(21) + QStringLiteral("0");
        QTest::newRow("longer than width is not cut") << 3 << qint64(1000) << QStringLiteral("1,000");
        QTest::newRow("millions") << 0 << qint64(1234567) << QStringLiteral("1,234,567");
        QTest::newRow("negative") << 8 << qint64(-1500) << QStringLiteral("  -1,500");
        QTest::newRow("largest") << 0 << std::numeric_limits<qint64>::min()
                                 << QStringLiteral("-9,223,372,036,854,775,808");
    }
    void formatAmount() {
        QFETCH(int, width);
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatAmount(width, value), expected);
    }

    // Width is measured in encoded bytes: "[고객용]" is two brackets plus three two-byte syllables, 8
    // columns, so width 10 leaves 2 spaces in front. The align column uses 0 for left, 1 for right
    // and 2 for centre.
    void padToWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tag right 10")
            << QStringLiteral("[고객용]") << 10 << 1 << Spaces(2) + QStringLiteral("[고객용]");
        QTest::newRow("tag right 24")
            << QStringLiteral("[매장용]") << 24 << 1 << Spaces(16) + QStringLiteral("[매장용]");
        QTest::newRow("menu left") << QStringLiteral("짜장면(곱빼기)") << 28 << 0
                                   << QStringLiteral("짜장면(곱빼기)") + Spaces(14);
        // Three spare columns around "ab" split one before and two after; around "abc" in width 6
        // they split two before and one after.
        QTest::newRow("centre starts behind on even")
            << QStringLiteral("ab") << 5 << 2 << QStringLiteral(" ab  ");
        QTest::newRow("centre starts in front on odd")
            << QStringLiteral("abc") << 6 << 2 << QStringLiteral("  abc ");
        QTest::newRow("cut ascii") << QStringLiteral("abcdef") << 4 << 0 << QStringLiteral("abcd");
        // A 5-column cut keeps two syllables (4 columns) and pads one space rather than splitting
        // the third syllable's two bytes.
        QTest::newRow("cut never halves a syllable")
            << QStringLiteral("가나다") << 5 << 0 << QStringLiteral("가나 ");
        QTest::newRow("empty") << QString() << 3 << 1 << Spaces(3);
        // The unmapped emoji comes back as '?' in the returned string and takes one column.
        QTest::newRow("missing character counts as one")
            << QStringLiteral("\U0001F600a") << 3 << 0 << QStringLiteral("?a ");
    }
    void padToWidth() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, align);
        QFETCH(QString, expected);
        const QString padded = PadToWidth(text, width, static_cast<TTextAlign>(align));
        QCOMPARE(padded, expected);
        // Every row, truncated or padded, must come out exactly width encoded bytes long.
        QCOMPARE(EucKrByteLength(padded), width);
    }

    // SplitAtWidth returns the head that fits and leaves the remainder in its argument. Fifteen
    // syllables in 28 columns leave one over. After a leading 'a', only 13 syllables fit (27
    // columns), because a 14th would need 29.
    void splitAtWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("rest");
        QTest::newRow("fits") << QStringLiteral("짜장면") << 28 << QStringLiteral("짜장면") << QString();
        QTest::newRow("hangul at the edge") << Repeat(QStringLiteral("가"), 15) << 28
                                            << Repeat(QStringLiteral("가"), 14) << QStringLiteral("가");
        QTest::newRow("odd edge keeps the syllable whole")
            << QStringLiteral("a") + Repeat(QStringLiteral("가"), 14) << 28
            << QStringLiteral("a") + Repeat(QStringLiteral("가"), 13) << QStringLiteral("가");
        QTest::newRow("exactly the width")
            << Repeat(QStringLiteral("x"), 42) << 42 << Repeat(QStringLiteral("x"), 42) << QString();
        // When not even one syllable fits, the first still moves to the head, so a caller that
        // loops until the text is empty always advances.
        QTest::newRow("too narrow still moves on")
            << QStringLiteral("가나") << 1 << QStringLiteral("가") << QStringLiteral("나");
        // The head comes back already mapped through the code page, with é as '?'.
        QTest::newRow("mapped through the code page")
            << QStringLiteral("\u00e9가") << 10 << QStringLiteral("?가") << QString();
        QTest::newRow("empty") << QString() << 5 << QString() << QString();
    }
    void splitAtWidth() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, head);
        QFETCH(QString, rest);
        // A copy is passed because SplitAtWidth rewrites its argument, and that rewritten copy is
        // what gets checked against rest.
        QString t = text;
        QCOMPARE(SplitAtWidth(t, width), head);
        QCOMPARE(t, rest);
    }

    // Level 0 rows are item lines: the name with its option in brackets padded to 28 columns, the
    // quantity in 3 and the total in 11, making 42. Of a 20-syllable name, 14 syllables (28
    // columns) are printed and the other 6 stay in name for the next line. Levels 1 and 2 are
    // option lines starting " +" and leave name unchanged.
    void formatMenuLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opt");
        QTest::addColumn<qint64>("amt");
        QTest::addColumn<int>("level");
        QTest::addColumn<qint64>("qnt");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("nameAfter");
        QTest::newRow("item with option") << QStringLiteral("짜장면") << QStringLiteral("곱빼기")
                                          << qint64(7000) << 0 << qint64(2) << qint64(14000)
                                          << QStringLiteral("짜장면(곱빼기)") + Spaces(14) +
                                                 QStringLiteral("  2") + QStringLiteral("     14,000")
                                          << QString();
        QTest::newRow("long name") << Repeat(QStringLiteral("닭"), 20) << QString() << qint64(0) << 0
                                   << qint64(1) << qint64(9000)
                                   << Repeat(QStringLiteral("닭"), 14) + QStringLiteral("  1      9,000")
                                   << Repeat(QStringLiteral("닭"), 6);
        // A quantity of 1000 takes five characters, so the line grows to 28 + 5 + 11 = 44 columns.
        QTest::newRow("large quantity shifts the total")
            << QStringLiteral("물") << QString() << qint64(0) << 0 << qint64(1000) << qint64(500000)
            << QStringLiteral("물") + Spaces(26) + QStringLiteral("1,000    500,000") << QString();
        QTest::newRow("option with price")
            << QStringLiteral("추가") << QString() << qint64(500) << 1 << qint64(0) << qint64(0)
            << QStringLiteral(" +추가 500원 ") << QStringLiteral("추가");
        QTest::newRow("option without price")
            << QStringLiteral("소스") << QStringLiteral("부먹") << qint64(0) << 2 << qint64(0) << qint64(0)
            << QStringLiteral(" +소스 부먹") << QStringLiteral("소스");
    }
    void formatMenuLine() {
        QFETCH(QString, name);
        QFETCH(QString, opt);
        QFETCH(qint64, amt);
        QFETCH(int, level);
        QFETCH(qint64, qnt);
        QFETCH(qint64, total);
        QFETCH(QString, line);
        QFETCH(QString, nameAfter);
        QCOMPARE(FormatMenuLine(name, opt, amt, level, qnt, total), line);
        QCOMPARE(name, nameAfter);
        // Only item lines with quantities under 1000 are held to exactly 42 columns; wider
        // quantities push the line past it.
        if (level == 0 && qnt < 1000)
            QCOMPARE(TextColumns(line), 42);
    }
};

// Runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestReceiptFormat)
#include "test_receipt_format.moc"
