/*
 * Wraps SQLite connections and prepared statements around the function table that Sqlite() loads,
 * and turns every failed call into a TSqliteError that carries the extended result code and
 * SQLite's message. TSqliteDb opens one connection with extended codes and a 5 s busy wait, and
 * Prepare hands out TSqliteStatement objects that keep that connection's raw handle. A statement
 * is prepared once, reused through TUse (reset and unbound on entry and exit), bound by name,
 * stepped, and read by column; it is finalized in its destructor.
 */
#include "store/Sqlite.h"

#include "store/SqliteLibrary.h"

namespace tav {

TSqliteError::TSqliteError(int code, const std::string& message)
    : std::runtime_error(message), m_code(code) {}

bool TSqliteError::IsDamage() const {
    // Masking with 0xff keeps the primary code, so any extended variant of SQLITE_CORRUPT or
    // SQLITE_NOTADB also counts as damage.
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool TSqliteError::IsConnectionFault() const {
    // For example, SQLITE_IOERR_READ masks down to SQLITE_IOERR, so every I/O subcode is a
    // connection fault here.
    const int primary = m_code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
}

namespace {
[[noreturn]] void ThrowFor(sqlite3* db, int code) {
    // With a connection, its extended code and message describe its last failure; without one,
    // only SQLite's fixed text for the code is available.
    const int extended = db ? Sqlite().sqlite3_extended_errcode(db) : code;
    const std::string message = db ? Sqlite().sqlite3_errmsg(db) : Sqlite().sqlite3_errstr(code);
    // The connection's extended code is used only when its primary part matches the returned code;
    // otherwise that last error came from another call, and the returned code is kept.
    throw TSqliteError((extended & 0xff) == (code & 0xff) ? extended : code, message);
}
} // namespace

TSqliteStatement::TSqliteStatement(sqlite3* db, std::string_view sql) : m_db(db) {
    // The byte length is passed because a string_view need not end in a terminator.
    const int rc = Sqlite().sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                               SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowFor(db, rc);
}

TSqliteStatement::~TSqliteStatement() {
    // This runs only after the constructor succeeded, because a throwing constructor runs no
    // destructor.
    Sqlite().sqlite3_finalize(m_stmt);
}

TSqliteStatement::TUse::TUse(TSqliteStatement& statement) : m_statement(statement) {
    // Resetting on entry drops any row or state an earlier use left behind.
    m_statement.Reset();
}

TSqliteStatement::TUse::~TUse() {
    m_statement.Reset();
}

void TSqliteStatement::Reset() {
    Sqlite().sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps bound values; clearing them makes a parameter that is not bound
    // this time NULL instead of last use's value.
    Sqlite().sqlite3_clear_bindings(m_stmt);
}

int TSqliteStatement::Index(const char* name) const {
    const int index = Sqlite().sqlite3_bind_parameter_index(m_stmt, name);
    // An index of 0 means the SQL has no such parameter, so a misspelt ":Name" throws instead of
    // being silently skipped.
    if (index == 0)
        throw TSqliteError(SQLITE_RANGE, std::string("no parameter ") + name);
    return index;
}

void TSqliteStatement::Bind(const char* name, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is destroyed
    // when this returns.
    const int rc = Sqlite().sqlite3_bind_text(m_stmt, Index(name), utf8.constData(),
                                              static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        ThrowFor(m_db, rc);
}

void TSqliteStatement::Bind(const char* name, const QByteArray& value) {
    const int rc = Sqlite().sqlite3_bind_text(m_stmt, Index(name), value.constData(),
                                              static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        ThrowFor(m_db, rc);
}

void TSqliteStatement::Bind(const char* name, int value) {
    const int rc = Sqlite().sqlite3_bind_int(m_stmt, Index(name), value);
    if (rc != SQLITE_OK)
        ThrowFor(m_db, rc);
}

bool TSqliteStatement::Step() {
    const int rc = Sqlite().sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // ThrowFor never returns, so no value is needed after it.
    ThrowFor(m_db, rc);
}

int TSqliteStatement::Execute() {
    // Any rows a query gives are stepped past and discarded.
    while (Step()) {
    }
    // sqlite3_changes is per connection and counts the rows of the most recent INSERT, UPDATE or
    // DELETE.
    return Sqlite().sqlite3_changes(m_db);
}

QString TSqliteStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(Sqlite().sqlite3_column_text(m_stmt, column));
    // The text is read before the byte count, as SQLite requires. SQL NULL gives a null QString,
    // while an empty string gives a non-null empty one.
    return text ? QString::fromUtf8(text, Sqlite().sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray TSqliteStatement::Bytes(int column) const {
    const auto* text = reinterpret_cast<const char*>(Sqlite().sqlite3_column_text(m_stmt, column));
    return text ? QByteArray(text, Sqlite().sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

int TSqliteStatement::Int(int column) const {
    return Sqlite().sqlite3_column_int(m_stmt, column);
}

int TSqliteStatement::ColumnCount() const {
    return Sqlite().sqlite3_column_count(m_stmt);
}

QString TSqliteStatement::ColumnName(int column) const {
    return QString::fromUtf8(Sqlite().sqlite3_column_name(m_stmt, column));
}

TSqliteDb::TSqliteDb(const QString& path, TMode mode) {
    // When the library did not load, every open fails with the loader's reason as SQLITE_CANTOPEN,
    // which IsConnectionFault() reports.
    if (!Sqlite().IsLoaded())
        throw TSqliteError(SQLITE_CANTOPEN, Sqlite().Error().toStdString());
    const int flags =
        mode == TMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc =
        Sqlite().sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? Sqlite().sqlite3_errmsg(m_db) : Sqlite().sqlite3_errstr(rc);
        // open_v2 can hand back a handle even when it fails. The message is read first, and then
        // the handle is closed.
        Sqlite().sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw TSqliteError(rc, message + ": " + path.toStdString());
    }
    // This turns on extended result codes, so Code() and ThrowFor see subcodes rather than primary
    // codes only.
    Sqlite().sqlite3_extended_result_codes(m_db, 1);
    // Tavctl may read while the desk writes; wait for the other side instead of failing at once.
    Sqlite().sqlite3_busy_timeout(m_db, 5000);
}

TSqliteDb::~TSqliteDb() {
    Sqlite().sqlite3_close_v2(m_db);
}

qint64 TSqliteDb::CacheUsed() const {
    int used = 0;
    int highest = 0;
    // A failed status call gives -1. Only the current value is returned; the high-water mark is
    // ignored and not reset.
    return Sqlite().sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) == SQLITE_OK
               ? used
               : -1;
}

void TSqliteDb::Exec(std::string_view sql) {
    const std::string script(sql);
    char* error = nullptr;
    const int rc = Sqlite().sqlite3_exec(m_db, script.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : Sqlite().sqlite3_errstr(rc);
        // The message is SQLite's allocation and is copied before it is freed; freeing null does
        // nothing.
        Sqlite().sqlite3_free(error);
        throw TSqliteError(Sqlite().sqlite3_extended_errcode(m_db), message);
    }
}

void TSqliteDb::RollBackOpenTransaction() noexcept {
    // Autocommit is off only while a transaction is open. The rollback's own result is ignored so
    // that this can stay noexcept.
    if (!Sqlite().sqlite3_get_autocommit(m_db))
        Sqlite().sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
}

void TSqliteDb::ReplaceWith(TSqliteDb& source) {
    sqlite3_backup* backup = Sqlite().sqlite3_backup_init(m_db, "main", source.m_db, "main");
    if (!backup)
        throw TSqliteError(Sqlite().sqlite3_extended_errcode(m_db), Sqlite().sqlite3_errmsg(m_db));
    // Every page in one step: the destination stays locked from the first page to the commit.
    const int step = Sqlite().sqlite3_backup_step(backup, -1);
    // Finish is always called to release the backup, even after a failed step; the step's code is
    // reported first because it is the first failure.
    const int finish = Sqlite().sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        const int code = step != SQLITE_DONE ? step : finish;
        throw TSqliteError(code, std::string("backup: ") + Sqlite().sqlite3_errstr(code));
    }
}

qint64 TSqliteDb::LastInsertRowId() const {
    return Sqlite().sqlite3_last_insert_rowid(m_db);
}

int TSqliteDb::ReadInt(std::string_view sql, int otherwise) {
    auto statement = Prepare(sql);
    // No row gives `otherwise`; the statement is finalized when `statement` goes out of scope.
    return statement->Step() ? statement->Int(0) : otherwise;
}

void TSqliteDb::SetBusyTimeout(int milliseconds) {
    Sqlite().sqlite3_busy_timeout(m_db, milliseconds);
}

std::unique_ptr<TSqliteStatement> TSqliteDb::Prepare(std::string_view sql) {
    return std::make_unique<TSqliteStatement>(m_db, sql);
}

} // namespace tav
