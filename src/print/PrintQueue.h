#pragma once

#include "print/PrinterMonitor.h"
#include "store/PrintJournal.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tav {

// How a copy for a spooler printer begins: it is a PDF document.
inline constexpr const char* kPdfMagic = "%PDF-";

// One copy of a print request, composed as the port printer's bytes or, for a spooler printer,
// as a PDF document.
struct TPrintCopy {
    int Copy = TPrintJob::Customer;
    QByteArray Bytes;
};

// How a request ended: printed, or the printer's reason why not.
struct TPrintOutcome {
    bool Printed = false;
    EPrinterState Reason = EPrinterState::Unknown;
};

// Every job on a port or spooler printer goes through here: its copies are written into the
// journal, sent one after the other on the printer thread with a status question before and after
// (the answer after a copy stands for the next copy's first, on the port kept open; on a spooler
// printer: submitted and followed to the job's end), and marked printed or failed. A failed
// copy is tried once more when the printer says it is ready again (asked every 10 s while copies wait, less
// often while it does not answer). A copy whose last state is "sent" (the desk ended between write and
// confirmation) and copies older than 30 minutes are never printed without the owner's answer.
class TPrintQueue : public QObject {
    Q_OBJECT
public:
    TPrintQueue(TPrinterMonitor& monitor, TPrinterThread& thread, QObject* parent = nullptr);
    ~TPrintQueue() override;

    static constexpr int kRetryMs = 10000;
    static constexpr int kRetryMostMs = 60000;
    static constexpr int kOldJobMinutes = 30;
    // Longest wait for a request's copies: a job asks, writes and asks again on a slow port.
    static constexpr int kRequestLimitMs = 120000;

    // The owner's journal (null between logins: jobs are then kept only in memory).
    void SetJournal(TPrintJournal* journal);
    TPrintJournal* Journal() const { return FJournal; }
    // Builds a copy's bytes again from the store, for copies queued before the desk started;
    // `reprint` marks it "[재출력]".
    using TRecompose = std::function<std::optional<QByteArray>(const TPrintJob& job, bool reprint)>;
    void SetRecompose(TRecompose recompose) { FRecompose = std::move(recompose); }
    void SetRetryInterval(int ms) { FRetryBaseMs = FRetryMs = ms; }

    // Queues the copies and awaits their end.
    QCoro::Task<TPrintOutcome> Print(QString tranId, int reason, std::vector<TPrintCopy> copies);
    // After a login: copies left by an earlier run. Young queued or failed ones are printed again
    // by themselves; "sent" ones and ones older than 30 minutes only when `ask` (given their
    // count) says so, else they are dropped. The number of copies queued again.
    QCoro::Task<int> ResumeUnfinished(std::function<QCoro::Task<bool>(int count)> ask);
    // Copies waiting for their one retry.
    int WaitingRetries() const { return static_cast<int>(FRetry.size()); }
    bool Running() const { return FRunning; }

Q_SIGNALS:
    // A copy ended; `printed` false with the printer's state when it failed.
    void JobEnded(qint64 id, QString tranId, bool printed, tav::EPrinterState state);

private:
    QCoro::Task<> Pump();
    QCoro::Task<> RunOne(qint64 id);
    QCoro::Task<> RunOnSpooler(qint64 id, QString printer);
    QCoro::Task<> RetryTick();
    void End(qint64 id, bool printed, EPrinterState state);
    // Records and ends a printed copy whose state waits for the next copy's "sent"; with
    // `thenSent`, that copy's "sent" goes into the same transaction. False when none waited.
    bool RecordPrinted(std::optional<qint64> thenSent = std::nullopt);
    void StartPump();
    template <typename F>
    void Record(const char* what, F&& change);

    TPrinterMonitor& FMonitor;
    TPrinterThread& FThread;
    TPrintJournal* FJournal = nullptr;
    TRecompose FRecompose;
    std::deque<qint64> FWaiting;
    std::map<qint64, QByteArray> FBytes;
    std::map<qint64, QString> FTranIds;
    std::map<qint64, int> FAttempts;
    std::set<qint64> FRetry;
    std::set<qint64> FEnded;
    qint64 FNextLocalId = -1;
    bool FRunning = false;
    // A copy printed while another waited to go next: its "printed" is written in one transaction
    // with the next copy's "sent" (a kill in between leaves it "sent": asked about, not reprinted).
    std::optional<std::pair<qint64, EPrinterState>> FPrintedUnrecorded;
    int FRetryBaseMs = kRetryMs;
    int FRetryMs = kRetryMs;
    QTimer FRetryTimer;
};

} // namespace tav
