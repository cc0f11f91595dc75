/*
 * Print gives each copy a journal id, or a local negative id when no journal answers. It stores
 * the copy's bytes and appends the id to FWaiting, then starts Pump, which runs waiting copies one
 * at a time through RunOne (port) or RunOnSpooler. Every copy ends in End, which emits JobEnded
 * and either schedules a retry or drops the bytes. Print listens to JobEnded for its own ids.
 * RetryTick puts failed copies back once the printer accepts jobs. FPrintedUnrecorded holds a
 * copy's "printed" back until the next copy's "sent" is written. Each coroutine keeps a QPointer
 * and returns when the queue is gone after an await.
 */
#include "print/PrintQueue.h"

#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "platform/Clock.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>

namespace tav {

TPrintQueue::TPrintQueue(TPrinterMonitor& monitor, TPrinterThread& thread, QObject* parent)
    : QObject(parent), FMonitor(monitor), FThread(thread) {
    // The retry coroutine is started and not awaited, so its exceptions are caught and logged
    // here, where nothing else would see them.
    FRetryTimer.setSingleShot(true);
    connect(&FRetryTimer, &QTimer::timeout, this, [this] {
        [](QPointer<TPrintQueue> self) -> QCoro::Task<> {
            try {
                QCoro::Task<> tick = self->RetryTick();
                co_await std::move(tick);
            } catch (const std::exception& e) {
                PrintLog(1, QStringLiteral("PrintQueue.RetryTick: ") + QString::fromLocal8Bit(e.what()));
            }
        }(this);
    });
}

TPrintQueue::~TPrintQueue() = default;

// A printed copy still waiting for its record is written into the old journal before the journal
// changes.
void TPrintQueue::SetJournal(TPrintJournal* journal) {
    RecordPrinted();
    FJournal = journal;
}

template <typename F>
void TPrintQueue::Record(const char* what, F&& change) {
    if (!FJournal)
        return;
    try {
        change(*FJournal);
    } catch (const std::exception& e) {
        // The print goes on; the journal misses this step and the log says so.
        PrintLog(1, QStringLiteral("PrintQueue.%1: the journal was not written: %2")
                        .arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    }
}

// FRunning keeps a second pump from starting while one is looping.
void TPrintQueue::StartPump() {
    if (FRunning)
        return;
    [](QPointer<TPrintQueue> self) -> QCoro::Task<> {
        try {
            QCoro::Task<> pump = self->Pump();
            co_await std::move(pump);
        } catch (const std::exception& e) {
            PrintLog(1, QStringLiteral("PrintQueue.Pump: ") + QString::fromLocal8Bit(e.what()));
            // After a failed pump, FRunning is reset so that the next StartPump can run again.
            if (self)
                self->FRunning = false;
        }
    }(this);
}

QCoro::Task<> TPrintQueue::Pump() {
    FRunning = true;
    const QPointer<TPrintQueue> self(this);
    // Ids appended during an await are picked up by the same loop.
    while (!FWaiting.empty()) {
        const qint64 id = FWaiting.front();
        FWaiting.pop_front();
        QCoro::Task<> run = RunOne(id);
        co_await std::move(run);
        if (!self)
            co_return;
    }
    // Once the queue is empty no next copy will carry the deferred "printed", so it is written
    // now.
    RecordPrinted();
    // A port kept open for a copy that is no longer waiting.
    FThread.Abandon();
    FRunning = false;
}

// Clears FPrintedUnrecorded before writing, so the same copy is never recorded or ended twice.
bool TPrintQueue::RecordPrinted(std::optional<qint64> thenSent) {
    if (!FPrintedUnrecorded)
        return false;
    const qint64 printed = FPrintedUnrecorded->first;
    const EPrinterState state = FPrintedUnrecorded->second;
    FPrintedUnrecorded.reset();
    Record("RunOne", [&](TPrintJournal& j) {
        if (thenSent)
            j.MarkPrintedThenSent(printed, *thenSent, platform::Now());
        else
            j.MarkPrinted(printed, platform::Now());
    });
    End(printed, true, state);
    return true;
}

QCoro::Task<> TPrintQueue::RunOne(qint64 id) {
    const QPointer<TPrintQueue> self(this);
    // Without a port, no kept-open port copy follows, so a deferred "printed" is written at once.
    const TPrinterChoice choice = FMonitor.Choice();
    if (!choice.Port)
        RecordPrinted();
    if (!choice.Port && !choice.Spooler.isEmpty()) {
        QCoro::Task<> spooled = RunOnSpooler(id, choice.Spooler);
        co_await std::move(spooled);
        co_return;
    }
    if (!choice.Port) {
        // A printer that was never set up reports NotConfigured; a configured one that is not
        // usable reports Unknown.
        const EPrinterState reason =
            choice.Configured ? EPrinterState::Unknown : EPrinterState::NotConfigured;
        Record("RunOne",
               [&](TPrintJournal& j) { j.MarkFailed(id, PrinterStateKey(reason), true, platform::Now()); });
        // The attempt counts before End, which reads it to decide on a retry.
        ++FAttempts[id];
        End(id, false, reason);
        co_return;
    }
    FMonitor.SetBusy(true);
    // The thread opens the port and answers the printer's state before any byte is sent.
    QFuture<EPrinterState> begin = FThread.Begin(*choice.Port);
    const EPrinterState before = co_await begin;
    if (!self)
        co_return;
    FMonitor.Report(before);
    ++FAttempts[id];
    // Refused before sending, so the deferred copy is recorded on its own and this copy fails with
    // nothing written to paper.
    if (!PrinterAcceptsJobs(before)) {
        FMonitor.SetBusy(false);
        RecordPrinted();
        Record("RunOne",
               [&](TPrintJournal& j) { j.MarkFailed(id, PrinterStateKey(before), true, platform::Now()); });
        End(id, false, before);
        co_return;
    }
    // Written before the first byte leaves: a kill from here on leaves "sent". The copy printed
    // just before goes into the same transaction.
    if (!RecordPrinted(id))
        Record("RunOne", [&](TPrintJournal& j) { j.MarkSent(id, platform::Now()); });
    // With another copy waiting, the port stays open and this answer stands for that copy's first.
    QFuture<TPortJobResult> finish = FThread.Finish(FBytes[id], !FWaiting.empty());
    const TPortJobResult result = co_await finish;
    if (!self)
        co_return;
    FMonitor.SetBusy(false);
    FMonitor.Report(result.After);
    // The copy ends only when the next copy's "sent" is written, inside RunOne of that copy or by
    // a later RecordPrinted.
    if (result.Printed() && !FWaiting.empty()) {
        // The next copy goes out at once: its "sent" carries this one's "printed".
        FPrintedUnrecorded = std::make_pair(id, result.After);
        co_return;
    }
    if (result.Printed())
        Record("RunOne", [&](TPrintJournal& j) { j.MarkPrinted(id, platform::Now()); });
    else
        Record("RunOne", [&](TPrintJournal& j) {
            j.MarkFailed(id, PrinterStateKey(result.After), false, platform::Now());
        });
    End(id, result.Printed(), result.After);
}

// The attempt is counted before the PDF check, so a copy that is not a PDF still uses up its
// attempts.
QCoro::Task<> TPrintQueue::RunOnSpooler(qint64 id, QString printer) {
    const QPointer<TPrintQueue> self(this);
    ++FAttempts[id];
    // A copy composed for a port printer before the set-up changed is no document for the spooler.
    if (!FBytes[id].startsWith(kPdfMagic)) {
        // End may still put this copy up for a retry while attempts remain.
        Record("RunOnSpooler", [&](TPrintJournal& j) {
            j.MarkFailed(id, PrinterStateKey(EPrinterState::NotConfigured), true, platform::Now());
        });
        End(id, false, EPrinterState::NotConfigured);
        co_return;
    }
    FMonitor.SetBusy(true);
    // Written before the spooler gets the document: a kill from here on leaves "sent".
    Record("RunOnSpooler", [&](TPrintJournal& j) { j.MarkSent(id, platform::Now()); });
    // The spooler job is followed to its end; Printed and State come from that end.
    QFuture<TSpoolerJobResult> job = FThread.Spooler().Print(printer, FBytes[id]);
    const TSpoolerJobResult result = co_await job;
    if (!self)
        co_return;
    FMonitor.SetBusy(false);
    FMonitor.Report(result.State);
    if (result.Printed)
        Record("RunOnSpooler", [&](TPrintJournal& j) { j.MarkPrinted(id, platform::Now()); });
    else
        Record("RunOnSpooler", [&](TPrintJournal& j) {
            j.MarkFailed(id, PrinterStateKey(result.State), false, platform::Now());
        });
    End(id, result.Printed, result.State);
}

// A failed copy goes to FRetry only while its attempts are below kMaxAttempts and its bytes are
// still held; otherwise the bytes are freed. The timer starts only if idle, so several failures
// share one tick.
void TPrintQueue::End(qint64 id, bool printed, EPrinterState state) {
    FEnded.insert(id);
    const QString tranId = FTranIds[id];
    if (!printed && FAttempts[id] < TPrintJournal::kMaxAttempts && FBytes.count(id)) {
        FRetry.insert(id);
        if (!FRetryTimer.isActive())
            FRetryTimer.start(FRetryMs);
    } else {
        FBytes.erase(id);
    }
    PrintLog(3, QStringLiteral("PrintQueue: copy %1 of \"%2\" %3 (%4)")
                    .arg(id)
                    .arg(tranId, printed ? QStringLiteral("printed") : QStringLiteral("failed"),
                         PrinterStateKey(state)));
    Q_EMIT JobEnded(id, tranId, printed, state);
}

// Nothing to retry stops the chain. A running pump or a busy monitor just pushes the tick back by
// one interval.
QCoro::Task<> TPrintQueue::RetryTick() {
    if (FRetry.empty())
        co_return;
    if (FRunning || FMonitor.Busy()) {
        FRetryTimer.start(FRetryMs);
        co_return;
    }
    const QPointer<TPrintQueue> self(this);
    QCoro::Task<EPrinterState> ask = FMonitor.AskPrinterState();
    const EPrinterState state = co_await std::move(ask);
    if (!self)
        co_return;
    if (PrinterAcceptsJobs(state)) {
        // Only copies whose bytes are still held are queued again.
        for (const qint64 id : FRetry)
            if (FBytes.count(id))
                FWaiting.push_back(id);
        FRetry.clear();
        FRetryMs = FRetryBaseMs;
        StartPump();
        co_return;
    }
    // A port printer that does not answer at all is asked less and less often (each question costs
    // its wait); the spooler answers for its printers at once, so they are asked at the same pace.
    const bool silent = FMonitor.Choice().Port.has_value() &&
                        (state == EPrinterState::Offline || state == EPrinterState::Unknown);
    // Example with a 10000 ms base: a silent port gives 20000, 40000, 60000, then stays at 60000.
    // Any other state goes back to the base.
    FRetryMs = silent ? std::min(FRetryMs * 2, kRetryMostMs) : FRetryBaseMs;
    FRetryTimer.start(FRetryMs);
}

// No copies gives a failed outcome with Unknown, and nothing is queued or journaled.
QCoro::Task<TPrintOutcome> TPrintQueue::Print(QString tranId, int reason, std::vector<TPrintCopy> copies) {
    if (copies.empty()) {
        PrintLog(1, QStringLiteral("PrintQueue: nothing was composed for \"%1\"").arg(tranId));
        co_return TPrintOutcome{false, EPrinterState::Unknown};
    }
    std::vector<int> kinds;
    for (const TPrintCopy& copy : copies)
        kinds.push_back(copy.Copy);
    std::vector<qint64> ids;
    Record("Print", [&](TPrintJournal& j) { ids = j.Queue(tranId, kinds, reason, platform::Now()); });
    // When the journal is missing or returns a different count, every copy gets a local id
    // counting down from -1.
    if (ids.size() != copies.size()) {
        ids.clear();
        for (size_t i = 0; i < copies.size(); ++i)
            ids.push_back(FNextLocalId--);
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        FBytes[ids[i]] = copies[i].Bytes;
        FTranIds[ids[i]] = tranId;
        FAttempts[ids[i]] = 0;
        // A copy reused from an earlier request loses its old end mark.
        FEnded.erase(ids[i]);
        FWaiting.push_back(ids[i]);
    }
    // Ends of these copies, in order.
    std::map<qint64, std::pair<bool, EPrinterState>> ends;
    const QPointer<TPrintQueue> self(this);
    // Only the first end of each own id is kept, so a later retry's result does not change this
    // request's outcome.
    const auto collect =
        connect(this, &TPrintQueue::JobEnded, this,
                [&ends, ids](qint64 id, const QString&, bool printed, EPrinterState state) {
                    if (std::find(ids.begin(), ids.end(), id) != ids.end() && !ends.count(id))
                        ends[id] = {printed, state};
                });
    StartPump();
    QElapsedTimer waited;
    waited.start();
    // Each wait wakes on any JobEnded or after one second, and the whole wait is bounded by
    // kRequestLimitMs. Copies still running at the limit go on in the queue.
    while (ends.size() < ids.size() && waited.elapsed() < kRequestLimitMs) {
        QCoro::Task<bool> ended = AwaitSignal(this, &TPrintQueue::JobEnded, std::chrono::milliseconds(1000));
        co_await std::move(ended);
        if (!self)
            co_return TPrintOutcome{false, EPrinterState::Unknown};
    }
    disconnect(collect);
    // Ends are read in ascending id order. The last failure sets the reason; with no failure, the
    // last printed copy's state does. Example: {5: printed Ready, 6: failed PaperEnd} gives
    // Printed false with PaperEnd.
    TPrintOutcome outcome{!ends.empty() && ends.size() == ids.size(), EPrinterState::Ready};
    for (const auto& [id, end] : ends) {
        FEnded.erase(id);
        if (!end.first) {
            outcome.Printed = false;
            outcome.Reason = end.second;
        } else if (outcome.Printed) {
            outcome.Reason = end.second;
        }
    }
    // A timeout reports Unknown even when the copies that did end all printed.
    if (ends.size() < ids.size())
        outcome.Reason = EPrinterState::Unknown;
    co_return outcome;
}

// Runs only with a journal. It returns the number of copies put back in the queue.
QCoro::Task<int> TPrintQueue::ResumeUnfinished(std::function<QCoro::Task<bool>(int count)> ask) {
    if (!FJournal)
        co_return 0;
    std::vector<TPrintJob> jobs;
    Record("ResumeUnfinished", [&](TPrintJournal& j) { jobs = j.Unfinished(); });
    // A copy queued before now minus 30 minutes counts as old and needs the answer.
    const QDateTime oldest = platform::Now().addSecs(-60 * kOldJobMinutes);
    std::vector<TPrintJob> own;
    std::vector<TPrintJob> asked;
    for (TPrintJob& job : jobs) {
        // Copies this run already holds bytes for are skipped.
        if (FBytes.count(job.Id))
            continue; // this run's own copy
        (job.State == TPrintJob::Sent || job.QueuedAt < oldest ? asked : own).push_back(std::move(job));
    }
    int queued = 0;
    const auto enqueue = [&](const TPrintJob& job, bool reprint) {
        std::optional<QByteArray> bytes = FRecompose ? FRecompose(job, reprint) : std::nullopt;
        if (!bytes) {
            PrintLog(1, QStringLiteral("PrintQueue: copy %1 of \"%2\" cannot be composed again; dropped")
                            .arg(job.Id)
                            .arg(job.TranId));
            Record("ResumeUnfinished", [&](TPrintJournal& j) { j.MarkDropped(job.Id, platform::Now()); });
            return;
        }
        FBytes[job.Id] = *bytes;
        FTranIds[job.Id] = job.TranId;
        // Attempts are capped at kMaxAttempts minus one, so a resumed copy always runs once. With
        // that cap, a failed run reaches the limit and is not retried.
        FAttempts[job.Id] = std::min(job.Attempts, TPrintJournal::kMaxAttempts - 1);
        FWaiting.push_back(job.Id);
        ++queued;
    };
    for (const TPrintJob& job : own)
        enqueue(job, false);
    if (!asked.empty()) {
        const QPointer<TPrintQueue> self(this);
        bool yes = false;
        if (ask) {
            // Without ask, the answer stays no and all asked copies are dropped.
            QCoro::Task<bool> question = ask(static_cast<int>(asked.size()));
            yes = co_await std::move(question);
        }
        if (!self)
            co_return queued;
        for (const TPrintJob& job : asked) {
            if (yes)
                enqueue(job, job.State == TPrintJob::Sent);
            else
                Record("ResumeUnfinished", [&](TPrintJournal& j) { j.MarkDropped(job.Id, platform::Now()); });
        }
    }
    // The pump starts only when something was queued.
    if (queued > 0)
        StartPump();
    co_return queued;
}

} // namespace tav
