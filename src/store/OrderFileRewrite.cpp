#include "store/OrderFileRewrite.h"

#include "platform/Paths.h"
#include "store/Sqlite.h"

#include <QFile>
#include <optional>
#include <vector>

namespace tav {

namespace {

struct TSchemaEntry {
    bool IsTable = false;
    std::string Sql;
};

// The CREATE statements of the file's schema, or nothing when it holds anything but the order table
// and its indexes (the rewrite copies only what it knows). The key's own index has no statement: its
// table's CREATE makes it.
std::optional<std::vector<TSchemaEntry>> OrderTableSchema(TSqliteDb& db) {
    auto rows = db.Prepare("SELECT type, tbl_name, sql FROM main.sqlite_schema");
    std::vector<TSchemaEntry> entries;
    bool hasTable = false;
    while (rows->Step()) {
        const QString type = rows->Text(0);
        if (rows->Text(1).compare(QLatin1String("OrderList"), Qt::CaseInsensitive) != 0 ||
            (type != QLatin1String("table") && type != QLatin1String("index")))
            return std::nullopt;
        const bool isTable = type == QLatin1String("table");
        hasTable = hasTable || isTable;
        if (!rows->Bytes(2).isEmpty())
            entries.push_back({isTable, rows->Bytes(2).toStdString()});
    }
    if (!hasTable)
        return std::nullopt;
    return entries;
}

// The scratch file goes on every way out, and a leftover of a run that was cut off goes before the
// next one. It never has a journal: it is written with none.
class TScratchFile {
public:
    explicit TScratchFile(QString path) : m_path(std::move(path)) { QFile::remove(m_path); }
    ~TScratchFile() { QFile::remove(m_path); }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

std::string KeptRowsSql() {
    return "INSERT INTO main.OrderList SELECT * FROM old.OrderList WHERE OrderDateTime >= :OrderDateTime";
}

std::string PurgeSql() {
    return "DELETE FROM OrderList WHERE OrderDateTime < :OrderDateTime";
}

void PurgeOrdersBefore(TSqliteDb& db, const QString& cutOff) {
    // The purged rows' pages are not overwritten here (secure_delete would write each of them, and
    // its journal copy, once more): the VACUUM that follows writes the file anew without them.
    const std::string restore =
        "PRAGMA secure_delete=" + std::to_string(db.ReadInt("PRAGMA secure_delete", 1));
    db.Exec("PRAGMA secure_delete=OFF");
    try {
        auto purge = db.Prepare(PurgeSql());
        purge->Bind(":OrderDateTime", cutOff);
        purge->Execute();
    } catch (...) {
        db.Exec(restore);
        throw;
    }
    db.Exec(restore);
}

void RewriteOrderFile(TSqliteDb& db, const QString& fileName, const QString& cutOff) {
    TScratchFile scratch(fileName + QStringLiteral(".rewrite"));
    const auto schema = OrderTableSchema(db);
    if (!schema) {
        PurgeOrdersBefore(db, cutOff);
        db.Exec("VACUUM");
        return;
    }
    TSqliteDb copy(scratch.Path(), TSqliteDb::TMode::ReadWriteCreate);
    platform::MakePrivateFile(scratch.Path());
    // Nothing of the scratch file needs to survive a crash: the live file is untouched until the
    // copy-back, which is journaled and synced on the live file's side.
    copy.Exec("PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    for (const char* value : {"user_version", "application_id"})
        copy.Exec(std::string("PRAGMA ") + value + "=" +
                  std::to_string(db.ReadInt(std::string("PRAGMA ") + value, 0)));
    {
        auto attach = copy.Prepare("ATTACH DATABASE :File AS old");
        attach->Bind(":File", fileName);
        attach->Execute();
    }
    // Each stored CREATE runs as the one statement it is, as SQLite reads it when it opens the file.
    const auto create = [&copy](const TSchemaEntry& entry) { copy.Prepare(entry.Sql)->Execute(); };
    copy.Exec("BEGIN");
    for (const TSchemaEntry& entry : *schema)
        if (entry.IsTable)
            create(entry);
    {
        auto kept = copy.Prepare(KeptRowsSql());
        kept->Bind(":OrderDateTime", cutOff);
        kept->Execute();
    }
    // The indexes after the rows: each is built from one sorted pass.
    for (const TSchemaEntry& entry : *schema)
        if (!entry.IsTable)
            create(entry);
    copy.Exec("COMMIT; DETACH DATABASE old;");
    db.ReplaceWith(copy);
}

} // namespace tav
