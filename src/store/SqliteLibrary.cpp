/*
 * Loads SQLite once per process, on first use, and resolves each function the store calls into the
 * TSqliteFunctions table. ProcessSqlite keeps the single loader; Sqlite() caches a reference to
 * its loaded object, and every SQLite call in the store goes through that reference.
 * SetSqliteLibraryFile renames the file on the same loader, so it has to come before the first
 * Sqlite() call.
 */
#include "store/SqliteLibrary.h"

#include "platform/SharedLibrary.h"

namespace tav {

namespace {

platform::TProcessLibrary<TSqliteLibrary>& ProcessSqlite() {
    // A function-local static is built once, with initialization that C++ makes thread-safe, so
    // Sqlite() and SetSqliteLibraryFile reach the same loader.
    static platform::TProcessLibrary<TSqliteLibrary> library(kSqliteLibraryFile);
    return library;
}

} // namespace

TSqliteLibrary::TSqliteLibrary(const QString& fileName)
    : TLibraryFunctions(fileName, [](platform::TSharedLibrary& library, TSqliteFunctions& f) {
          // The && chain stops at the first symbol that is not found, and the lambda then returns
          // false. The lookups follow the struct's alphabetical order.
          return library.Find(f.sqlite3_backup_finish, "sqlite3_backup_finish") &&
                 library.Find(f.sqlite3_backup_init, "sqlite3_backup_init") &&
                 library.Find(f.sqlite3_backup_step, "sqlite3_backup_step") &&
                 library.Find(f.sqlite3_bind_int, "sqlite3_bind_int") &&
                 library.Find(f.sqlite3_bind_parameter_index, "sqlite3_bind_parameter_index") &&
                 library.Find(f.sqlite3_bind_text, "sqlite3_bind_text") &&
                 library.Find(f.sqlite3_busy_timeout, "sqlite3_busy_timeout") &&
                 library.Find(f.sqlite3_changes, "sqlite3_changes") &&
                 library.Find(f.sqlite3_clear_bindings, "sqlite3_clear_bindings") &&
                 library.Find(f.sqlite3_close_v2, "sqlite3_close_v2") &&
                 library.Find(f.sqlite3_column_bytes, "sqlite3_column_bytes") &&
                 library.Find(f.sqlite3_column_count, "sqlite3_column_count") &&
                 library.Find(f.sqlite3_column_int, "sqlite3_column_int") &&
                 library.Find(f.sqlite3_column_name, "sqlite3_column_name") &&
                 library.Find(f.sqlite3_column_text, "sqlite3_column_text") &&
                 library.Find(f.sqlite3_db_status, "sqlite3_db_status") &&
                 library.Find(f.sqlite3_errmsg, "sqlite3_errmsg") &&
                 library.Find(f.sqlite3_errstr, "sqlite3_errstr") &&
                 library.Find(f.sqlite3_exec, "sqlite3_exec") &&
                 library.Find(f.sqlite3_extended_errcode, "sqlite3_extended_errcode") &&
                 library.Find(f.sqlite3_extended_result_codes, "sqlite3_extended_result_codes") &&
                 library.Find(f.sqlite3_finalize, "sqlite3_finalize") &&
                 library.Find(f.sqlite3_free, "sqlite3_free") &&
                 library.Find(f.sqlite3_get_autocommit, "sqlite3_get_autocommit") &&
                 library.Find(f.sqlite3_last_insert_rowid, "sqlite3_last_insert_rowid") &&
                 library.Find(f.sqlite3_open_v2, "sqlite3_open_v2") &&
                 library.Find(f.sqlite3_prepare_v3, "sqlite3_prepare_v3") &&
                 library.Find(f.sqlite3_reset, "sqlite3_reset") &&
                 library.Find(f.sqlite3_step, "sqlite3_step");
      }) {}

const TSqliteLibrary& Sqlite() {
    // Every statement step and column read comes here: after the first call only the guard is read.
    static const TSqliteLibrary& library = ProcessSqlite().Get();
    return library;
}

void SetSqliteLibraryFile(const QString& fileName) {
    // This changes the file only on the shared loader; once Sqlite() has bound its reference,
    // later names do not reach it.
    ProcessSqlite().SetFile(fileName);
}

} // namespace tav
