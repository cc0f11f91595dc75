#pragma once

#include <QStringList>
#include <string>

namespace tav {

class TSqliteDb;

// The table `OrderList`, its index, and the one-transaction rebuild of an older layout.
namespace OrderSchema {

// The eight columns in their stored order; the rebuild copies them by name in this order.
const QStringList& ColumnNames();
// When the owner accepted the order (local time, "YYYY-MM-DD HH:NN:SS"): the state record that held
// it is replaced once the order ends. A column added after the eight, so that a file of an older
// desk only gains it and stays readable by that desk.
inline const QString kAcceptTimeColumn = QStringLiteral("AcceptTime");
// Adds the columns that came after the eight to a table that lacks them (`columns`: its stored
// column names).
void AddLaterColumns(TSqliteDb& db, const QStringList& columns);
// CREATE TABLE and CREATE INDEX of a new file.
std::string CreateScript();
// The index that lists and counters select by status and time. Added to older files at login.
std::string StatusIndexScript();

// The date index `OrderDate` in the column's own collation, so that the plain comparisons of the
// purge, the searches and the lists can use it. Files made by earlier versions have it declared
// COLLATE NOCASE, which no plain comparison can use (every date selection then read the whole table).
// Date texts hold no letters, so both collations order them alike and the earlier versions read the
// file as before. Replaces such an index in one transaction; true when it did.
bool EnsureDateIndex(TSqliteDb& db);

// What `PRAGMA table_info` says about the stored table.
enum class TState { Current, Outdated, Missing };
struct TInspection {
    TState State = TState::Missing;
    QStringList Columns; // stored column names in order
};
TInspection Inspect(TSqliteDb& db);

// Rebuilds the table in the current layout, keeping every row; columns the old table lacks read as
// empty text. Rolls back and rethrows on failure.
void Rebuild(TSqliteDb& db, const QStringList& oldColumns);

} // namespace OrderSchema
} // namespace tav
