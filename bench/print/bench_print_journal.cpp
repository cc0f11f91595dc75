// The print journal's costs. 1: the look-up of unfinished jobs at the start of a login, in a journal
// of 10,000 jobs (target: 5 ms or less). 2: a card print (both copies) with status questions before and
// after each copy on the printer thread and the journal's writes, against today's direct print on the
// same pseudo-terminal whose printer answers at once (target: 1.2 times today's or less). The card
// print runs through the desk's print queue: the journal's writes, the printer thread and the waits
// between them are all in its figure.
#include "PseudoTerminalPrinter.h"
#include "ReceiptSamples.h"
#include "print/EscPosHandler.h"
#include "print/OrderPrint.h"
#include "print/PrintQueue.h"
#include "print/PrinterMonitor.h"
#include "print/PrinterThread.h"
#include "print/ReceiptBytes.h"
#include "store/PrintJournal.h"
#include "store/Sqlite.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F>
double Ms(F&& once) {
    QElapsedTimer timer;
    timer.start();
    once();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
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

// Waits here for a future of the printer thread, as a coroutine awaiting it would.
template <typename T>
QCoro::Task<T> Awaited(QFuture<T> future) {
    co_return co_await future;
}

template <typename T>
void WaitFor(QFuture<T> future) {
    QCoro::Task<T> task = Awaited(std::move(future));
    QCoro::waitFor(task);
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
    // The desk's card print: the print queue with its monitor on the printer thread, as the print
    // service runs it, awaited here as the desk's click awaits it.
    tav::TPrinterThread thread;
    const tav::TPortTarget target{tav::TPrintType::ptComPort, pty.DevicePath(), line};
    tav::TPrinterMonitor monitor(thread, [target] { return tav::TPrinterChoice{true, target, {}}; });
    tav::TPrintQueue queue(monitor, thread);
    queue.SetJournal(&journal);
    bool printed = true;
    const auto withStatus = [&] {
        QCoro::Task<tav::TPrintOutcome> print =
            queue.Print(ctx.TranId, tav::TPrintJob::CardPrint, tav::OrderCopyBytes(order, ctx, 3));
        printed = QCoro::waitFor(std::move(print)).Printed && printed;
        pty.TakeReceived();
    };
    const auto withoutJournal = [&] {
        queue.SetJournal(nullptr);
        withStatus();
        queue.SetJournal(&journal);
    };
    for (int i = 0; i < 5; ++i) {
        today();
        withStatus();
    }
    // Rounds taken in turns, each round in another order, so that a change of the machine's load
    // and what one print leaves on the port for the next weigh on all three alike.
    constexpr int kRounds = 42;
    std::vector<double> todayMs, statusMs, questionsMs;
    const std::vector<std::pair<const std::function<void()>, std::vector<double>*>> kinds{
        {today, &todayMs}, {withStatus, &statusMs}, {withoutJournal, &questionsMs}};
    for (int r = 0; r < kRounds; ++r)
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const auto& [print, times] = kinds[(k + static_cast<std::size_t>(r)) % kinds.size()];
            times->push_back(Ms(print));
        }
    const double todayMedian = Median(todayMs);
    const double statusMedian = Median(statusMs);
    const double questionsMedian = Median(questionsMs);
    if (!printed) {
        std::fprintf(stderr, "bench_print_journal: a card print did not end printed\n");
        return 1;
    }
    std::printf(
        "  of which status questions and port work without the journal's writes: %.2f ms (ratio %.2f)\n",
        questionsMedian, questionsMedian / todayMedian);
    // The journal's writes of one card print alone, as the queue makes them.
    const double writesMs = MedianMs(kRounds, [&] {
        const QDateTime at = QDateTime::currentDateTime();
        const std::vector<qint64> ids = journal.Queue(ctx.TranId, {0, 1}, 0, at);
        journal.MarkSent(ids[0], at);
        journal.MarkPrintedThenSent(ids[0], ids[1], at);
        journal.MarkPrinted(ids[1], at);
    });
    std::printf("  the journal's writes alone (4 transactions): %.2f ms\n", writesMs);
    // Where the rest of the queue's figure goes: both copies written through the printer thread
    // without status questions (opening, writing and closing as today, plus the hand-overs to the
    // thread and back), and one status question set on its own (open, DLE EOT 1, 2, 4, close).
    const std::vector<tav::TPrintCopy> copies = tav::OrderCopyBytes(order, ctx, 3);
    const double handOverMs = MedianMs(kRounds, [&] {
        for (const tav::TPrintCopy& copy : copies)
            WaitFor(thread.WriteOnce(target, copy.Bytes));
        pty.TakeReceived();
    });
    const double askMs = MedianMs(kRounds, [&] { WaitFor(thread.AskState(target)); });
    std::printf("  both copies through the printer thread without questions: %.2f ms; one status question "
                "set: %.2f ms\n",
                handOverMs, askMs);
    const double ratio = statusMedian / todayMedian;
    std::printf("card print on a pseudo-terminal: today %.2f ms, with status questions and journal %.2f ms; "
                "ratio %.2f, target 1.2: %s\n",
                todayMedian, statusMedian, ratio, ratio <= 1.2 ? "met" : "NOT met");
    return 0;
}
