#include "store/SqliteLibrary.h"

#include "platform/SharedLibrary.h"

namespace tav {

namespace {

QString& LibraryFile() {
    static QString file = QString::fromLatin1(kSqliteLibraryFile);
    return file;
}

} // namespace

TSqliteLibrary::TSqliteLibrary(const QString& fileName) {
    platform::TSharedLibrary library(fileName);
    const auto find = [&library](auto& function, const char* name) { return library.Find(function, name); };
    const bool complete =
        find(sqlite3_bind_int, "sqlite3_bind_int") &&
        find(sqlite3_bind_parameter_index, "sqlite3_bind_parameter_index") &&
        find(sqlite3_bind_text, "sqlite3_bind_text") && find(sqlite3_busy_timeout, "sqlite3_busy_timeout") &&
        find(sqlite3_changes, "sqlite3_changes") && find(sqlite3_clear_bindings, "sqlite3_clear_bindings") &&
        find(sqlite3_close_v2, "sqlite3_close_v2") && find(sqlite3_column_bytes, "sqlite3_column_bytes") &&
        find(sqlite3_column_count, "sqlite3_column_count") &&
        find(sqlite3_column_int, "sqlite3_column_int") && find(sqlite3_column_name, "sqlite3_column_name") &&
        find(sqlite3_column_text, "sqlite3_column_text") && find(sqlite3_db_status, "sqlite3_db_status") &&
        find(sqlite3_errmsg, "sqlite3_errmsg") && find(sqlite3_errstr, "sqlite3_errstr") &&
        find(sqlite3_exec, "sqlite3_exec") && find(sqlite3_extended_errcode, "sqlite3_extended_errcode") &&
        find(sqlite3_extended_result_codes, "sqlite3_extended_result_codes") &&
        find(sqlite3_finalize, "sqlite3_finalize") && find(sqlite3_free, "sqlite3_free") &&
        find(sqlite3_get_autocommit, "sqlite3_get_autocommit") &&
        find(sqlite3_last_insert_rowid, "sqlite3_last_insert_rowid") &&
        find(sqlite3_open_v2, "sqlite3_open_v2") && find(sqlite3_prepare_v3, "sqlite3_prepare_v3") &&
        find(sqlite3_reset, "sqlite3_reset") && find(sqlite3_step, "sqlite3_step");
    if (complete) {
        FLoaded = true;
        return;
    }
    FError = library.Error();
    static_cast<TSqliteFunctions&>(*this) = {}; // none of the functions found so far
}

const TSqliteLibrary& Sqlite() {
    // Opened once; a function-local static is made by the first caller while the others wait.
    static const TSqliteLibrary library(LibraryFile());
    return library;
}

void SetSqliteLibraryFile(const QString& fileName) {
    LibraryFile() = fileName;
}

} // namespace tav
