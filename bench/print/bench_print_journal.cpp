// The print journal's costs. 1: the look-up of unfinished jobs at the start of a login, in a journal
// of 10,000 jobs (target: 5 ms or less). 2: a card print (both copies) with status questions before and
// after each copy on the printer thread and the journal's writes, against today's direct print on the
// same pseudo-terminal whose printer answers at once (target: 1.2 times today's or less).
#include "PseudoTerminalPrinter.h"
#include "ReceiptSamples.h"
#include "print/EscPosHandler.h"
#include "print/OrderPrint.h"
#include "print/PrinterThread.h"
#include "print/ReceiptBytes.h"
#include "store/PrintJournal.h"
#include "store/Sqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F>
double MedianMs(int rounds, F&& once) {
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        once();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return Median(ms);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::unique_ptr<tav::TSqliteDb> file =
        tav::OpenPrintJournalFile(dir.filePath(tav::PrintJournalFileName()));
    tav::TSqliteDb& db = *file;
    tav::TPrintJournal journal(db);
    const QDateTime now = QDateTime::currentDateTime();
    // Filled quickly; measured with the file's usual safety below.
    db.Exec("PRAGMA synchronous=OFF");
    for (int i = 0; i < 5000; ++i) {
        const QString tranId = QStringLiteral("2312%1").arg(i, 6, 10, QLatin1Char('0'));
        for (const qint64 id : journal.Queue(tranId, {0, 1}, 0, now.addSecs(-i * 60)))
            if (i % 1000 != 7)
                journal.MarkPrinted(id, now);
    }
    db.Exec("PRAGMA synchronous=NORMAL");
    const std::size_t open = journal.Unfinished().size();
    const double lookUp = MedianMs(200, [&] { journal.Unfinished(); });
    std::printf("unfinished jobs in a journal of 10000: %zu found, median %.3f ms; target 5 ms: %s\n", open,
                lookUp, lookUp <= 5.0 ? "met" : "NOT met");

    tav::vprinter::TPseudoTerminalPrinter pty;
    QString error;
    if (!pty.Start(&error)) {
        std::fprintf(stderr, "bench_print_journal: no pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    const auto order = tav::test::LongOrder(30);
    const tav::TReceiptContext ctx{QStringLiteral("2312150001"), QStringLiteral("모락반점"),
                                   QDateTime(QDate(2026, 12, 15), QTime(12, 20)), QStringLiteral("qvs")};
    const tav::TSerialLine line{9600, 8, 0, 0};
    tav::TESCPOSHandler direct(pty.DevicePath(), line.BaudRate, line.ByteSize, line.Parity, line.StopBits, 3);
    const auto today = [&] {
        tav::PrintOrderReceipt(direct, order, ctx.TranId, ctx.ShopName, ctx.OrderDate, ctx.ActiveDomain);
        pty.TakeReceived();
    };
    tav::TPrinterThread thread;
    const tav::TPortTarget target{tav::TPrintType::ptComPort, pty.DevicePath(), line};
    bool record = true;
    const auto withStatus = [&] {
        const std::vector<tav::TPrintCopy> copies = tav::OrderCopyBytes(order, ctx, 3);
        std::vector<qint64> ids{0, 0};
        if (record)
            ids = journal.Queue(ctx.TranId, {0, 1}, 0, QDateTime::currentDateTime());
        for (std::size_t i = 0; i < copies.size(); ++i) {
            QFuture<tav::EPrinterState> begin = thread.Begin(target);
            begin.waitForFinished();
            if (record)
                journal.MarkSent(ids[i], QDateTime::currentDateTime());
            QFuture<tav::TPortJobResult> finish = thread.Finish(copies[i].Bytes);
            finish.waitForFinished();
            if (record && finish.result().Printed())
                journal.MarkPrinted(ids[i], QDateTime::currentDateTime());
        }
        pty.TakeReceived();
    };
    for (int i = 0; i < 5; ++i) {
        today();
        withStatus();
    }
    constexpr int kRounds = 41;
    const double todayMs = MedianMs(kRounds, today);
    const double statusMs = MedianMs(kRounds, withStatus);
    record = false;
    const double questionsMs = MedianMs(kRounds, withStatus);
    std::printf(
        "  of which status questions and port work without the journal's writes: %.2f ms (ratio %.2f)\n",
        questionsMs, questionsMs / todayMs);
    const double ratio = statusMs / todayMs;
    std::printf("card print on a pseudo-terminal: today %.2f ms, with status questions and journal %.2f ms; "
                "ratio %.2f, target 1.2: %s\n",
                todayMs, statusMs, ratio, ratio <= 1.2 ? "met" : "NOT met");
    return 0;
}
