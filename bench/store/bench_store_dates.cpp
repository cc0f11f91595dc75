// The two selections by date alone on a file of 30,000 orders over 120 days: the login purge (the
// rows older than 90 days: 30 days at the first login, then one day at the next day's) and a search of
// one day with no status. Each against a read of its own rows through the date index (median of 5),
// and once more with the date index as earlier versions declared it (COLLATE NOCASE, which the plain
// comparisons cannot use). A purge also writes: the rollback journal, the pages and three indexes.
// Where the first purge's time goes is shown by running it without what the desk pays for: never
// the desk's settings, only the parts of its cost. Last, the whole login maintenance (purge and
// VACUUM) against the order earlier versions ran it in (VACUUM, then a purge that overwrote every
// freed page).
// Usage: bench_store_dates [orders] [folder]
#include "BenchStore.h"
#include "platform/Clock.h"
#include "store/DBStatements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

using namespace tav;
using namespace tav::bench;

namespace {

// Steps through every row, taking each column as the handler's reads do; the number of rows.
int ReadAll(TSqliteStatement& statement) {
    int rows = 0;
    qint64 bytes = 0;
    while (statement.Step()) {
        for (int column = 0; column < 7; ++column)
            bytes += statement.Bytes(column).size();
        ++rows;
    }
    return bytes > 0 ? rows : 0;
}

double Ms(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e6;
}

struct TFigures {
    double Purge = 0, PurgeRead = 0, NextPurge = 0, NextPurgeRead = 0, Search = 0, SearchRead = 0;
    int Purged = 0, NextPurged = 0, Found = 0;
};

// Runs `statement` with `bind` applied; the rows it gave.
int Run(TSqliteStatement& statement, const std::function<void(TSqliteStatement&)>& bind) {
    auto use = statement.Use();
    bind(statement);
    return ReadAll(statement);
}

// How the first purge runs: as the desk runs it, or without a part of what it pays, to show that
// part's cost.
enum class TPurgeWay {
    Desk,         // PurgeOrdersBefore on a connection set up as the handler's
    SecureDelete, // every freed page overwritten, as earlier versions purged
    NoSync,       // synchronous=OFF: a power cut could damage the file (never the desk's way)
    NoJournal,    // no journal and no sync: the b-tree work alone (never the desk's way)
};

void Purge(TSqliteDb& db, const QString& cutOff, TPurgeWay way) {
    if (way == TPurgeWay::Desk) {
        PurgeOrdersBefore(db, cutOff);
        return;
    }
    if (way == TPurgeWay::NoSync)
        db.Exec("PRAGMA synchronous=OFF");
    if (way == TPurgeWay::NoJournal)
        db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    if (way != TPurgeWay::SecureDelete)
        db.Exec("PRAGMA secure_delete=OFF");
    auto statement = db.Prepare(PurgeSql());
    statement->Bind(":OrderDateTime", cutOff);
    statement->Execute();
    db.Exec("PRAGMA secure_delete=ON; PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE");
}

TFigures Measure(const QString& master, const QString& work, const QDateTime& now, const TListFilter& day,
                 bool oldIndex, TPurgeWay way = TPurgeWay::Desk) {
    // The yardstick reads through the index in its own collation.
    const std::string collate = oldIndex ? " COLLATE NOCASE" : "";
    const std::string columns =
        "SELECT TranId, MediaId, OrderStatus, OrderDateTime, JSON, StateJSON, RiderJSON FROM OrderList "
        "INDEXED BY OrderDate WHERE OrderDateTime" +
        collate;
    std::vector<double> purge, purgeRead, nextPurge, nextPurgeRead, search, searchRead;
    TFigures figures;
    for (int round = 0; round < 5; ++round) {
        QFile::remove(work);
        QFile::copy(master, work);
        TSqliteDb db(work, TSqliteDb::TMode::ReadWriteCreate);
        db.Exec("PRAGMA secure_delete=ON"); // as the handler opens its file
        db.Exec("PRAGMA cache_size=-" + std::to_string(TDBHandler::kCacheKiB));
        if (oldIndex)
            db.Exec("DROP INDEX OrderDate; CREATE INDEX [OrderDate] ON [OrderList] ([OrderDateTime] COLLATE "
                    "NOCASE ASC);");
        // A search of one day, and the same rows read through the date index; each once before, so
        // that both find the day's pages in memory.
        auto list = db.Prepare(ListSql(day));
        auto dayRows = db.Prepare(columns + " >= :From AND OrderDateTime" + collate + " < :To");
        const auto bindDay = [&day](TSqliteStatement& statement) {
            statement.Bind(":From", day.From);
            statement.Bind(":To", day.To);
        };
        Run(*list, bindDay);
        Run(*dayRows, bindDay);
        searchRead.push_back(Ms([&] { Run(*dayRows, bindDay); }));
        search.push_back(Ms([&] { figures.Found = Run(*list, bindDay); }));

        // The first login on this file: 30 days fall out. Then the next day's login: one day.
        const auto purgeBefore = [&](const QDate& cutOff, std::vector<double>& read,
                                     std::vector<double>& purged, int& rows, TPurgeWay purgeWay) {
            const QString text = OrderDateText(cutOff);
            const auto bind = [&text](TSqliteStatement& statement) {
                statement.Bind(":OrderDateTime", text);
            };
            auto its = db.Prepare(columns + " < :OrderDateTime");
            Run(*its, bind);
            read.push_back(Ms([&] { rows = Run(*its, bind); }));
            its.reset();
            purged.push_back(Ms([&] { Purge(db, text, purgeWay); }));
        };
        purgeBefore(now.date().addDays(-90), purgeRead, purge, figures.Purged, way);
        purgeBefore(now.date().addDays(-89), nextPurgeRead, nextPurge, figures.NextPurged, TPurgeWay::Desk);
    }
    QFile::remove(work);
    figures.Purge = Median(purge);
    figures.PurgeRead = Median(purgeRead);
    figures.NextPurge = Median(nextPurge);
    figures.NextPurgeRead = Median(nextPurgeRead);
    figures.Search = Median(search);
    figures.SearchRead = Median(searchRead);
    return figures;
}

// The login's maintenance on a copy of `master` (median of 3): the desk's order, purge then VACUUM,
// or the earlier one, VACUUM then a purge with every freed page overwritten.
double Maintenance(const QString& master, const QString& work, const QDateTime& now, bool earlierOrder) {
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
        QFile::remove(work);
        QFile::copy(master, work);
        TSqliteDb db(work, TSqliteDb::TMode::ReadWriteCreate);
        db.Exec("PRAGMA secure_delete=ON");
        const QString cutOff = OrderDateText(now.date().addDays(-90));
        times.push_back(Ms([&] {
            db.Exec("PRAGMA page_size=16384");
            if (earlierOrder) {
                db.Exec("VACUUM");
                Purge(db, cutOff, TPurgeWay::SecureDelete);
            } else {
                Purge(db, cutOff, TPurgeWay::Desk);
                db.Exec("VACUUM");
            }
        }));
    }
    QFile::remove(work);
    return Median(times);
}

void PrintPurge(const char* what, const TFigures& f) {
    std::printf("  %-36s %5d rows %8.1f ms   read of its rows %7.1f ms   ratio %5.2f\n", what, f.Purged,
                f.Purge, f.PurgeRead, f.Purge / f.PurgeRead);
}

void Print(const char* title, const TFigures& f) {
    std::printf("%s\n", title);
    std::printf(
        "  purge of 30 days, %5d rows %8.1f ms   read of its rows %7.1f ms   ratio %5.2f (target <= 1.2)\n",
        f.Purged, f.Purge, f.PurgeRead, f.Purge / f.PurgeRead);
    std::printf(
        "  next day's purge, %5d rows %8.1f ms   read of its rows %7.1f ms   ratio %5.2f (target <= 1.2)\n",
        f.NextPurged, f.NextPurge, f.NextPurgeRead, f.NextPurge / f.NextPurgeRead);
    std::printf(
        "  search of a day,  %5d rows %8.1f ms   read of its rows %7.1f ms   ratio %5.2f (target <= 1.2)\n",
        f.Found, f.Search, f.SearchRead, f.Search / f.SearchRead);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TBenchRun run(argc, argv, 1000);
    const int count = run.Count;
    QTemporaryDir& dir = run.Dir;
    const QDateTime& now = run.Now;
    const QString master = dir.filePath(QStringLiteral("master.db"));
    FillDatabase(master, count, 0, now, 2, 120);
    {
        TSqliteDb db(master, TSqliteDb::TMode::ReadWriteCreate);
        db.Exec("VACUUM");
    }
    std::printf("%d orders over 120 days, file %.1f MB\n", count, QFileInfo(master).size() / 1048576.0);
    const QDate searched = now.date().addDays(-10);
    const TListFilter day{{}, OrderDateText(searched), OrderDateText(searched.addDays(1))};
    const QString work = dir.filePath(QStringLiteral("work.db"));
    Print("date index in the column's collation (median of 5):", Measure(master, work, now, day, false));
    Print("date index declared COLLATE NOCASE, as earlier versions made it:",
          Measure(master, work, now, day, true));
    std::printf(
        "where the first purge's time goes (median of 5; only the first line is what the desk does):\n");
    PrintPurge("as the desk purges", Measure(master, work, now, day, false, TPurgeWay::Desk));
    PrintPurge("freed pages overwritten (earlier)",
               Measure(master, work, now, day, false, TPurgeWay::SecureDelete));
    PrintPurge("without sync (unsafe)", Measure(master, work, now, day, false, TPurgeWay::NoSync));
    PrintPurge("without journal or sync (unsafe)",
               Measure(master, work, now, day, false, TPurgeWay::NoJournal));
    const double desk = Maintenance(master, work, now, false);
    const double earlier = Maintenance(master, work, now, true);
    std::printf("login maintenance (median of 3): purge then VACUUM %.1f ms; earlier, VACUUM then a purge "
                "overwriting freed pages %.1f ms (%.2fx)\n",
                desk, earlier, desk / earlier);
    return 0;
}
