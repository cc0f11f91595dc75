#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tav {

// A failed SQLite call: the extended result code and SQLite's own message.
class TSqliteError : public std::runtime_error {
public:
    TSqliteError(int code, const std::string& message);
    static const char* ClassName() { return "TSqliteError"; }
    int Code() const { return m_code; }
    // True for SQLITE_CORRUPT and SQLITE_NOTADB: the file itself is damaged.
    bool IsDamage() const;
    // Read-only, I/O and open failures: a new connection may succeed where this one keeps failing.
    bool IsConnectionFault() const;

private:
    int m_code;
};

// One prepared statement, finalized with its owner. Parameters are bound by name (":Name").
class TSqliteStatement {
public:
    TSqliteStatement(sqlite3* db, std::string_view sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Resets the statement and clears its parameters for one use; resets again when it ends so that
    // no read stays open between operations.
    class TUse {
    public:
        explicit TUse(TSqliteStatement& statement);
        ~TUse();
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;
        TSqliteStatement* operator->() const { return &m_statement; }

    private:
        TSqliteStatement& m_statement;
    };
    TUse Use() { return TUse(*this); }

    void Bind(const char* name, const QString& value);
    void Bind(const char* name, const QByteArray& value); // as text
    void Bind(const char* name, int value);
    // True while a row is ready; false when the statement is done. Throws on error.
    bool Step();
    // Steps to the end; the number of rows changed.
    int Execute();

    QString Text(int column) const;
    QByteArray Bytes(int column) const; // the stored bytes: cipher texts are ASCII and need no conversion
    int Int(int column) const;
    int ColumnCount() const;
    QString ColumnName(int column) const;

private:
    int Index(const char* name) const;
    void Reset();

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// One connection, closed with its owner.
class TSqliteDb {
public:
    enum class TMode { ReadWriteCreate, ReadOnly };
    TSqliteDb(const QString& path, TMode mode);
    ~TSqliteDb();
    TSqliteDb(const TSqliteDb&) = delete;
    TSqliteDb& operator=(const TSqliteDb&) = delete;

    // Runs a script of one or more statements without parameters.
    void Exec(std::string_view sql);
    std::unique_ptr<TSqliteStatement> Prepare(std::string_view sql);
    // The first column of the first row `sql` gives (a PRAGMA's value), or `otherwise` when it gives none.
    int ReadInt(std::string_view sql, int otherwise);
    // How long a statement waits for another connection's lock before it fails as busy.
    void SetBusyTimeout(int milliseconds);
    // Rolls back a transaction a failed script left open; nothing when none is.
    void RollBackOpenTransaction() noexcept;
    // Replaces this connection's database with the whole of `source`'s (SQLite's backup), in one
    // journaled transaction of this file: readers see the old content or the new, and a failure leaves
    // the old. Neither side may have a statement running.
    void ReplaceWith(TSqliteDb& source);
    // The row id of the last row this connection inserted.
    qint64 LastInsertRowId() const;
    sqlite3* Handle() const { return m_db; }
    // Bytes of the file's pages this connection keeps in its page cache now.
    qint64 CacheUsed() const;

private:
    sqlite3* m_db = nullptr;
};

} // namespace tav
