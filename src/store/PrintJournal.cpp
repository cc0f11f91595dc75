#include "store/PrintJournal.h"

#include "store/Sqlite.h"

namespace tav {

namespace {
constexpr const char* kColumns = "Id, TranId, Copy, Reason, State, Attempts, FailReason, QueuedAt, ChangedAt";

QString TimeText(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}
QDateTime TimeOf(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime();
}
} // namespace

std::unique_ptr<TSqliteDb> OpenPrintJournalFile(const QString& path) {
    auto db = std::make_unique<TSqliteDb>(path, TSqliteDb::TMode::ReadWriteCreate);
    db->SetBusyTimeout(2000);
    // Committed rows reach the file before the call returns (a killed process loses none); only a
    // power cut can lose the newest ones, never the file. The desk is the file's only user (one
    // desk runs at a time): held exclusively from the first statement on, a state change needs no
    // file locks of its own and no shared-memory index beside the log.
    db->Exec("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    return db;
}

TPrintJournal::TPrintJournal(TSqliteDb& db) : FDb(db) {
    FDb.Exec("CREATE TABLE IF NOT EXISTS PrintJournal ("
             "Id INTEGER PRIMARY KEY AUTOINCREMENT, TranId TEXT NOT NULL DEFAULT '', "
             "Copy INTEGER NOT NULL, Reason INTEGER NOT NULL, State INTEGER NOT NULL, "
             "Attempts INTEGER NOT NULL DEFAULT 0, FailReason TEXT NOT NULL DEFAULT '', "
             "QueuedAt TEXT NOT NULL, ChangedAt TEXT NOT NULL);"
             // Unfinished jobs (queued, sent, failed) are a few among thousands: a partial index finds
             // them at once. Its condition is evaluated by every insert and state change: written as
             // comparisons, not as an IN list, which SQLite evaluates through a temporary b-tree
             // made and freed each time (a heap grown and trimmed per state change, costing
             // milliseconds while the printer thread runs). The lookup repeats the same condition
             // and names the index (without statistics the planner would read the whole table in
             // its order instead); the index of the IN list, made by earlier versions, goes.
             "DROP INDEX IF EXISTS PrintJournalOpen;"
             "CREATE INDEX IF NOT EXISTS PrintJournalUnfinished ON PrintJournal (State) "
             "WHERE State < 2 OR State = 3;"
             "CREATE INDEX IF NOT EXISTS PrintJournalOrder ON PrintJournal (TranId);");
    FBegin = FDb.Prepare("BEGIN IMMEDIATE");
    FCommit = FDb.Prepare("COMMIT");
    FRollback = FDb.Prepare("ROLLBACK");
    FInsert =
        FDb.Prepare("INSERT INTO PrintJournal (TranId, Copy, Reason, State, Attempts, QueuedAt, ChangedAt) "
                    "VALUES (:TranId, :Copy, :Reason, 0, 0, :At, :At)");
    FUpdate = FDb.Prepare("UPDATE PrintJournal SET State = :State, FailReason = :FailReason, "
                          "Attempts = Attempts + :Add, ChangedAt = :At WHERE Id = :Id");
    FUnfinished = FDb.Prepare(std::string("SELECT ") + kColumns +
                              " FROM PrintJournal INDEXED BY PrintJournalUnfinished"
                              " WHERE (State < 2 OR State = 3) AND (State <> 3 OR Attempts < 2) ORDER BY Id");
    FById = FDb.Prepare(std::string("SELECT ") + kColumns + " FROM PrintJournal WHERE Id = :Id");
    FOfOrder = FDb.Prepare(std::string("SELECT ") + kColumns +
                           " FROM PrintJournal WHERE Id IN (SELECT MAX(Id) FROM PrintJournal "
                           "WHERE TranId = :TranId GROUP BY Copy) ORDER BY Copy");
}

TPrintJournal::~TPrintJournal() = default;

template <typename F>
void TPrintJournal::InTransaction(F&& change) {
    {
        auto use = FBegin->Use();
        FBegin->Execute();
    }
    try {
        change();
        auto use = FCommit->Use();
        FCommit->Execute();
    } catch (...) {
        auto use = FRollback->Use();
        FRollback->Execute();
        throw;
    }
}

std::vector<qint64> TPrintJournal::Queue(const QString& tranId, const std::vector<int>& copies, int reason,
                                         const QDateTime& at) {
    std::vector<qint64> ids;
    InTransaction([&] {
        for (const int copy : copies) {
            auto use = FInsert->Use();
            FInsert->Bind(":TranId", tranId);
            FInsert->Bind(":Copy", copy);
            FInsert->Bind(":Reason", reason);
            FInsert->Bind(":At", TimeText(at));
            FInsert->Execute();
            ids.push_back(FDb.LastInsertRowId());
        }
    });
    return ids;
}

void TPrintJournal::SetState(qint64 id, int state, const QString& reason, int addAttempts,
                             const QDateTime& at) {
    auto use = FUpdate->Use();
    FUpdate->Bind(":State", state);
    FUpdate->Bind(":FailReason", reason);
    FUpdate->Bind(":Add", addAttempts);
    FUpdate->Bind(":At", TimeText(at));
    FUpdate->Bind(":Id", QString::number(id));
    FUpdate->Execute();
}

void TPrintJournal::MarkSent(qint64 id, const QDateTime& at) {
    SetState(id, TPrintJob::Sent, {}, 1, at);
}
void TPrintJournal::MarkPrinted(qint64 id, const QDateTime& at) {
    SetState(id, TPrintJob::Printed, {}, 0, at);
}
void TPrintJournal::MarkPrintedThenSent(qint64 printed, qint64 sent, const QDateTime& at) {
    InTransaction([&] {
        SetState(printed, TPrintJob::Printed, {}, 0, at);
        SetState(sent, TPrintJob::Sent, {}, 1, at);
    });
}

void TPrintJournal::MarkFailed(qint64 id, const QString& reason, bool countAttempt, const QDateTime& at) {
    SetState(id, TPrintJob::Failed, reason, countAttempt ? 1 : 0, at);
}
void TPrintJournal::MarkDropped(qint64 id, const QDateTime& at) {
    SetState(id, TPrintJob::Dropped, {}, 0, at);
}

std::vector<TPrintJob> TPrintJournal::Read(TSqliteStatement& s) {
    std::vector<TPrintJob> jobs;
    while (s.Step()) {
        TPrintJob job;
        job.Id = s.Text(0).toLongLong();
        job.TranId = s.Text(1);
        job.Copy = s.Int(2);
        job.Reason = s.Int(3);
        job.State = s.Int(4);
        job.Attempts = s.Int(5);
        job.FailReason = s.Text(6);
        job.QueuedAt = TimeOf(s.Text(7));
        job.ChangedAt = TimeOf(s.Text(8));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::vector<TPrintJob> TPrintJournal::Unfinished() {
    auto use = FUnfinished->Use();
    return Read(*FUnfinished);
}

std::optional<TPrintJob> TPrintJournal::Job(qint64 id) {
    auto use = FById->Use();
    FById->Bind(":Id", QString::number(id));
    std::vector<TPrintJob> jobs = Read(*FById);
    if (jobs.empty())
        return std::nullopt;
    return jobs.front();
}

std::vector<TPrintJob> TPrintJournal::LastOfOrder(const QString& tranId) {
    auto use = FOfOrder->Use();
    FOfOrder->Bind(":TranId", tranId);
    return Read(*FOfOrder);
}

} // namespace tav
