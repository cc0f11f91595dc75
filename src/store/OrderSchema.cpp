/*
 * Keeps the OrderList table in its current layout. One column text serves both CreateScript and
 * Rebuild's temporary copy. Inspect reads the stored columns to tell a current, outdated or
 * missing table. Rebuild moves every row through a temporary table into a new one in one
 * transaction, and EnsureDateIndex replaces a date index that plain comparisons cannot use.
 */
#include "store/OrderSchema.h"

#include "store/Sqlite.h"

namespace tav::OrderSchema {

namespace {

// Shared by the new table and Rebuild's temporary copy, so the copy holds exactly the eight names
// of ColumnNames.
const char* const kColumnDefinitions = "  [TranId] VARCHAR2(12) NOT NULL,\n"
                                       "  [MediaId] NVARCHAR2(12) NOT NULL,\n"
                                       "  [OrderDateTime] DATETIME(20) NOT NULL,\n"
                                       "  [OrderStatus] INTEGER(3) NOT NULL DEFAULT 0,\n"
                                       "  [OrderDetail] VARCHAR2(50),\n"
                                       "  [JSON] VARCHAR2(4096) NOT NULL,\n"
                                       "  [StateJSON] VARCHAR2(1024),\n"
                                       "  [RiderJSON] VARCHAR2(1024)";

// Columns added after the eight, in the order they came.
const char* const kLaterColumnDefinitions = "  [AcceptTime] VARCHAR2(20)";

const QString kTranIdType = QStringLiteral("VARCHAR2(12)");

// Declared without COLLATE so the index takes the column's own collation, which EnsureDateIndex
// checks to be BINARY.
const char* const kDateIndex = "CREATE INDEX [OrderDate] ON [OrderList] ([OrderDateTime] ASC);\n";

// Runs `script` (which begins a transaction) and rolls back what it left open when it fails.
void ExecInTransaction(TSqliteDb& db, const std::string& script) {
    try {
        db.Exec(script);
    } catch (const TSqliteError&) {
        db.RollBackOpenTransaction();
        throw;
    }
}

std::string ColumnList() {
    return ColumnNames().join(QStringLiteral(", ")).toStdString();
}

} // namespace

const QStringList& ColumnNames() {
    static const QStringList names{QStringLiteral("TranId"),        QStringLiteral("MediaId"),
                                   QStringLiteral("OrderDateTime"), QStringLiteral("OrderStatus"),
                                   QStringLiteral("OrderDetail"),   QStringLiteral("JSON"),
                                   QStringLiteral("StateJSON"),     QStringLiteral("RiderJSON")};
    return names;
}

std::string CreateScript() {
    // TranId is unique regardless of case, and through ON CONFLICT REPLACE, storing an existing
    // TranId replaces its row instead of failing.
    return std::string("CREATE TABLE [OrderList] (\n") + kColumnDefinitions + ",\n" +
           kLaterColumnDefinitions +
           ",\n  CONSTRAINT [sqlite_autoindex_OrderList_1] PRIMARY KEY ([TranId] COLLATE NOCASE ASC) ON "
           "CONFLICT REPLACE\n);\n" +
           kDateIndex + StatusIndexScript();
}

std::string StatusIndexScript() {
    return "CREATE INDEX IF NOT EXISTS [OrderStatusDate] ON [OrderList] ([OrderStatus], [OrderDateTime]);\n";
}

void AddLaterColumns(TSqliteDb& db, const QStringList& columns) {
    if (!columns.contains(kAcceptTimeColumn, Qt::CaseInsensitive))
        db.Exec(std::string("ALTER TABLE [OrderList] ADD COLUMN") + kLaterColumnDefinitions + ";");
}

TInspection Inspect(TSqliteDb& db) {
    TInspection result;
    auto info = db.Prepare("PRAGMA table_info('OrderList');");
    // Columns are read in stored order and the first decisive one wins. A TranId of another type
    // gives Outdated even if RiderJSON follows, while reaching RiderJSON first gives Current. Any
    // other table counts as Outdated, and no columns at all leave Missing.
    bool decided = false;
    while (info->Step()) {
        const QString name = info->Text(1);
        result.Columns << name;
        if (decided)
            continue;
        if (name == QLatin1String("TranId") && info->Text(2) != kTranIdType) {
            result.State = TState::Outdated;
            decided = true;
        } else if (name == QLatin1String("RiderJSON")) {
            result.State = TState::Current;
            decided = true;
        }
    }
    if (!decided && !result.Columns.isEmpty())
        result.State = TState::Outdated;
    return result;
}

void Rebuild(TSqliteDb& db, const QStringList& oldColumns) {
    QStringList sources;
    for (const QString& column : ColumnNames()) {
        const bool stored = oldColumns.contains(column, Qt::CaseInsensitive);
        // A column the old table lacks is filled with '' rather than NULL, which the copy's NOT
        // NULL columns would reject. AcceptTime is not among the eight, so rebuilt rows come back
        // without it.
        sources << (stored ? column : QStringLiteral("''"));
    }
    const std::string columns = ColumnList();
    const std::string script = std::string("BEGIN TRANSACTION;\n") +
                               "CREATE TEMPORARY TABLE [OrderList_Bak] (\n" + kColumnDefinitions + "\n);\n" +
                               "INSERT INTO OrderList_Bak (" + columns + ") SELECT " +
                               sources.join(QStringLiteral(", ")).toStdString() + " FROM OrderList;\n" +
                               "DROP TABLE OrderList;\n" + CreateScript() + "INSERT INTO OrderList (" +
                               columns + ") SELECT " + columns + " FROM OrderList_Bak;\n" +
                               "DROP TABLE OrderList_Bak;\n"
                               "COMMIT;\n";
    ExecInTransaction(db, script);
}

bool EnsureDateIndex(TSqliteDb& db) {
    // The key column of the index (cid 0 and up) with its collation; nothing when there is no index.
    auto info = db.Prepare("PRAGMA index_xinfo('OrderDate');");
    bool usable = false;
    while (info->Step())
        if (info->Int(1) >= 0 && info->Text(2) == QLatin1String("OrderDateTime"))
            usable = info->Text(4).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
    info.reset();
    if (usable)
        return false;
    // Reached both for a non-BINARY index and for no index at all, so a file without OrderDate
    // gains one and the result is true.
    ExecInTransaction(db, std::string("BEGIN TRANSACTION;\nDROP INDEX IF EXISTS [OrderDate];\n") +
                              kDateIndex + "COMMIT;\n");
    return true;
}

} // namespace tav::OrderSchema
