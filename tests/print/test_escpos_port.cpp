// The port printer end to end: ESC/POS bytes through a pseudo-terminal standing in for the
// serial printer, decoded by the virtual printer.
#include "EscPosDecoder.h"
#include "PseudoTerminalPrinter.h"
#include "ReceiptSamples.h"
#include "print/EscPosCommands.h"
#include "print/EscPosHandler.h"
#include "print/EucKr.h"
#include "print/OrderPrint.h"
#include "print/ReceiptFormat.h"

#include <QTest>
#include <algorithm>
#include <functional>

using namespace tav;
using vprinter::TEscPosDecoder;
using vprinter::TPseudoTerminalPrinter;
using json = nlohmann::ordered_json;

namespace {
// A fixed order time keeps the receipt's bytes the same from run to run.
const QDateTime kOrderDate(QDate(2026, 12, 15), QTime(12, 20));

// The real port access, counting what the printer asks of it; pauses are recorded, not slept.
class TCountingIo : public TPortIo {
public:
    // Opens made with serial line settings, the probes Open makes.
    int probesWithLine = 0;
    // Opens made without line settings.
    int opensWithoutLine = 0;
    int writes = 0;
    // Sleep requests are recorded here instead of slept, so the three-probe test does not wait
    // three seconds.
    QList<int> pauses;
    // Called with the 1-based number of the coming write before it goes out, so a test can act at
    // an exact point of a print.
    std::function<void(int)> beforeWrite;
    int OpenDevice(const QString& path, const TSerialLine* line) override {
        // The conditional picks which counter to increment; the open itself still goes to the real
        // TPortIo.
        ++(line ? probesWithLine : opensWithoutLine);
        return TPortIo::OpenDevice(path, line);
    }
    bool Write(int handle, const QByteArray& bytes) override {
        ++writes;
        if (beforeWrite)
            beforeWrite(writes);
        return TPortIo::Write(handle, bytes);
    }
    void Sleep(int ms) override { pauses << ms; }
};

// The handler takes ownership of the counting object; the raw pointer handed back through io stays
// valid only while the returned printer lives.
std::unique_ptr<TESCPOSHandler> SerialPrinter(const QString& device, quint8 lineFeed,
                                              TCountingIo** io = nullptr) {
    auto counting = std::make_unique<TCountingIo>();
    if (io)
        *io = counting.get();
    return std::make_unique<TESCPOSHandler>(device, 9600, 8, 0, 0, lineFeed, std::move(counting));
}

// The printer's own sequences in a byte stream, one letter each, in order. Printable ASCII and
// double-byte characters of the code page are skipped; `foreign` gets the offset of the first
// byte that is none of these (-1 when there is none).
QString Sequences(const QByteArray& bytes, qsizetype& foreign) {
    // Maps each printer sequence to the letter that stands for it in the result.
    const std::pair<QByteArray, QChar> designed[] = {{escpos::kLineEnd, u'L'},   {escpos::kReset, u'R'},
                                                     {escpos::kBigMode, u'G'},   {escpos::kBoldOn, u'B'},
                                                     {escpos::kReverseOn, u'V'}, {escpos::kReverseOff, u'v'},
                                                     {escpos::kCut, u'C'}};
    // Both bytes of a code page character lie in 0xA1..0xFE.
    const auto isDoubleByte = [](char b) {
        const auto u = static_cast<unsigned char>(b);
        return u >= 0xA1 && u <= 0xFE;
    };
    QString letters;
    foreign = -1;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char b = bytes.at(i);
        if (b >= 0x20 && b <= 0x7E) {
            ++i;
        } else if (isDoubleByte(b) && i + 1 < bytes.size() && isDoubleByte(bytes.at(i + 1))) {
            i += 2;
        } else {
            // A sequence matches when the remaining bytes start with it, and the first match in
            // table order wins.
            const auto known = std::find_if(std::begin(designed), std::end(designed), [&](const auto& d) {
                return QByteArrayView(bytes).sliced(i).startsWith(d.first);
            });
            // The scan stops at the first foreign byte and returns the letters found before it.
            // For example, kBoldOn, "AB", kLineEnd gives "BL" and leaves foreign at -1.
            if (known == std::end(designed)) {
                foreign = i;
                return letters;
            }
            letters += known->second;
            i += known->first.size();
        }
    }
    return letters;
}

// Each decoded line's text in paper order, for whole-list comparisons.
QStringList Texts(const QList<vprinter::TPrintedLine>& lines) {
    QStringList out;
    for (const auto& line : lines)
        out << line.Text();
    return out;
}
} // namespace

// Every test gets its own pseudo-terminal from init and loses it in cleanup, so bytes from one
// test never reach the next.
class TestEscPosPort : public QObject {
    Q_OBJECT
    std::unique_ptr<TPseudoTerminalPrinter> pty;

    QByteArray Drain() {
        // Returns once the device has been quiet for 150 ms, or after at most 5000 ms, so
        // everything written so far is collected.
        pty->WaitForQuiet(150, 5000);
        return pty->TakeReceived();
    }

private Q_SLOTS:
    void init() {
        pty = std::make_unique<TPseudoTerminalPrinter>();
        QString error;
        // Where no pseudo-terminal can be opened the test is skipped, not failed.
        if (!pty->Start(&error))
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminal available here: ") + error));
    }
    void cleanup() { pty.reset(); }

    // Expected bytes are hex with spaces for grouping only: QByteArray::fromHex skips the spaces,
    // and both sides are compared as re-encoded hex.
    void sequences_data() {
        QTest::addColumn<int>("lineFeed");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("init") << 0 << "init" << QByteArray("1b40");
        QTest::newRow("empty text is only the line end") << 0 << "empty" << QByteArray("0a0d");
        QTest::newRow("bold line") << 0 << "bold" << QByteArray("1b4501 bfe4c3bbbbe7c7d7 0a0d 1b40");
        QTest::newRow("big text") << 0 << "big" << QByteArray("1b2118 b0a1 0a0d 1b40");
        QTest::newRow("reverse keeps the line") << 0 << "reverse" << QByteArray("1d42ff 41 1d4200 42 0a0d");
        // With a line feed count of 0 the logo writes nothing; with 3 it writes three identical
        // feed lines.
        QTest::newRow("no feed") << 0 << "logo" << QByteArray("");
        QTest::newRow("three feeds") << 3 << "logo" << QByteArray("200a0d 200a0d 200a0d");
        QTest::newRow("cut") << 0 << "cut" << QByteArray("1b69");
        // A rule is one line of 42 characters, the width GetMaxCharCnt reports.
        QTest::newRow("single rule") << 0 << "single" << QByteArray(42, '-').toHex() + "0a0d";
        QTest::newRow("double rule") << 0 << "double" << QByteArray(42, '=').toHex() + "0a0d";
    }
    void sequences() {
        QFETCH(int, lineFeed);
        QFETCH(QString, op);
        QFETCH(QByteArray, hex);
        auto printer = SerialPrinter(pty->DevicePath(), static_cast<quint8>(lineFeed));
        QVERIFY(printer->Open());
        QCOMPARE(printer->GetMaxCharCnt(), 42);
        if (op == QLatin1String("init"))
            printer->InitPrinter();
        else if (op == QLatin1String("empty"))
            printer->PrintText(QString());
        else if (op == QLatin1String("bold"))
            printer->PrintBoldText(QStringLiteral("요청사항") + kLineEnd);
        else if (op == QLatin1String("big"))
            printer->PrintBigText(QStringLiteral("가"));
        else if (op == QLatin1String("reverse")) {
            printer->PrintReverseText(QStringLiteral("A"));
            printer->PrintText(QStringLiteral("B"));
        } else if (op == QLatin1String("logo"))
            printer->PrintLogo();
        else if (op == QLatin1String("cut"))
            printer->Cut();
        else if (op == QLatin1String("single"))
            printer->PrintSingleLine();
        else if (op == QLatin1String("double"))
            printer->PrintDoubleLine();
        // Closed before draining, so every byte has been handed to the device.
        printer->Close();
        QCOMPARE(Drain().toHex(), QByteArray::fromHex(hex).toHex());
    }

    void captureAndClosedPrinters() {
        QStringList pool{QStringLiteral("old")};
        // A capture printer collects text in pool instead of writing. Open succeeds but IsOpened
        // stays false, InitPrinter clears what was there, and only the plain, bold and reverse
        // texts are kept, the bold one without its line end.
        TESCPOSHandler capture(&pool);
        QVERIFY(capture.Open());
        QVERIFY(!capture.IsOpened());
        capture.InitPrinter();
        QVERIFY(pool.isEmpty());
        capture.PrintText(QStringLiteral("a"));
        capture.PrintBoldText(QStringLiteral("b") + kLineEnd);
        capture.PrintReverseText(QStringLiteral("c"));
        capture.PrintBigText(QStringLiteral("big text needs an open port"));
        capture.PrintLogo();
        QCOMPARE(pool, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

        // A port printer that was never opened writes nothing at all.
        auto closed = SerialPrinter(pty->DevicePath(), 3);
        // Never opened, so none of these calls may reach the device.
        closed->InitPrinter();
        closed->PrintText(QStringLiteral("x"));
        closed->PrintBigText(QStringLiteral("y"));
        closed->PrintLogo();
        closed->Cut();
        QVERIFY(Drain().isEmpty());
    }

    void receiptArrivesAsComposed() {
        auto printer = SerialPrinter(pty->DevicePath(), 3);
        const json order = test::SampleOrder();
        QVERIFY(PrintOrderReceipt(*printer, order, QStringLiteral("2312150001"), QStringLiteral("모락반점"),
                                  kOrderDate, QStringLiteral("qvs")));
        // PrintOrderReceipt opens the printer itself and leaves it closed.
        QVERIFY(!printer->IsOpened());
        const QByteArray bytes = Drain();

        // The advance-payment line, reverse switches inline, right after the reset.
        const QByteArray paid = escpos::kReset + escpos::kReverseOn +
                                ToEucKr(QStringLiteral(" 사전결제 여부: O ")) + escpos::kReverseOff +
                                QByteArray(16, ' ') + ToEucKr(QStringLiteral("[고객용]")) + escpos::kLineEnd;
        // These bytes must be the very first of the print; on failure the same number of leading
        // bytes is shown in hex.
        QVERIFY2(bytes.startsWith(paid), bytes.left(paid.size()).toHex(' ').constData());
        // Menu lines are bold and end before the reset that turns bold off.
        const QByteArray menu = escpos::kBoldOn +
                                ToEucKr(QStringLiteral("짜장면(곱빼기)") + QString(14, QLatin1Char(' ')) +
                                        QStringLiteral("  2     14,000")) +
                                escpos::kLineEnd + escpos::kReset;
        // Two matches: one menu line on each of the two copies that the two cuts below separate.
        QCOMPARE(bytes.count(menu), 2);

        TEscPosDecoder paper;
        paper.Feed(bytes);
        QCOMPARE(paper.Cuts(), 2);
        // Besides the two cuts, the decoder must have met no command it does not know.
        QCOMPARE(paper.UnknownCommands(), 0);
        // What the paper shows is what the composer produced, less the bold labels that the
        // printer's reset drops before they are printed, plus the feed lines before each cut.
        QStringList pool;
        // The same receipt through a capture printer gives the composer's lines, from which the
        // paper's lines are predicted.
        TESCPOSHandler capture(&pool);
        PrintOrderReceipt(capture, order, QStringLiteral("2312150001"), QStringLiteral("모락반점"),
                          kOrderDate, QStringLiteral("qvs"));
        QStringList expected;
        for (QString line : pool) {
            // The delivery address and contact labels are the ones lost on paper.
            if (line == QStringLiteral("배달주소 : ") || line == QStringLiteral("연락처 : "))
                continue;
            // Reverse markers are text in the capture but switches on paper, so they are removed.
            expected << line.remove(escpos::ReverseOnText()).remove(escpos::ReverseOffText());
            // The order number line ends the first copy, so the three feed lines of line feed
            // count 3 come right after it; three more follow the loop for the second copy.
            if (line.startsWith(QStringLiteral("주문번호 : ")))
                expected << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
        }
        expected << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
        QCOMPARE(Texts(paper.Lines()), expected);
        // 4: the two dropped labels on each of the two copies.
        QCOMPARE(paper.DroppedLines(), 4);

        for (int sheet = 0; sheet < 2; ++sheet) {
            const auto lines = paper.Sheet(sheet);
            for (const auto& line : lines) {
                QVERIFY2(line.Columns <= 42, qPrintable(line.Text()));
                // Menu and request lines are one bold run; option lines (starting " +") and the
                // address are not bold.
                if (line.Text().startsWith(QStringLiteral("짜장면")) ||
                    line.Text().startsWith(QStringLiteral("요청사항")))
                    QVERIFY(line.Runs.size() == 1 && line.Runs[0].Style.Bold);
                if (line.Text().startsWith(QStringLiteral(" +")) ||
                    line.Text().startsWith(QStringLiteral("배달주소")))
                    QVERIFY(!line.Runs[0].Style.Bold);
            }
            // The memo on both copies.
            QVERIFY(Texts(lines).contains(QStringLiteral("문 앞에 놓아주세요")));
            // The first line keeps its reverse part as markup, and the label at its end tells the
            // two copies apart.
            QCOMPARE(lines.first().Markup(),
                     QStringLiteral("<rev> 사전결제 여부: O </rev>") + QString(16, QLatin1Char(' ')) +
                         (sheet == 0 ? QStringLiteral("[고객용]") : QStringLiteral("[매장용]")));
        }
    }

    void hostileTextsReachThePaperAsText_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        // ESC p: the pulse that opens a cash drawer.
        const QString kick = QStringLiteral("\x1Bp") + QChar(0) + QStringLiteral("\x19\x32");
        // The same pulse as raw-byte characters, private-use code points that must be dropped
        // whole.
        QString rawKick;
        for (const char16_t c : {0xE01B, 0xE070, 0xE000, 0xE019, 0xE0FA})
            rawKick += QChar(c);
        // The printed column is a fragment that must appear on paper. Control characters are
        // removed and the printable ones among them kept, so ESC p NUL 0x19 '2' leaves "p2"
        // between 벨 and X.
        QTest::newRow("memo opens the drawer with control characters")
            << "memo" << QStringLiteral("벨") + kick + QStringLiteral("X") << QStringLiteral("벨p2X");
        QTest::newRow("memo opens the drawer with raw-byte characters")
            << "memo" << QStringLiteral("벨") + rawKick + QStringLiteral("X") << QStringLiteral("벨X");
        // A run of CR, LF and tab characters becomes one space, keeping the memo on its line.
        QTest::newRow("memo line breaks stay on the line")
            << "memo" << QStringLiteral("문 앞\r\n\r\n벨\t금지") << QStringLiteral("문 앞 벨 금지");
        QTest::newRow("menu name cuts the paper and resets")
            << "menu" << QStringLiteral("짬뽕\x1Bi\x1B@") << QStringLiteral("짬뽕i@(곱빼기)");
        QTest::newRow("menu name switches reverse print with raw bytes")
            << "menu" << QStringLiteral("짬뽕") + QChar(0xE01D) + QChar(0xE042) + QChar(0xE0FF)
            << QStringLiteral("짬뽕(곱빼기)");
        // Both the C1 control and the supplementary private-use character are removed.
        QTest::newRow("option with a C1 control and a supplementary private character")
            << "opt" << QStringLiteral("매운") + QChar(0x9B) + QStringLiteral("2J맛\U000F0041")
            << QStringLiteral("매운2J맛");
        // Of GS ! 0x11 only the printable '!' survives.
        QTest::newRow("address changes the character size")
            << "addr" << QStringLiteral("서울특별시 강남구\x1D!\x11 테헤란로 123 모락빌딩 4층 401호")
            << QStringLiteral("강남구! 테헤란로");
        QTest::newRow("phone written with dashes keeps its characters")
            << "phone" << QStringLiteral("010-1234\x1B@-5678") << QStringLiteral("010-1234@-5678");
        QTest::newRow("shop name from the shop list")
            << "shop" << QStringLiteral("모락\x1B\x70\x01") + QChar(0xE0FF) << QStringLiteral("모락p");
        QTest::newRow("order number")
            << "tranid" << QStringLiteral("2312\x1B\x69") + QChar(0xE01B) + QStringLiteral("0001")
            << QStringLiteral("2312i0001");
    }
    void hostileTextsReachThePaperAsText() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, printed);
        json order = test::SampleOrder();
        const std::string utf8 = text.toStdString();
        QString shop = QStringLiteral("모락반점");
        QString tranId = QStringLiteral("2312150001");
        // Menu and option go into the first order item, shop and order number replace the call's
        // arguments, and any other field name goes into the delivery info under that name.
        if (field == QLatin1String("menu"))
            order["ordInfo"][0]["menu"] = utf8;
        else if (field == QLatin1String("opt"))
            order["ordInfo"][0]["submenu"][0]["opt"] = utf8;
        else if (field == QLatin1String("shop"))
            shop = text;
        else if (field == QLatin1String("tranid"))
            tranId = text;
        else
            order["dlvInfo"][field.toStdString()] = utf8;
        auto printer = SerialPrinter(pty->DevicePath(), 1);
        // The baseline: the untouched sample order with plain texts. Its sequence letters are what
        // the hostile print must repeat exactly, and its own bytes must already hold no foreign
        // byte.
        QVERIFY(PrintOrderReceipt(*printer, test::SampleOrder(), QStringLiteral("2312150001"),
                                  QStringLiteral("모락반점"), kOrderDate, QStringLiteral("qvs")));
        qsizetype foreign = -1;
        const QString plainSequences = Sequences(Drain(), foreign);
        QCOMPARE(foreign, -1);
        // PrintOrderReceipt opens and closes the port on each call, so the same printer object
        // prints the changed order.
        QVERIFY(PrintOrderReceipt(*printer, order, tranId, shop, kOrderDate, QStringLiteral("qvs")));
        const QByteArray bytes = Drain();

        // Nothing but printable ASCII, Korean characters and the printer's own sequences, and of
        // those exactly the ones the same receipt with harmless texts sends, in the same order.
        const QString sequences = Sequences(bytes, foreign);
        // On failure, 16 bytes around the foreign byte are shown in hex.
        QVERIFY2(foreign < 0, bytes.mid(std::max<qsizetype>(0, foreign - 8), 16).toHex(' ').constData());
        QCOMPARE(sequences, plainSequences);
        TEscPosDecoder paper;
        paper.Feed(bytes);
        QCOMPARE(paper.Cuts(), 2);
        QCOMPARE(paper.UnknownCommands(), 0);
        // The hostile text itself is printed, as text, where it belongs.
        QString paperText;
        for (const auto& line : paper.Lines())
            paperText += line.Text() + QLatin1Char('\n');
        // Matched against the whole paper text, so the fragment may sit anywhere on a line.
        QVERIFY2(paperText.contains(printed), qPrintable(paperText));
    }

    void longKoreanNameIsNeverSplit() {
        // 41 syllables after one letter: every line edge falls in the middle of a syllable
        // unless the layout moves it whole to the next line.
        json order = test::SampleOrder();
        // "a" plus 41 syllables: "a" takes one column and each syllable two, so the name needs 1 +
        // 41 × 2 = 83 columns.
        const QString name = QStringLiteral("a") + QStringLiteral("한글메뉴이름").repeated(7).left(41);
        order["ordInfo"][0]["menu"] = name.toStdString();
        // A long memo as well, so the wrapped request lines are also checked for split syllables.
        order["dlvInfo"]["memo"] =
            (QStringLiteral("b") + QStringLiteral("요청사항입니다").repeated(10)).toStdString();
        auto printer = SerialPrinter(pty->DevicePath(), 0);
        QVERIFY(PrintOrderReceipt(*printer, order, QStringLiteral("1"), QString(), kOrderDate,
                                  QStringLiteral("qvs")));
        TEscPosDecoder paper;
        paper.Feed(Drain());
        QString nameOnPaper;
        bool inName = false;
        for (const auto& line : paper.Sheet(0)) {
            QVERIFY2(line.Columns <= 42, qPrintable(line.Text()));
            // A syllable cut between its two bytes would decode as the replacement character.
            QVERIFY2(!line.Text().contains(QChar::ReplacementCharacter), qPrintable(line.Text()));
            const bool bold = !line.Runs.isEmpty() && line.Runs[0].Style.Bold;
            // The name's first line is found by its leading "a"; it carries the quantity and price
            // column, 14 characters, which is cut off before the text is collected.
            if (!inName && line.Text().startsWith(QLatin1Char('a'))) {
                inName = true;
                QVERIFY(line.Text().endsWith(QStringLiteral("  2     14,000")));
                nameOnPaper = line.Text().chopped(14).trimmed();
            } else if (inName && bold) {
                nameOnPaper += QLatin1Char('|') + line.Text();
            } else {
                inName = false;
            }
        }
        // The first line holds 13 syllables after the letter (27 columns: the 14th would cross
        // column 28), the next two lines 14 syllables each, the option on a line of its own.
        const QString rest = name.mid(14);
        QCOMPARE(nameOnPaper, name.left(14) + QLatin1Char('|') + rest.left(14) + QLatin1Char('|') +
                                  rest.mid(14) + QStringLiteral("|(곱빼기)"));
    }

    void openProbesThreeTimes_data() {
        QTest::addColumn<QString>("device");
        // A path that does not exist and a device that is no serial port must both fail every
        // probe.
        QTest::newRow("missing device") << QStringLiteral("/nonexistent/ttyUSB9");
        QTest::newRow("not a serial port") << QStringLiteral("/dev/null");
    }
    void openProbesThreeTimes() {
        QFETCH(QString, device);
        TCountingIo* io = nullptr;
        auto printer = SerialPrinter(device, 0, &io);
        QVERIFY(!printer->Open());
        QVERIFY(!printer->IsOpened());
        QCOMPARE(io->probesWithLine, 3);
        QCOMPARE(io->opensWithoutLine, 0);
        // Three probes with line settings, a 1000 ms pause recorded after each, and no plain open
        // once they have all failed.
        QCOMPARE(io->pauses, (QList<int>{1000, 1000, 1000}));
        printer->PrintText(QStringLiteral("nothing"));
        // A failed Open leaves the printer unable to write anything.
        QCOMPARE(io->writes, 0);
    }

    void openKinds() {
        // Serial: one probe with the line settings, then the kept handle.
        TCountingIo* io = nullptr;
        auto serial = SerialPrinter(pty->DevicePath(), 0, &io);
        QVERIFY(serial->Open());
        // Serial: one probe with line settings, then the kept handle opened without them, and no
        // pause because the first probe worked.
        QCOMPARE(io->probesWithLine, 1);
        QCOMPARE(io->opensWithoutLine, 1);
        QVERIFY(io->pauses.isEmpty());
        serial->Close();
        // Parallel: the device is written raw and never gets serial settings.
        auto counting = std::make_unique<TCountingIo>();
        TCountingIo* pio = counting.get();
        // Built with the constructor that takes no serial settings; the printer reports ptLPT.
        TESCPOSHandler parallel(pty->DevicePath(), 1, std::move(counting));
        QCOMPARE(parallel.PrintType(), TPrintType::ptLPT);
        QVERIFY(parallel.Open());
        parallel.PrintLogo();
        parallel.Close();
        QCOMPARE(pio->probesWithLine, 0);
        // Two opens, neither with line settings, and the logo reaches the device as one feed line.
        QCOMPARE(pio->opensWithoutLine, 2);
        QCOMPARE(Drain().toHex(), QByteArray("200a0d"));
    }

    void portDisappearsMidPrint() {
        TCountingIo* io = nullptr;
        auto printer = SerialPrinter(pty->DevicePath(), 3, &io);
        // The adapter is pulled while the menu is being printed.
        io->beforeWrite = [this](int n) {
            if (n == 12)
                pty->Stop();
        };
        const bool opened = PrintOrderReceipt(*printer, test::SampleOrder(), QStringLiteral("1"), QString(),
                                              kOrderDate, QStringLiteral("qvs"));
        // PrintOrderReceipt still returns true although a write failed, and the printer ends
        // closed.
        QVERIFY(opened);
        QVERIFY(!printer->IsOpened());
        // The print ended at the failed write: nothing more was attempted.
        QCOMPARE(io->writes, 12);
        printer->PrintText(QStringLiteral("after"));
        // Once the failure has closed the printer, later text is not written either.
        QCOMPARE(io->writes, 12);
    }
};

QTEST_GUILESS_MAIN(TestEscPosPort)
#include "test_escpos_port.moc"
