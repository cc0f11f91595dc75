// The two selections by date alone on a file of 30,000 orders over 120 days: the login purge (the
// rows older than 90 days: 30 days at the first login, then one day at the next day's) and a search of
// one day with no status. Each against a read of its own rows through the date index (median of 5),
// and once more with the date index as earlier versions declared it (COLLATE NOCASE, which the plain
// comparisons cannot use). A purge also writes: the rollback journal, the pages and three indexes.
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

TFigures Measure(const QString& master, const QString& work, const QDateTime& now, const TListFilter& day,
                 bool oldIndex) {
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
                                     std::vector<double>& purged, int& rows) {
            const QString text = OrderDateText(cutOff);
            const auto bind = [&text](TSqliteStatement& statement) {
                statement.Bind(":OrderDateTime", text);
            };
            auto its = db.Prepare(columns + " < :OrderDateTime");
            Run(*its, bind);
            read.push_back(Ms([&] { rows = Run(*its, bind); }));
            its.reset();
            auto statement = db.Prepare(PurgeSql());
            purged.push_back(Ms([&] {
                auto use = statement->Use();
                bind(*statement);
                statement->Execute();
            }));
        };
        purgeBefore(now.date().addDays(-90), purgeRead, purge, figures.Purged);
        purgeBefore(now.date().addDays(-89), nextPurgeRead, nextPurge, figures.NextPurged);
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
    return 0;
}
