#pragma once

#include <QString>
#include <string>

namespace tav {

class TSqliteDb;

// The login's maintenance of the order file `fileName`, open as `db`: the orders dated before
// `cutOff` (a date text) leave the table, and the file is written anew, compact, with 16384-byte
// pages. The kept rows are copied through the date index into a scratch file beside it, which then
// replaces the file's content in one journaled transaction, as VACUUM's own copy-back does. The rows
// that go are neither read nor written, where a DELETE before a VACUUM wrote them out twice more.
// A failure at any step leaves the file as it was. A file that holds more than the order table and
// its indexes is maintained the plain way: the DELETE, then VACUUM.
void RewriteOrderFile(TSqliteDb& db, const QString& fileName, const QString& cutOff);

// The copy of the kept rows into the scratch file, where the live file is attached as "old".
std::string KeptRowsSql();

// The plain way's purge: rows ordered before :OrderDateTime.
std::string PurgeSql();
// Runs the plain way's purge of the rows ordered before `cutOff` (a date text) in one statement
// through the date index. Their freed pages keep their bytes until the VACUUM that must follow it.
void PurgeOrdersBefore(TSqliteDb& db, const QString& cutOff);

} // namespace tav
