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
#include <functional>

using namespace tav;
using vprinter::TEscPosDecoder;
using vprinter::TPseudoTerminalPrinter;
using json = nlohmann::ordered_json;

namespace {
const QDateTime kOrderDate(QDate(2026, 12, 15), QTime(12, 20));

// The real port access, counting what the printer asks of it; pauses are recorded, not slept.
class TCountingIo : public TPortIo {
public:
    int probesWithLine = 0;
    int opensWithoutLine = 0;
    int writes = 0;
    QList<int> pauses;
    std::function<void(int)> beforeWrite;
    int OpenDevice(const QString& path, const TSerialLine* line) override {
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

std::unique_ptr<TESCPOSHandler> SerialPrinter(const QString& device, quint8 lineFeed,
                                              TCountingIo** io = nullptr) {
    auto counting = std::make_unique<TCountingIo>();
    if (io)
        *io = counting.get();
    return std::make_unique<TESCPOSHandler>(device, 9600, 8, 0, 0, lineFeed, std::move(counting));
}

QStringList Texts(const QList<vprinter::TPrintedLine>& lines) {
    QStringList out;
    for (const auto& line : lines)
        out << line.Text();
    return out;
}
} // namespace

class TestEscPosPort : public QObject {
    Q_OBJECT
    std::unique_ptr<TPseudoTerminalPrinter> pty;

    QByteArray Drain() {
        pty->WaitForQuiet(150, 5000);
        return pty->TakeReceived();
    }

private Q_SLOTS:
    void init() {
        pty = std::make_unique<TPseudoTerminalPrinter>();
        QString error;
        if (!pty->Start(&error))
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminal available here: ") + error));
    }
    void cleanup() { pty.reset(); }

    void sequences_data() {
        QTest::addColumn<int>("lineFeed");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("init") << 0 << "init" << QByteArray("1b40");
        QTest::newRow("empty text is only the line end") << 0 << "empty" << QByteArray("0a0d");
        QTest::newRow("bold line") << 0 << "bold" << QByteArray("1b4501 bfe4c3bbbbe7c7d7 0a0d 1b40");
        QTest::newRow("big text") << 0 << "big" << QByteArray("1b2118 b0a1 0a0d 1b40");
        QTest::newRow("reverse keeps the line") << 0 << "reverse" << QByteArray("1d42ff 41 1d4200 42 0a0d");
        QTest::newRow("no feed") << 0 << "logo" << QByteArray("");
        QTest::newRow("three feeds") << 3 << "logo" << QByteArray("200a0d 200a0d 200a0d");
        QTest::newRow("cut") << 0 << "cut" << QByteArray("1b69");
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
        printer->Close();
        QCOMPARE(Drain().toHex(), QByteArray::fromHex(hex).toHex());
    }

    void captureAndClosedPrinters() {
        QStringList pool{QStringLiteral("old")};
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
        QVERIFY(!printer->IsOpened());
        const QByteArray bytes = Drain();

        // The advance-payment line, reverse switches inline, right after the reset.
        const QByteArray paid = escpos::kReset + escpos::kReverseOn +
                                ToEucKr(QStringLiteral(" 사전결제 여부: O ")) + escpos::kReverseOff +
                                QByteArray(16, ' ') + ToEucKr(QStringLiteral("[고객용]")) + escpos::kLineEnd;
        QVERIFY2(bytes.startsWith(paid), bytes.left(paid.size()).toHex(' ').constData());
        // Menu lines are bold and end before the reset that turns bold off.
        const QByteArray menu = escpos::kBoldOn +
                                ToEucKr(QStringLiteral("짜장면(곱빼기)") + QString(14, QLatin1Char(' ')) +
                                        QStringLiteral("  2     14,000")) +
                                escpos::kLineEnd + escpos::kReset;
        QCOMPARE(bytes.count(menu), 2);

        TEscPosDecoder paper;
        paper.Feed(bytes);
        QCOMPARE(paper.Cuts(), 2);
        QCOMPARE(paper.UnknownCommands(), 0);
        // What the paper shows is what the composer produced, less the bold labels that the
        // printer's reset drops before they are printed, plus the feed lines before each cut.
        QStringList pool;
        TESCPOSHandler capture(&pool);
        PrintOrderReceipt(capture, order, QStringLiteral("2312150001"), QStringLiteral("모락반점"),
                          kOrderDate, QStringLiteral("qvs"));
        QStringList expected;
        for (QString line : pool) {
            if (line == QStringLiteral("배달주소 : ") || line == QStringLiteral("연락처 : "))
                continue;
            expected << line.remove(escpos::ReverseOnText()).remove(escpos::ReverseOffText());
            if (line.startsWith(QStringLiteral("주문번호 : ")))
                expected << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
        }
        expected << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
        QCOMPARE(Texts(paper.Lines()), expected);
        QCOMPARE(paper.DroppedLines(), 4);

        for (int sheet = 0; sheet < 2; ++sheet) {
            const auto lines = paper.Sheet(sheet);
            for (const auto& line : lines) {
                QVERIFY2(line.Columns <= 42, qPrintable(line.Text()));
                if (line.Text().startsWith(QStringLiteral("짜장면")) ||
                    line.Text().startsWith(QStringLiteral("요청사항")))
                    QVERIFY(line.Runs.size() == 1 && line.Runs[0].Style.Bold);
                if (line.Text().startsWith(QStringLiteral(" +")) ||
                    line.Text().startsWith(QStringLiteral("배달주소")))
                    QVERIFY(!line.Runs[0].Style.Bold);
            }
            // The memo on both copies.
            QVERIFY(Texts(lines).contains(QStringLiteral("문 앞에 놓아주세요")));
            QCOMPARE(lines.first().Markup(),
                     QStringLiteral("<rev> 사전결제 여부: O </rev>") + QString(16, QLatin1Char(' ')) +
                         (sheet == 0 ? QStringLiteral("[고객용]") : QStringLiteral("[매장용]")));
        }
    }

    void longKoreanNameIsNeverSplit() {
        // 41 syllables after one letter: every line edge falls in the middle of a syllable
        // unless the layout moves it whole to the next line.
        json order = test::SampleOrder();
        const QString name = QStringLiteral("a") + QStringLiteral("한글메뉴이름").repeated(7).left(41);
        order["ordInfo"][0]["menu"] = name.toStdString();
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
            QVERIFY2(!line.Text().contains(QChar::ReplacementCharacter), qPrintable(line.Text()));
            const bool bold = !line.Runs.isEmpty() && line.Runs[0].Style.Bold;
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
        QCOMPARE(io->pauses, (QList<int>{1000, 1000, 1000}));
        printer->PrintText(QStringLiteral("nothing"));
        QCOMPARE(io->writes, 0);
    }

    void openKinds() {
        // Serial: one probe with the line settings, then the kept handle.
        TCountingIo* io = nullptr;
        auto serial = SerialPrinter(pty->DevicePath(), 0, &io);
        QVERIFY(serial->Open());
        QCOMPARE(io->probesWithLine, 1);
        QCOMPARE(io->opensWithoutLine, 1);
        QVERIFY(io->pauses.isEmpty());
        serial->Close();
        // Parallel: the device is written raw and never gets serial settings.
        auto counting = std::make_unique<TCountingIo>();
        TCountingIo* pio = counting.get();
        TESCPOSHandler parallel(pty->DevicePath(), 1, std::move(counting));
        QCOMPARE(parallel.PrintType(), TPrintType::ptLPT);
        QVERIFY(parallel.Open());
        parallel.PrintLogo();
        parallel.Close();
        QCOMPARE(pio->probesWithLine, 0);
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
        QVERIFY(opened);
        QVERIFY(!printer->IsOpened());
        // The print ended at the failed write: nothing more was attempted.
        QCOMPARE(io->writes, 12);
        printer->PrintText(QStringLiteral("after"));
        QCOMPARE(io->writes, 12);
    }
};

QTEST_GUILESS_MAIN(TestEscPosPort)
#include "test_escpos_port.moc"
