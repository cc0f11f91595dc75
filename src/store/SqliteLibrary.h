#pragma once

#include "platform/SharedLibrary.h"

#include <QString>
#include <sqlite3.h>

namespace tav {

// The SQLite functions the store calls; the header gives their types. Members carry the functions'
// own names, so a call reads as SQLite's documentation writes it.
struct TSqliteFunctions {
    decltype(&::sqlite3_backup_finish) sqlite3_backup_finish = nullptr;
    decltype(&::sqlite3_backup_init) sqlite3_backup_init = nullptr;
    decltype(&::sqlite3_backup_step) sqlite3_backup_step = nullptr;
    decltype(&::sqlite3_bind_int) sqlite3_bind_int = nullptr;
    decltype(&::sqlite3_bind_parameter_index) sqlite3_bind_parameter_index = nullptr;
    decltype(&::sqlite3_bind_text) sqlite3_bind_text = nullptr;
    decltype(&::sqlite3_busy_timeout) sqlite3_busy_timeout = nullptr;
    decltype(&::sqlite3_changes) sqlite3_changes = nullptr;
    decltype(&::sqlite3_clear_bindings) sqlite3_clear_bindings = nullptr;
    decltype(&::sqlite3_close_v2) sqlite3_close_v2 = nullptr;
    decltype(&::sqlite3_column_bytes) sqlite3_column_bytes = nullptr;
    decltype(&::sqlite3_column_count) sqlite3_column_count = nullptr;
    decltype(&::sqlite3_column_int) sqlite3_column_int = nullptr;
    decltype(&::sqlite3_column_name) sqlite3_column_name = nullptr;
    decltype(&::sqlite3_column_text) sqlite3_column_text = nullptr;
    decltype(&::sqlite3_db_status) sqlite3_db_status = nullptr;
    decltype(&::sqlite3_errmsg) sqlite3_errmsg = nullptr;
    decltype(&::sqlite3_errstr) sqlite3_errstr = nullptr;
    decltype(&::sqlite3_exec) sqlite3_exec = nullptr;
    decltype(&::sqlite3_extended_errcode) sqlite3_extended_errcode = nullptr;
    decltype(&::sqlite3_extended_result_codes) sqlite3_extended_result_codes = nullptr;
    decltype(&::sqlite3_finalize) sqlite3_finalize = nullptr;
    decltype(&::sqlite3_free) sqlite3_free = nullptr;
    decltype(&::sqlite3_get_autocommit) sqlite3_get_autocommit = nullptr;
    decltype(&::sqlite3_last_insert_rowid) sqlite3_last_insert_rowid = nullptr;
    decltype(&::sqlite3_open_v2) sqlite3_open_v2 = nullptr;
    decltype(&::sqlite3_prepare_v3) sqlite3_prepare_v3 = nullptr;
    decltype(&::sqlite3_reset) sqlite3_reset = nullptr;
    decltype(&::sqlite3_step) sqlite3_step = nullptr;
};

// SQLite, opened with the dynamic loader when the first database is opened (at the login) rather
// than at program start, where the login page waits for every library the program names. On failure
// nothing is set and Error() says why.
class TSqliteLibrary : public platform::TLibraryFunctions<TSqliteFunctions> {
public:
    explicit TSqliteLibrary(const QString& fileName);
};

// The file the process's SQLite is opened from: its run-time name.
inline constexpr char kSqliteLibraryFile[] = "libsqlite3.so.0";

// The process's SQLite, opened at the first call, from any thread; when it cannot be opened the same
// object, not loaded, is returned from then on (every database open then fails with Error()).
const TSqliteLibrary& Sqlite();

// Names another file for the process's SQLite; only before the first Sqlite() (tests of a library
// that cannot be loaded).
void SetSqliteLibraryFile(const QString& fileName);

} // namespace tav
