/*
 * Fills a TDatabaseCheck by opening the file read-only and reading SQLite's integrity check, the
 * page size, the OrderList table's columns and indexes, and its row counts per status. A missing
 * file or any TSqliteError stops the reading and puts its text in Error, while whatever was
 * gathered before the failure stays in the result.
 */
#include "store/DatabaseCheck.h"

#include "store/Sqlite.h"

#include <QFileInfo>

namespace tav {

TDatabaseCheck CheckDatabaseFile(const QString& path) {
    TDatabaseCheck check;
    // Checked before opening, so a missing file gives a message that names the path.
    if (!QFileInfo::exists(path)) {
        check.Error = QStringLiteral("no database at ") + path;
        return check;
    }
    try {
        TSqliteDb db(path, TSqliteDb::TMode::ReadOnly);
        auto integrity = db.Prepare("PRAGMA integrity_check");
        while (integrity->Step())
            check.Integrity << integrity->Text(0);
        check.PageSize = db.ReadInt("PRAGMA page_size", check.PageSize);
        auto columns = db.Prepare("PRAGMA table_info('OrderList')");
        while (columns->Step()) {
            QString column = columns->Text(1) + QLatin1Char(' ') + columns->Text(2);
            if (columns->Int(3))
                column += QStringLiteral(" NOT NULL");
            if (!columns->Text(4).isEmpty())
                column += QStringLiteral(" DEFAULT ") + columns->Text(4);
            check.Columns << column;
        }
        auto indexes = db.Prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                  "'OrderList' ORDER BY name");
        while (indexes->Step())
            check.Indexes << (indexes->Text(1).isEmpty() ? indexes->Text(0) + QStringLiteral(" (key)")
                                                         : indexes->Text(1));
        // No columns means the file has no OrderList table, so the counting query is not run.
        if (check.Columns.isEmpty())
            return check;
        auto counts =
            db.Prepare("SELECT OrderStatus, COUNT(*) FROM OrderList GROUP BY OrderStatus ORDER BY 1");
        while (counts->Step()) {
            check.RowsByStatus[counts->Int(0)] = counts->Int(1);
            check.Rows += counts->Int(1);
        }
    } catch (const TSqliteError& error) {
        check.Error = QString::fromUtf8(error.what());
    }
    return check;
}

} // namespace tav
