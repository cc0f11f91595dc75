// The spooler printer against a real CUPS queue with the PDF back end: drawing rules while a
// copy is open, and the printed pages turned back into pictures and checked for ink.
#include "PrivateCups.h"
#include "ReceiptSamples.h"
#include "print/OrderPrint.h"
#include "print/SpoolerJobs.h"
#include "print/StandardPosHandler.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPrinterInfo>
#include <QTest>
#include <QThread>

using namespace tav;

namespace {
const QString kQueue = QStringLiteral("POS80");
const QString kNarrowQueue = QStringLiteral("POS30");

QStringList PdfsSince(const QString& folder, const QDateTime& since) {
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).lastModified() >= since)
            found << path;
    }
    found.sort();
    return found;
}

// A spooler printer that moves each finished document's PDF into a folder of the test.
class TCollectingPrinter : public TStandardPosHandler {
public:
    TCollectingPrinter(const QString& queue, const QString& into) : TStandardPosHandler(queue), FInto(into) {}
    QStringList collected;

    void Close() override {
        const int before = DocumentsPrinted();
        TStandardPosHandler::Close();
        if (DocumentsPrinted() > before)
            Collect();
    }

private:
    void Collect() {
        const QString folder = test::TPrivateCups::PdfOutputFolder();
        for (int i = 0; i < 600; ++i) {
            const QStringList found = PdfsSince(folder, FStart);
            if (!found.isEmpty()) {
                // Written completely once its size has not changed for a second (at most 30 s:
                // a file the back end never finishes is taken as it is, and the checks fail).
                qint64 size = -1;
                for (int still = 0, tries = 0; still < 4 && tries < 120; ++tries) {
                    const qint64 now = QFileInfo(found.first()).size();
                    still = now == size && now > 0 ? still + 1 : 0;
                    size = now;
                    QThread::msleep(250);
                }
                const QString target = FInto + QStringLiteral("/copy%1.pdf").arg(collected.size());
                if (QFile::copy(found.first(), target) && QFile::remove(found.first()))
                    collected << target;
                return;
            }
            QThread::msleep(100);
        }
    }

    QString FInto;
    QDateTime FStart = QDateTime::currentDateTime().addSecs(-1);
};

// Share of dark pixels in a rectangle of the picture.
double Ink(const QImage& image, const QRect& area) {
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    qint64 dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return static_cast<double>(dark) / (static_cast<double>(r.width()) * r.height());
}

// Rows of text: bands of rows with ink, separated by blank rows.
int InkBands(const QImage& image) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        const bool ink = Ink(image, QRect(0, y, image.width(), 1)) > 0.002;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}
} // namespace

class TestSpoolerPrinter : public QObject {
    Q_OBJECT
    test::TPrivateCups cups;
    QString skipReason;

private Q_SLOTS:
    void initTestCase() {
        if (!cups.Start(skipReason))
            return;
        if (!cups.AddPdfQueue(kQueue, 80, skipReason) || !cups.AddPdfQueue(kNarrowQueue, 30, skipReason)) {
            cups.Stop();
            return;
        }
        if (QPrinterInfo::printerInfo(kQueue).isNull())
            skipReason = QStringLiteral("the private CUPS queue is not visible to Qt PrintSupport");
    }
    void init() {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(QStringLiteral("CUPS cannot run here: ") + skipReason));
    }
    void cleanupTestCase() { cups.Stop(); }

    void unknownPrinterDoesNotOpen() {
        TStandardPosHandler printer(QStringLiteral("NoSuchPrinter"));
        QVERIFY(!printer.Open());
        QCOMPARE(printer.PortName(), QStringLiteral("NoSuchPrinter"));
    }

    void maxCharCntFollowsThePage() {
        TStandardPosHandler wide(kQueue);
        TStandardPosHandler narrow(kNarrowQueue);
        QCOMPARE(wide.MaxCharCnt(), 42);
        QVERIFY2(narrow.MaxCharCnt() < 42, qPrintable(QString::number(narrow.MaxCharCnt())));
    }

    void drawingRules() {
        QTemporaryDir dir;
        TCollectingPrinter printer(kQueue, dir.path());
        QVERIFY(printer.Open());
        QCOMPARE(printer.Top(), 3);
        QCOMPARE(printer.NormalFont(), QStringLiteral("NanumGothicCoding"));
        const QImage& img = printer.Image();
        QCOMPARE(img.height(), 10 * img.width());

        // A bold label and the text after it share one line.
        printer.PrintBoldText(QStringLiteral("배달주소 : "));
        const int labelEnd = printer.Left();
        QVERIFY(labelEnd > 0);
        QCOMPARE(printer.Top(), 3);
        printer.PrintText(QStringLiteral("서울"));
        const int normalStep = printer.Top() - 3;
        QVERIFY(normalStep > 0);
        QCOMPARE(printer.Left(), 0);

        // Reverse print is white on black, and the next text continues on its line.
        const int reverseTop = printer.Top();
        printer.PrintReverseText(QStringLiteral(" 사전결제 여부: O "));
        const int reverseEnd = printer.Left();
        QVERIFY(Ink(img, QRect(2, reverseTop + 4, reverseEnd - 4, normalStep / 2)) > 0.5);
        printer.PrintText(QStringLiteral("[고객용]"));
        QCOMPARE(printer.Top(), reverseTop + normalStep);
        QVERIFY(Ink(img, QRect(reverseEnd + 2, reverseTop, img.width() - reverseEnd - 2, normalStep)) < 0.3);

        printer.PrintSingleLine();
        const int normalRule = printer.LastRuleWidth();
        // After big text the line step and the rule's pen follow the bigger font.
        const int beforeBig = printer.Top();
        printer.PrintBigText(QStringLiteral("크게"));
        QVERIFY(printer.Top() - beforeBig > normalStep);
        printer.PrintSingleLine();
        QVERIFY(printer.LastRuleWidth() > normalRule);
        printer.Close();
        QCOMPARE(printer.DocumentsPrinted(), 1);
        QCOMPARE(printer.collected.size(), 1);
    }

    void receiptPrintsTwoDocumentsWithInk() {
        // The PDF back end names its files after the document title, so each copy's file is
        // taken away as soon as it is written, before the next copy would replace it.
        QTemporaryDir dir;
        TCollectingPrinter printer(kQueue, dir.path());
        QVERIFY(PrintOrderReceipt(printer, test::SampleOrder(), QStringLiteral("2312150001"),
                                  QStringLiteral("모락반점"), QDateTime(QDate(2026, 12, 15), QTime(12, 20)),
                                  QStringLiteral("qvs")));
        QCOMPARE(printer.DocumentsPrinted(), 2);
        const QImage storeCopy = printer.Image();
        const QStringList pdfs = printer.collected;
        QVERIFY2(
            pdfs.size() == 2,
            qPrintable(QStringLiteral("PDFs: %1\n%2").arg(pdfs.join(QLatin1Char(' ')), cups.ErrorLog())));
        QList<QImage> pages;
        for (const QString& pdf : pdfs) {
            const QString base = dir.filePath(QFileInfo(pdf).completeBaseName());
            QProcess convert;
            convert.start(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-gray"),
                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
            QVERIFY(convert.waitForFinished(60000));
            QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());
            pages << QImage(base + QStringLiteral(".png"));
            if (qEnvironmentVariableIsSet("TAV_KEEP_PAGES"))
                pages.last().save(qEnvironmentVariable("TAV_KEEP_PAGES") + QFileInfo(pdf).completeBaseName() +
                                  QStringLiteral(".png"));
            QVERIFY(!pages.last().isNull());
        }
        for (const QImage& page : pages) {
            // 80 mm at 150 dpi.
            QVERIFY2(qAbs(page.width() - 472) < 10, qPrintable(QString::number(page.width())));
            // The reverse advance-payment label: a solid black band at the top left, 18 of 42
            // columns wide; the tag on the right is ordinary text.
            const int column = page.width() / 42;
            QVERIFY(Ink(page, QRect(column, 2, 16 * column, column)) > 0.6);
            QVERIFY(Ink(page, QRect(20 * column, 2, 21 * column, column)) < 0.3);
        }
        // Customer copy: 17 lines of text and 7 rules (a rule may touch the text above it);
        // the store copy has 11 lines and 4 rules.
        QVERIFY2(InkBands(pages[0]) >= 20, qPrintable(QString::number(InkBands(pages[0]))));
        QVERIFY(InkBands(pages[1]) >= 14 && InkBands(pages[1]) < InkBands(pages[0]));

        // The store copy on paper matches the picture the printer drew, cell by cell.
        const QImage drawn = storeCopy.scaled(pages[1].width(), pages[1].width() * 10, Qt::IgnoreAspectRatio,
                                              Qt::FastTransformation);
        const int cellH = page_cell(pages[1]);
        int cells = 0;
        int agree = 0;
        for (int y = 0; y + cellH <= std::min(pages[1].height(), drawn.height()); y += cellH) {
            for (int x = 0; x + cellH <= pages[1].width(); x += cellH) {
                const QRect cell(x, y, cellH, cellH);
                const bool paperInk = Ink(pages[1], cell) > 0.05;
                const bool drawnInk = Ink(drawn, cell) > 0.05;
                ++cells;
                agree += paperInk == drawnInk ? 1 : 0;
            }
        }
        QVERIFY2(agree > cells * 95 / 100,
                 qPrintable(QStringLiteral("%1 of %2 cells agree").arg(agree).arg(cells)));
    }

    // What the spooler says of a printer, as the owner reads it.
    void printerStateFromReasons_data() {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<EPrinterState>("state");
        QTest::newRow("idle") << false << true << QStringList{QStringLiteral("none")} << EPrinterState::Ready;
        QTest::newRow("paper out") << false << true << QStringList{QStringLiteral("media-empty-error")}
                                   << EPrinterState::PaperEnd;
        QTest::newRow("paper low") << false << true << QStringList{QStringLiteral("media-low-report")}
                                   << EPrinterState::PaperNearEnd;
        QTest::newRow("cover") << false << true << QStringList{QStringLiteral("door-open-error")}
                               << EPrinterState::CoverOpen;
        QTest::newRow("off line") << false << true << QStringList{QStringLiteral("offline-report")}
                                  << EPrinterState::Offline;
        QTest::newRow("stopped by hand")
            << true << true << QStringList{QStringLiteral("paused")} << EPrinterState::Offline;
        QTest::newRow("stopped, paper out")
            << true << true << QStringList{QStringLiteral("paused"), QStringLiteral("media-empty-error")}
            << EPrinterState::PaperEnd;
        QTest::newRow("refusing jobs") << false << false << QStringList{} << EPrinterState::Offline;
        QTest::newRow("a warning only")
            << false << true << QStringList{QStringLiteral("toner-low-warning")} << EPrinterState::Ready;
        QTest::newRow("jammed") << false << true << QStringList{QStringLiteral("media-jam-error")}
                                << EPrinterState::Error;
    }
    // The spooler's own answers, asked through libcups on the spooler's thread: every queue with
    // its default paper, and one queue's paper; PDF receipts are laid out on that paper.
    void queuesAndPaperFromTheSpooler_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<bool>("fullWidth");
        QTest::newRow("80 mm") << kQueue << QSizeF(80, 200) << true;
        QTest::newRow("30 mm") << kNarrowQueue << QSizeF(30, 200) << false;
        QTest::newRow("no such queue") << QStringLiteral("NoSuchPrinter") << QSizeF() << true;
    }
    void queuesAndPaperFromTheSpooler() {
        QFETCH(QString, queue);
        QFETCH(QSizeF, paper);
        QFETCH(bool, fullWidth);
        TSpoolerJobs jobs;
        QFuture<TSpoolerQueues> listed = jobs.ListQueues();
        QFuture<QSizeF> asked = jobs.AskPaper(queue);
        const TSpoolerQueues list = listed.result();
        QVERIFY(list.Reached && list.Answered);
        const auto found = std::find_if(list.Queues.begin(), list.Queues.end(),
                                        [&](const TSpoolerQueue& q) { return q.Name == queue; });
        QCOMPARE(found != list.Queues.end(), !paper.isEmpty());
        if (found != list.Queues.end())
            QCOMPARE(found->PaperMm, paper);
        QCOMPARE(asked.result(), paper);

        // An unknown paper is laid out as an 80 mm receipt.
        TStandardPosHandler pdf(queue);
        pdf.SetPdfSink([](QByteArray) {});
        pdf.SetPdfPaper(asked.result());
        QCOMPARE(pdf.MaxCharCnt() == 42, fullWidth);
    }

    void printerStateFromReasons() {
        QFETCH(bool, stopped);
        QFETCH(bool, accepting);
        QFETCH(QStringList, reasons);
        QFETCH(EPrinterState, state);
        QCOMPARE(SpoolerPrinterState(stopped, accepting, reasons), state);
    }

    // A receipt given to the spooler through libcups is followed to its end: completed on a
    // running queue; on a stopped one it waits until the limit, is cancelled there (so the queue
    // cannot print it when it resumes) and fails with the printer's reason.
    void jobFollowedToItsEnd() {
        const std::vector<QByteArray> documents =
            SpoolerDocuments(kQueue, QSizeF(80, 200), [](TPrinterHandler& printer) {
                printer.PrintText(QStringLiteral("테스트를 완료했습니다."));
                printer.PrintSingleLine();
            });
        QCOMPARE(documents.size(), size_t(1));
        QVERIFY(documents[0].startsWith("%PDF-"));

        TSpoolerJobs jobs(1500);
        const TSpoolerJobResult printed = [&] {
            QFuture<TSpoolerJobResult> job = jobs.Print(kQueue, documents[0]);
            job.waitForFinished();
            return job.result();
        }();
        QVERIFY2(printed.Printed, qPrintable(cups.ErrorLog()));
        QVERIFY(printed.JobId > 0);
        QCOMPARE(printed.State, EPrinterState::Ready);
        QVERIFY(cups.Tool(QStringLiteral("lpstat"),
                          {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), kQueue})
                    .contains(QStringLiteral("%1-%2").arg(kQueue).arg(printed.JobId)));

        bool ok = false;
        cups.Tool(QStringLiteral("cupsdisable"), {kQueue}, &ok);
        QVERIFY(ok);
        QCOMPARE(Ask(jobs), EPrinterState::Offline);
        QElapsedTimer waited;
        waited.start();
        QFuture<TSpoolerJobResult> job = jobs.Print(kQueue, documents[0]);
        job.waitForFinished();
        const TSpoolerJobResult stopped = job.result();
        QVERIFY(waited.elapsed() >= 1500);
        QVERIFY(!stopped.Printed);
        QVERIFY(stopped.Cancelled);
        QCOMPARE(stopped.State, EPrinterState::Offline);
        QVERIFY(stopped.Reasons.contains(QStringLiteral("paused")));
        // Nothing of it is left to print when the queue resumes.
        QCOMPARE(cups.Tool(QStringLiteral("lpstat"), {QStringLiteral("-o"), kQueue}).trimmed(), QString());
        cups.Tool(QStringLiteral("cupsenable"), {kQueue}, &ok);
        QVERIFY(ok);
        QCOMPARE(Ask(jobs), EPrinterState::Ready);
    }

    // A queue the spooler does not have: the job is refused at once, off line.
    void unknownQueueRefused() {
        TSpoolerJobs jobs(1500);
        QFuture<TSpoolerJobResult> job =
            jobs.Print(QStringLiteral("NoSuchPrinter"), QByteArray("%PDF-1.4\n"));
        job.waitForFinished();
        QVERIFY(!job.result().Printed);
        QCOMPARE(job.result().JobId, 0);
        QCOMPARE(job.result().State, EPrinterState::Offline);
    }

private:
    static EPrinterState Ask(TSpoolerJobs& jobs) {
        QFuture<EPrinterState> state = jobs.AskState(kQueue);
        state.waitForFinished();
        return state.result();
    }
    static int page_cell(const QImage& page) { return std::max(4, page.width() / 42); }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TestSpoolerPrinter test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_spooler_printer.moc"
