#pragma once

#include <QString>
#include <QStringList>
#include <map>

namespace tav {

// What support needs to know about an owner's database file, read without changing it.
struct TDatabaseCheck {
    QStringList Integrity; // "ok", or SQLite's list of problems
    int PageSize = 0;
    QStringList Columns; // "name type [NOT NULL] [DEFAULT x]" in stored order
    QStringList Indexes; // the CREATE INDEX texts
    qint64 Rows = 0;
    std::map<int, qint64> RowsByStatus;
    QString Error; // the file could not be read at all
    bool IsOk() const { return Error.isEmpty() && Integrity == QStringList{QStringLiteral("ok")}; }
};

TDatabaseCheck CheckDatabaseFile(const QString& path);

} // namespace tav
