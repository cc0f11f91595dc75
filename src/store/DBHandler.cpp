/*
 * Keeps the owner's orders in an SQLite file whose JSON documents are stored encrypted with a
 * per-order key, and answers the lists and counters the desk shows. Construction checks the owner
 * number, derives the folder and file name, and opens the file. Outside read-only mode it creates
 * the file when missing, moves a damaged one aside for a new one, and brings an older schema up to
 * date; only then does it prepare every statement once, leaving out the write statements in
 * read-only mode. Each read takes a statement's Use() guard, binds the statement's parameters and
 * steps through the rows with ReadRows or Count. The first handler constructed becomes the global
 * DBHandler until it is destroyed.
 */
#include "store/DBHandler.h"

#include "core/AppInfo.h"
#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "store/DBStatements.h"
#include "store/KeptSpool.h"
#include "store/OrderFileRewrite.h"
#include "store/OrderSchema.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <stdexcept>

namespace tav {

// Set by the first handler constructed and cleared only by that same handler's destructor.
TDBHandler* DBHandler = nullptr;

namespace {

// Seven columns, 0 to 6, in the order ReadRows reads them; the trailing spaces keep an appended
// WHERE apart from the table name.
const char* const kListColumns =
    "SELECT TranId, MediaId, OrderStatus, OrderDateTime, JSON, StateJSON, RiderJSON FROM OrderList  ";

// Comma-separated numbers for an IN list: {1, 3, 7} gives "1, 3, 7", and an empty set gives an
// empty string.
std::string StatusList(const auto& statuses) {
    std::string text;
    for (const int status : statuses) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(status);
    }
    return text;
}

// "… WHERE OrderStatus IN (%s) %s ORDER BY OrderDateTime %s"
std::string GroupListSql(const auto& statuses, const char* range, const char* order) {
    // Status numbers are written into the SQL text, so each status set gets its own statement.
    return std::string(kListColumns) + "WHERE OrderStatus IN (" + StatusList(statuses) + ") " + range +
           " ORDER BY OrderDateTime " + order;
}

std::string CountSql(const auto& statuses, const char* range) {
    return "SELECT COUNT(TranId) as CNT FROM OrderList where OrderStatus in (" + StatusList(statuses) + ") " +
           range;
}

// An order by its number. The key's index compares without letter case, the column itself with it:
// the first condition lets SQLite find the row through the index (the key holds at most one), the
// second keeps the exact match. Without the first, every look-up and status change read the whole
// table, and a poll cycle grew slower with every order of the last 90 days.
const char* const kTranIdMatch = "TranId = :TranId COLLATE NOCASE and TranId = :TranId";

// Half-open: From is included and To is not.
const char* const kDoneRange = "and OrderDateTime >= :From and OrderDateTime < :To";

TDBHandler::TOptions OptionsFromSettings(TOrderNotifier* notifier) {
    // Without the settings object there is no owner number or key prefix, so construction cannot
    // go on.
    if (!AppInfo)
        throw std::logic_error("TDBHandler needs the settings object");
    TDBHandler::TOptions options;
    options.UserNumber = AppInfo->UserInfo().UserNumber();
    options.KeyPrefix = AppInfo->AuthKeyPrefix();
    options.Notifier = notifier;
    return options;
}

// Yesterday's and today's dates bound the done list and its counter.
void BindDoneRange(TSqliteStatement& statement) {
    // From is yesterday's date and To is tomorrow's, so the range covers all of yesterday and
    // today.
    const QDate today = platform::Now().date();
    statement.Bind(":From", OrderDateText(today.addDays(-1)));
    statement.Bind(":To", OrderDateText(today.addDays(1)));
}

} // namespace

TDBHandler::TDBHandler(TOrderNotifier* notifier) : TDBHandler(OptionsFromSettings(notifier)) {}

// The encryption key is the key prefix followed by the owner number.
TDBHandler::TDBHandler(TOptions options)
    : FEncKey(options.KeyPrefix + options.UserNumber), FMode(options.Mode), FNotifier(options.Notifier),
      FBusyWaitMs(options.BusyWaitMs), FKeptLimitDocuments(options.KeptLimitDocuments),
      FKeptLimitBytes(options.KeptLimitBytes) {
    // The number names a folder: "..", "a/b" or "" must never reach the file system.
    if (!IsValidOwnerNumber(options.UserNumber))
        throw std::invalid_argument("TDBHandler needs an owner number of letters and digits, not \"" +
                                    options.UserNumber.toStdString() + "\"");
    // The slash is ensured so the file name joins the folder whether or not the folder came with
    // one.
    QString folder = options.Folder.isEmpty() ? DatabaseFolder(options.UserNumber) : options.Folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    FDBFileName = folder + DatabaseFileName();
    // Read-only mode never creates anything: a missing file throws, and nothing is purged or
    // repaired.
    if (FMode == TOpenMode::ReadOnly) {
        if (!QFileInfo::exists(FDBFileName))
            throw TSqliteError(SQLITE_CANTOPEN, "no database at " + FDBFileName.toStdString());
        FDb = std::make_unique<TSqliteDb>(FDBFileName, TSqliteDb::TMode::ReadOnly);
    } else {
        if (!platform::MakePrivateFolder(folder))
            throw TSqliteError(SQLITE_CANTOPEN, "cannot create " + folder.toStdString());
        // A file found damaged is moved aside here, so the purge below sees the new copy beside
        // the older ones.
        OpenLogin();
        PurgeDamagedFiles(folder);
    }
    // Statements are prepared only after the schema is settled, since OpenLogin may add or rebuild
    // the columns they name.
    PrepareStatements();
    // The kept spool file is read only in Login mode.
    if (FMode == TOpenMode::Login)
        ReadKeptFile();
    if (!DBHandler)
        DBHandler = this;
}

TDBHandler::~TDBHandler() {
    if (DBHandler == this)
        DBHandler = nullptr;
}

bool TDBHandler::IsValidOwnerNumber(const QString& userNumber) {
    // One to 32 letters, digits, underscores or hyphens: "..", "a/b" and "" all fail.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z_-]{1,32}$"));
    return pattern.match(userNumber).hasMatch();
}

int TDBHandler::PurgeDamagedFiles(const QString& folder) {
    // "<file>.damaged-YYYYMMDD-HHMMSS[-n][-journal]": the day follows the mark.
    const QString mark = QStringLiteral(".damaged-");
    const int deleted =
        PurgeDatedFiles(folder, {QLatin1Char('*') + mark + QLatin1Char('*')}, [&mark](const QString& name) {
            const qsizetype at = name.indexOf(mark);
            return at < 0 ? QString() : name.mid(at + mark.size(), 8);
        });
    if (deleted > 0)
        PrintLog(0, QStringLiteral("PurgeDamagedFiles: %1 damaged copies older than 90 days deleted from %2")
                        .arg(deleted)
                        .arg(folder));
    return deleted;
}

QString TDBHandler::DatabaseFolder(const QString& userNumber) {
    return platform::DeskDataFolder() + QStringLiteral("/DB/") + userNumber + QLatin1Char('/');
}

void TDBHandler::OpenLogin() {
    // A missing file gets a new database. An existing one that raises a damage error is moved
    // aside and replaced, while any other error propagates to the caller.
    if (!QFileInfo::exists(FDBFileName)) {
        CreateNewDatabase();
        return;
    }
    try {
        OpenExistingDatabase();
    } catch (const TSqliteError& error) {
        if (!error.IsDamage())
            throw;
        KeepDamagedFile(error);
        CreateNewDatabase();
    }
}

void TDBHandler::OpenConnection() {
    // Statements belong to the connection, so they are released before it; this also empties the
    // cache of filter statements.
    FStmt.reset();
    FListStatements.clear();
    FDb.reset();
    FDb = std::make_unique<TSqliteDb>(FDBFileName, TSqliteDb::TMode::ReadWriteCreate);
    FDb->SetBusyTimeout(FBusyWaitMs);
    // Masked customer data must leave the file, not linger in freed space.
    FDb->Exec("PRAGMA secure_delete=ON");
    // Applied after the open, when the file surely exists.
    platform::MakePrivateFile(FDBFileName);
}

void TDBHandler::CreateNewDatabase() {
    OpenConnection();
    // Inside one transaction, a failure leaves no part of the schema committed.
    FDb->Exec("BEGIN;\n" + OrderSchema::CreateScript() + "COMMIT;");
}

void TDBHandler::OpenExistingDatabase() {
    OpenConnection();
    // SQLite applies a new page size only to a file without content or at the next VACUUM, which
    // the table-less case below runs.
    FDb->Exec("PRAGMA page_size=16384");
    OrderSchema::TInspection inspection = OrderSchema::Inspect(*FDb);
    if (inspection.State == OrderSchema::TState::Missing) {
        // A file left empty by an interrupted first start: give it the table instead of failing every login.
        FDb->Exec("VACUUM");
        PrintLog(0, QStringLiteral("OpenExistingDatabase: no table in ") + FDBFileName +
                        QStringLiteral(", created"));
        FDb->Exec("BEGIN;\n" + OrderSchema::CreateScript() + "COMMIT;");
        return;
    }
    // The date index is settled before RewriteOrderFile, which gets the date 90 days back.
    if (OrderSchema::EnsureDateIndex(*FDb))
        PrintLog(0, QStringLiteral("OpenExistingDatabase: date index of ") + FDBFileName +
                        QStringLiteral(" made usable for date selections"));
    RewriteOrderFile(*FDb, FDBFileName, OrderDateText(platform::Now().date().addDays(-90)));
    // An outdated table is rebuilt from its present columns; otherwise only columns added later
    // are appended.
    if (inspection.State == OrderSchema::TState::Outdated) {
        PrintLog(0, QStringLiteral("OpenExistingDatabase: rebuilding table OrderList of ") + FDBFileName);
        OrderSchema::Rebuild(*FDb, inspection.Columns);
    } else {
        OrderSchema::AddLaterColumns(*FDb, inspection.Columns);
    }
    // Run after the table has its final form, whether it was rebuilt or extended.
    FDb->Exec(OrderSchema::StatusIndexScript());
}

void TDBHandler::KeepDamagedFile(const TSqliteError& error) {
    // The connection is closed before the rename so the file is no longer held open.
    FDb.reset();
    const QString stamp = platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = FDBFileName + QStringLiteral(".damaged-") + stamp;
    // Names carry the time to the second; a second damage in the same second gets "-2", then "-3",
    // and so on.
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = FDBFileName + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    // If the file cannot be moved, the original SQLite code is rethrown instead of building a new
    // database over it.
    if (!QFile::rename(FDBFileName, kept))
        throw TSqliteError(error.Code(),
                           std::string(error.what()) + "; the damaged file could not be moved aside");
    // A journal left beside it belongs to the damaged file, not to the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = FDBFileName + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, kept + QLatin1String(suffix));
    }
    platform::MakePrivateFile(kept);
    FDamagedFileKept = kept;
    PrintLog(0, QStringLiteral("OpenExistingDatabase: damaged database kept as ") + kept +
                    QStringLiteral(" (") + QString::fromStdString(error.what()) +
                    QStringLiteral("), a new one is created"));
}

void TDBHandler::PrepareStatements() {
    // Room for a whole done list: with SQLite's small default cache every list read goes back to the
    // file page by page (a read of ~1,800 done orders took 16 ms with 2 MB and 4.4 ms with 6 MB).
    // No more than that, though: the cache keeps every page it has read up to its size, so a larger
    // one grows with the file all day.
    FDb->Exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB) + "; PRAGMA temp_store=MEMORY;");
    // Looked up after the schema is final; ListSql selects NULL in its place when the column is
    // missing.
    FHasAcceptTime =
        OrderSchema::Inspect(*FDb).Columns.contains(OrderSchema::kAcceptTimeColumn, Qt::CaseInsensitive);
    FStmt = std::make_unique<TStatements>();
    TStatements& s = *FStmt;
    // New orders come newest first; processing orders come oldest first in SQLite's default
    // ascending order.
    s.OrderList = FDb->Prepare(GroupListSql(kNewStatuses, "", "DESC"));
    s.ProcessingList = FDb->Prepare(GroupListSql(kProcessingStatuses, "", ""));
    s.DoneList = FDb->Prepare(DoneListSql());
    const std::string byTranId = std::string(" WHERE ") + kTranIdMatch;
    s.Item = FDb->Prepare("SELECT TranId, OrderStatus, JSON, StateJSON, RiderJSON FROM OrderList" + byTranId);
    s.CountNew = FDb->Prepare(CountSql(kNewStatuses, ""));
    s.CountProcess = FDb->Prepare(CountSql(kProcessingStatuses, ""));
    s.CountDone = FDb->Prepare(CountSql(kDoneStatuses, kDoneRange));
    s.ToBeDone = FDb->Prepare("SELECT COUNT(TranId) as CNT FROM OrderList where OrderStatus in (" +
                              StatusList(kProcessingStatuses) + ") AND OrderDateTime < :OrderDateTime");
    s.Imminent =
        FDb->Prepare("SELECT COUNT(TranId) as CNT FROM OrderList where OrderStatus = :OrderStatus AND "
                     "OrderDateTime < :OrderDateTime");
    // In read-only mode the write statements stay unprepared.
    if (FMode == TOpenMode::ReadOnly)
        return;
    s.Insert = FDb->Prepare(
        "INSERT INTO OrderList  (TranId, MediaId, OrderDateTime, OrderStatus, OrderDetail, JSON, "
        "RiderJSON)  VALUES  (:TranId, :MediaId, :OrderDateTime, :OrderStatus, :OrderDetail, "
        ":JSON, :RiderJSON)");
    // State and rider updates also require the media id to match, so a row with the same number
    // from another media is left alone.
    s.UpdateState = FDb->Prepare("UPDATE OrderList SET OrderStatus = :OrderStatus, StateJSON= :StateJSON" +
                                 byTranId + " and MediaId = :MediaId");
    s.UpdateRider = FDb->Prepare("UPDATE OrderList SET OrderStatus = :OrderStatus, RiderJSON= :RiderJSON" +
                                 byTranId + " and MediaId = :MediaId");
    // A row already in the target status is not touched, so its StateJSON is kept.
    s.MoveStatus = FDb->Prepare("UPDATE OrderList SET OrderStatus = :OrderStatus, StateJSON= :StateJSON" +
                                byTranId + " and OrderStatus <> :OrderStatus");
    s.ChangeStatus = FDb->Prepare("UPDATE OrderList SET OrderStatus = :OrderStatus" + byTranId);
    s.AcceptTime = FDb->Prepare("UPDATE OrderList SET AcceptTime = :AcceptTime" + byTranId);
    s.HideRead = FDb->Prepare("SELECT JSON, RiderJSON FROM OrderList" + byTranId);
    s.HideWrite = FDb->Prepare("UPDATE OrderList SET JSON= :JSON, RiderJSON= :RiderJSON" + byTranId);
}

namespace {
// JSON, StateJSON and RiderJSON from three columns in a row, starting at `first`.
void ReadDocumentColumns(const TSqliteStatement& statement, int first, TOrderRow& row) {
    row.JSON = statement.Bytes(first);
    row.StateJSON = statement.Bytes(first + 1);
    row.RiderJSON = statement.Bytes(first + 2);
}
} // namespace

TOrderRows TDBHandler::ReadRows(TSqliteStatement& statement) {
    TOrderRows rows;
    // Columns 0 to 6 follow kListColumns; an eighth column exists only in ListSql statements,
    // which carry the accept time or NULL.
    while (statement.Step()) {
        TOrderRow& row = rows.emplace_back();
        row.TranId = statement.Text(0);
        row.MediaId = statement.Text(1);
        row.OrderStatus = statement.Int(2);
        row.OrderDateTime = statement.Text(3);
        ReadDocumentColumns(statement, 4, row);
        if (statement.ColumnCount() > 7)
            row.AcceptTime = statement.Text(7);
    }
    return rows;
}

TOrderRows TDBHandler::GetOrderList() {
    // The guard from Use() is kept for the whole read.
    auto use = FStmt->OrderList->Use();
    return ReadRows(*FStmt->OrderList);
}

TOrderRows TDBHandler::GetProcessingList() {
    auto use = FStmt->ProcessingList->Use();
    return ReadRows(*FStmt->ProcessingList);
}

// Done orders are those of yesterday and today, ordered by time.
std::string TDBHandler::DoneListSql() {
    // Read in the order of the date index: the status index would hand the rows over status by status,
    // and sorting them afterwards carried every whole order document through SQLite's sorter (about
    // 5 MB for two busy days, which stayed with the process). The "+" keeps the planner off the
    // status index.
    return std::string(kListColumns) + "WHERE +OrderStatus IN (" + StatusList(kDoneStatuses) + ") " +
           kDoneRange + " ORDER BY OrderDateTime";
}

TOrderRows TDBHandler::GetDoneList() {
    auto use = FStmt->DoneList->Use();
    BindDoneRange(*FStmt->DoneList);
    return ReadRows(*FStmt->DoneList);
}

std::string ListSql(const TListFilter& filter, bool withAcceptTime) {
    std::string where;
    auto add = [&where](const std::string& condition) {
        where += (where.empty() ? "WHERE " : " AND ") + condition;
    };
    // Unknown statuses throw before any SQL is built. A filter with statuses and From gives "WHERE
    // OrderStatus IN (…) AND OrderDateTime >= :From".
    if (!filter.Statuses.empty()) {
        for (const int status : filter.Statuses)
            if (!IsKnownOrderStatus(status))
                throw std::invalid_argument("GetList: unknown status " + std::to_string(status));
        add("OrderStatus IN (" + StatusList(filter.Statuses) + ")");
    }
    if (!filter.From.isEmpty())
        add("OrderDateTime >= :From");
    if (!filter.To.isEmpty())
        add("OrderDateTime < :To");
    // The accept time rides along as an eighth column; a file an older desk wrote and this handler
    // only reads may lack it.
    std::string sql(kListColumns);
    // The extra column goes just before " FROM " in the column list, which makes it the eighth
    // column.
    sql.insert(sql.find(" FROM "), withAcceptTime ? ", AcceptTime" : ", NULL");
    return sql + where + " ORDER BY OrderDateTime";
}

// Statements are cached by their exact SQL text, so each filter shape is prepared once per
// connection.
TSqliteStatement& TDBHandler::ListStatement(const TListFilter& filter) {
    const std::string sql = ListSql(filter, FHasAcceptTime);
    auto& slot = FListStatements[sql];
    if (!slot)
        slot = FDb->Prepare(sql);
    return *slot;
}

TOrderRows TDBHandler::GetList(const TListFilter& AFilter) {
    // Bounds are checked before anything is prepared; only bounds that are set are bound, since
    // unset ones have no parameter in the SQL.
    for (const QString* bound : {&AFilter.From, &AFilter.To})
        if (!bound->isEmpty() && !IsOrderTimeBound(*bound))
            throw std::invalid_argument("GetList: not a date or date-time: " + bound->toStdString());
    TSqliteStatement& statement = ListStatement(AFilter);
    auto use = statement.Use();
    if (!AFilter.From.isEmpty())
        statement.Bind(":From", AFilter.From);
    if (!AFilter.To.isEmpty())
        statement.Bind(":To", AFilter.To);
    return ReadRows(statement);
}

// Returns the row with the exact number. MediaId, OrderDateTime and AcceptTime are not read and
// keep their default values.
std::optional<TOrderRow> TDBHandler::GetItem(const QString& ATranId) {
    TSqliteStatement& s = *FStmt->Item;
    auto use = s.Use();
    s.Bind(":TranId", ATranId);
    if (!s.Step())
        return std::nullopt;
    TOrderRow row;
    row.TranId = s.Text(0);
    row.OrderStatus = s.Int(1);
    ReadDocumentColumns(s, 2, row);
    return row;
}

int TDBHandler::Count(TSqliteStatement& statement) {
    // The step's result is not checked because COUNT always yields one row.
    statement.Step();
    return statement.Int(0);
}

// Each count runs in its own scope so its guard ends before the next one starts. Always returns
// true, and it records the processing count.
bool TDBHandler::GetItemsCount(int& ANew, int& AProcess, int& ADone) {
    {
        auto use = FStmt->CountNew->Use();
        ANew = Count(*FStmt->CountNew);
    }
    {
        auto use = FStmt->CountProcess->Use();
        AProcess = Count(*FStmt->CountProcess);
    }
    {
        auto use = FStmt->CountDone->Use();
        BindDoneRange(*FStmt->CountDone);
        ADone = Count(*FStmt->CountDone);
    }
    FLastProcessingCount = AProcess;
    return true;
}

int TDBHandler::GetToBeDoneItemCount() {
    auto use = FStmt->ToBeDone->Use();
    // Counts processing orders dated more than 180 minutes, three hours, before now.
    FStmt->ToBeDone->Bind(":OrderDateTime", OrderTimeText(platform::Now().addSecs(-180 * 60)));
    return Count(*FStmt->ToBeDone);
}

int TDBHandler::GetImminentCancelationCount() {
    // The cutoff is now minus the warning minutes and the server time gap: with 10 minutes and a
    // 30-second gap, new orders older than 630 seconds are counted. Without settings both are 0,
    // so the cutoff is now.
    const int warnMinutes = AppInfo ? AppInfo->AutoCancelWarn() : 0;
    const qint64 gapSeconds = AppInfo ? AppInfo->ServerTimeGap() : 0;
    auto use = FStmt->Imminent->Use();
    FStmt->Imminent->Bind(":OrderStatus", static_cast<int>(osNew));
    FStmt->Imminent->Bind(":OrderDateTime",
                          OrderTimeText(platform::Now().addSecs(-qint64{warnMinutes} * 60 - gapSeconds)));
    return Count(*FStmt->Imminent);
}

nlohmann::ordered_json TDBHandler::ReadDocument(const QString& ATranId, const QByteArray& ACipherText) const {
    // An empty cell reads as an empty object, the same form WriteDocument stores it in.
    if (ACipherText.isEmpty())
        return nlohmann::ordered_json::object();
    nlohmann::ordered_json document =
        ParseJson(DecryptString(QString::fromLatin1(ACipherText), OrderKey(ATranId)));
    // A document that cannot be read, or is not an object, is logged and read as empty instead of
    // failing the caller.
    if (document.is_discarded() || !document.is_object()) {
        PrintLog(0, QStringLiteral("ReadDocument: unreadable document of ") + LogQuote(ATranId));
        return nlohmann::ordered_json::object();
    }
    return document;
}

QString TDBHandler::WriteDocument(const QString& ATranId, const nlohmann::ordered_json& ADocument) const {
    // Null or empty documents are stored as an empty string, which ReadDocument turns back into an
    // empty object.
    if (ADocument.is_null() || (ADocument.is_object() && ADocument.empty()))
        return {};
    // Invalid UTF-8 is replaced instead of throwing, so a write never fails on text.
    const std::string text = ADocument.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return EncryptString(QString::fromStdString(text), OrderKey(ATranId));
}

void TDBHandler::RaiseNote(TMessageType type, const QString& tranId, const QString& message) {
    // Without a notifier the note is dropped.
    if (FNotifier)
        FNotifier->ShowStateChange(type, tranId, message);
}

} // namespace tav
