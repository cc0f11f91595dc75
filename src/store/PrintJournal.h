#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tav {

class TSqliteDb;
class TSqliteStatement;

// The journal's own file beside the owner's order database ("PrintJournal.db" in the same folder),
// in write-ahead mode: a state change is one append that survives the desk being killed at once,
// without the several flushes to disk per change that would make every copy wait.
inline QString PrintJournalFileName() {
    return QStringLiteral("PrintJournal.db");
}
std::unique_ptr<TSqliteDb> OpenPrintJournalFile(const QString& path);

// One printed copy as the journal keeps it. No order text: the order itself is in the store.
struct TPrintJob {
    enum TState { Queued = 0, Sent = 1, Printed = 2, Failed = 3, Dropped = 4 };
    enum TCopy { Customer = 0, Store = 1, Whole = 2 };
    enum TReason { CardPrint = 0, TestPrint = 1, Reprint = 2, Automatic = 3, Report = 4 };
    qint64 Id = 0;
    QString TranId; // empty for a report or a test print
    int Copy = Customer;
    int Reason = CardPrint;
    int State = Queued;
    int Attempts = 0;
    QString FailReason; // the printer's state key when it failed
    QDateTime QueuedAt;
    QDateTime ChangedAt;
};

// The print journal: a table `PrintJournal` in the owner's database, one row per copy of each
// print request, queued -> sent -> printed, or failed with the printer's reason. Each change is one
// statement committed on its own, so a row always says what may have reached the paper: "sent"
// is written before the first byte goes to the printer.
class TPrintJournal {
public:
    explicit TPrintJournal(TSqliteDb& db);
    ~TPrintJournal();
    TPrintJournal(const TPrintJournal&) = delete;
    TPrintJournal& operator=(const TPrintJournal&) = delete;

    // Adds the copies of one request in one transaction; their ids in order.
    std::vector<qint64> Queue(const QString& tranId, const std::vector<int>& copies, int reason,
                              const QDateTime& at);
    // Sent: one more attempt, written before the printer gets the bytes.
    void MarkSent(qint64 id, const QDateTime& at);
    void MarkPrinted(qint64 id, const QDateTime& at);
    // One copy printed and the next one sent, in one transaction: written before the next copy's
    // first byte goes out (a kill before it leaves the printed copy "sent": asked about, never
    // printed again by itself).
    void MarkPrintedThenSent(qint64 printed, qint64 sent, const QDateTime& at);
    // Failed before or after the bytes; `countAttempt` when nothing was sent (the try still counts).
    void MarkFailed(qint64 id, const QString& reason, bool countAttempt, const QDateTime& at);
    // The owner chose not to print it.
    void MarkDropped(qint64 id, const QDateTime& at);

    // Jobs that may still reach the paper: queued, sent, or failed with their one retry left.
    std::vector<TPrintJob> Unfinished();
    // Attempts after which a failed copy is not tried again by itself.
    static constexpr int kMaxAttempts = 2;
    std::optional<TPrintJob> Job(qint64 id);
    // The last state of each copy of an order (newest row per copy).
    std::vector<TPrintJob> LastOfOrder(const QString& tranId);

private:
    void SetState(qint64 id, int state, const QString& reason, int addAttempts, const QDateTime& at);
    // Runs `change` inside one transaction.
    template <typename F>
    void InTransaction(F&& change);
    std::vector<TPrintJob> Read(TSqliteStatement& statement);

    TSqliteDb& FDb;
    std::unique_ptr<TSqliteStatement> FBegin;
    std::unique_ptr<TSqliteStatement> FCommit;
    std::unique_ptr<TSqliteStatement> FRollback;
    std::unique_ptr<TSqliteStatement> FInsert;
    std::unique_ptr<TSqliteStatement> FUpdate;
    std::unique_ptr<TSqliteStatement> FUnfinished;
    std::unique_ptr<TSqliteStatement> FById;
    std::unique_ptr<TSqliteStatement> FOfOrder;
};

} // namespace tav
