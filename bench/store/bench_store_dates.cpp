// The two selections by date alone on a file of 30,000 orders over 120 days. A search of one day
// with no status, against a read of its own rows through the date index (median of 5), also with the
// date index as earlier versions declared it (COLLATE NOCASE, which the plain comparisons cannot use).
// And the login purge (the rows older than 90 days: 30 days at the first login, then one day at the
// next day's), which the login's rewrite of the file does by leaving those rows out of the copy. Its
// cost is what the rewrite takes beyond the same rewrite keeping every row, set against a read of
// the purged rows through the date index; beside it, the earlier way: a DELETE, then VACUUM.
// Usage: bench_store_dates [orders] [folder]
#include "BenchStore.h"
#include "platform/Clock.h"
#include "store/DBStatements.h"
#include "store/OrderFileRewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>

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

// Runs `statement` with `bind` applied; the rows it gave.
int Run(TSqliteStatement& statement, const std::function<void(TSqliteStatement&)>& bind) {
    auto use = statement.Use();
    bind(statement);
    return ReadAll(statement);
}

// A connection set up as the handler sets up its file.
std::unique_ptr<TSqliteDb> OpenAsDesk(const QString& path) {
    auto db = std::make_unique<TSqliteDb>(path, TSqliteDb::TMode::ReadWriteCreate);
    db->Exec("PRAGMA secure_delete=ON");
    db->Exec("PRAGMA cache_size=-" + std::to_string(TDBHandler::kCacheKiB));
    db->Exec("PRAGMA page_size=16384");
    return db;
}

// A fresh copy of `from` at `to`.
void CopyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::copy(from, to);
}

double SearchRatio(const QString& master, const QString& work, const TListFilter& day, bool oldIndex,
                   int& found, double& searchMs, double& readMs) {
    // The yardstick reads through the index in its own collation.
    const std::string collate = oldIndex ? " COLLATE NOCASE" : "";
    std::vector<double> search, read;
    for (int round = 0; round < 5; ++round) {
        CopyFile(master, work);
        auto db = OpenAsDesk(work);
        if (oldIndex)
            db->Exec("DROP INDEX OrderDate; CREATE INDEX [OrderDate] ON [OrderList] ([OrderDateTime] COLLATE "
                     "NOCASE ASC);");
        auto list = db->Prepare(ListSql(day));
        auto dayRows = db->Prepare("SELECT TranId, MediaId, OrderStatus, OrderDateTime, JSON, StateJSON, "
                                   "RiderJSON FROM OrderList INDEXED BY OrderDate WHERE OrderDateTime" +
                                   collate + " >= :From AND OrderDateTime" + collate + " < :To");
        const auto bindDay = [&day](TSqliteStatement& statement) {
            statement.Bind(":From", day.From);
            statement.Bind(":To", day.To);
        };
        // Each once before, so that both find the day's pages in memory.
        Run(*list, bindDay);
        Run(*dayRows, bindDay);
        read.push_back(Ms([&] { Run(*dayRows, bindDay); }));
        search.push_back(Ms([&] { found = Run(*list, bindDay); }));
    }
    QFile::remove(work);
    searchMs = Median(search);
    readMs = Median(read);
    return searchMs / readMs;
}

// One login's purge of the rows before `cutOff` on copies of `before` (median of 5 rounds).
struct TPurgeFigures {
    int Rows = 0;
    double Read = 0;    // the purged rows read through the date index
    double Rewrite = 0; // the login's rewrite, as the desk runs it
    double KeepAll = 0; // the same rewrite keeping every row
    double Spread = 0;  // the widest range of the five rewrites, with or without the purge
    double Earlier = 0; // a DELETE through the date index, then VACUUM
};

TPurgeFigures MeasurePurge(const QString& before, const QString& work, const QDate& cutOff) {
    const QString text = OrderDateText(cutOff);
    std::vector<double> read, rewrite, keepAll, earlier;
    TPurgeFigures figures;
    for (int round = 0; round < 5; ++round) {
        CopyFile(before, work);
        {
            auto db = OpenAsDesk(work);
            auto rows = db->Prepare("SELECT TranId, MediaId, OrderStatus, OrderDateTime, JSON, StateJSON, "
                                    "RiderJSON FROM OrderList INDEXED BY OrderDate WHERE OrderDateTime < "
                                    ":OrderDateTime");
            const auto bind = [&text](TSqliteStatement& statement) {
                statement.Bind(":OrderDateTime", text);
            };
            Run(*rows, bind);
            read.push_back(Ms([&] { figures.Rows = Run(*rows, bind); }));
            rows.reset();
            rewrite.push_back(Ms([&] { RewriteOrderFile(*db, work, text); }));
        }
        CopyFile(before, work);
        {
            auto db = OpenAsDesk(work);
            keepAll.push_back(Ms([&] { RewriteOrderFile(*db, work, QStringLiteral("0000-00-00")); }));
        }
        CopyFile(before, work);
        {
            auto db = OpenAsDesk(work);
            earlier.push_back(Ms([&] {
                PurgeOrdersBefore(*db, text);
                db->Exec("VACUUM");
            }));
        }
    }
    QFile::remove(work);
    figures.Read = Median(read);
    figures.Rewrite = Median(rewrite);
    figures.KeepAll = Median(keepAll);
    for (const auto* times : {&rewrite, &keepAll}) {
        const auto [least, most] = std::minmax_element(times->begin(), times->end());
        figures.Spread = std::max(figures.Spread, *most - *least);
    }
    figures.Earlier = Median(earlier);
    return figures;
}

void PrintPurge(const char* what, const TPurgeFigures& f) {
    const double purge = f.Rewrite - f.KeepAll;
    std::printf("%s, %d rows out:\n", what, f.Rows);
    std::printf("  the login's rewrite %7.1f ms; keeping every row %7.1f ms; the purge's share %6.1f ms "
                "(the five runs of each spread over up to %.1f ms)\n",
                f.Rewrite, f.KeepAll, purge, f.Spread);
    // The copy reads its rows from the cut-off on through the date index: the purged rows are not
    // visited at all. A share smaller than the runs' own spread is no cost this bench can see.
    std::printf("  read of the purged rows %6.1f ms: ", f.Read);
    if (std::abs(purge) < f.Spread)
        std::printf("the purge's share lies within the runs' spread, no time of its own to set against the "
                    "read (target <= 1.2x)\n");
    else if (purge < 0)
        std::printf("the purge makes the rewrite %.1f ms shorter (target <= 1.2x the read: met)\n", -purge);
    else
        std::printf("ratio %5.2f (target <= 1.2: %s)\n", purge / f.Read,
                    purge <= 1.2 * f.Read ? "met" : "not met");
    std::printf("  earlier, a DELETE then VACUUM %7.1f ms (the rewrite takes %.2fx of it)\n", f.Earlier,
                f.Rewrite / f.Earlier);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TBenchRun run(argc, argv, 1000);
    QTemporaryDir& dir = run.Dir;
    const QDateTime& now = run.Now;
    const QString master = dir.filePath(QStringLiteral("master.db"));
    FillDatabase(master, run.Count, 0, now, 2, 120);
    {
        TSqliteDb db(master, TSqliteDb::TMode::ReadWriteCreate);
        db.Exec("VACUUM");
    }
    std::printf("%d orders over 120 days, file %.1f MB\n", run.Count, QFileInfo(master).size() / 1048576.0);
    const QDate searched = now.date().addDays(-10);
    const TListFilter day{{}, OrderDateText(searched), OrderDateText(searched.addDays(1))};
    const QString work = dir.filePath(QStringLiteral("work.db"));
    for (const bool oldIndex : {false, true}) {
        int found = 0;
        double search = 0, read = 0;
        const double ratio = SearchRatio(master, work, day, oldIndex, found, search, read);
        std::printf("search of a day (%s), %d rows %6.1f ms; read of its rows %6.1f ms: ratio %5.2f%s\n",
                    oldIndex ? "date index declared COLLATE NOCASE, as earlier versions made it"
                             : "date index in the column's collation",
                    found, search, read, ratio, oldIndex ? "" : " (target <= 1.2)");
    }
    PrintPurge("the first login's purge (median of 5)", MeasurePurge(master, work, now.date().addDays(-90)));
    // The next day's login starts from the file the first one left.
    const QString nextDay = dir.filePath(QStringLiteral("next-day.db"));
    CopyFile(master, nextDay);
    {
        auto db = OpenAsDesk(nextDay);
        RewriteOrderFile(*db, nextDay, OrderDateText(now.date().addDays(-90)));
    }
    PrintPurge("the next day's purge (median of 5)", MeasurePurge(nextDay, work, now.date().addDays(-89)));
    return 0;
}
