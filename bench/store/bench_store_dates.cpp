// The two selections by date alone on a file of 30,000 orders over 120 days: the login purge (the
// rows older than 90 days) and a search of one day with no status. Each against a read of its own
// rows through the date index (median of 5), and once more with the date index as earlier versions
// declared it (COLLATE NOCASE, which the plain comparisons cannot use).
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
    double Purge = 0, PurgeRead = 0, Search = 0, SearchRead = 0;
    int Purged = 0, Found = 0;
};

TFigures Measure(const QString& master, const QString& work, const QDateTime& now, const TListFilter& day,
                 bool oldIndex) {
    // The yardstick reads through the index in its own collation.
    const std::string collate = oldIndex ? " COLLATE NOCASE" : "";
    const std::string cutOff = OrderDateText(now.date().addDays(-90)).toStdString();
    std::vector<double> purge, purgeRead, search, searchRead;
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
        // A search of one day, and the same rows read through the date index.
        auto list = db.Prepare(ListSql(day));
        search.push_back(Ms([&] {
            auto use = list->Use();
            list->Bind(":From", day.From);
            list->Bind(":To", day.To);
            figures.Found = ReadAll(*list);
        }));
        auto dayRows = db.Prepare("SELECT TranId, MediaId, OrderStatus, OrderDateTime, JSON, StateJSON, "
                                  "RiderJSON FROM OrderList INDEXED BY OrderDate WHERE OrderDateTime" +
                                  collate + " >= :From AND OrderDateTime" + collate + " < :To");
        searchRead.push_back(Ms([&] {
            auto use = dayRows->Use();
            dayRows->Bind(":From", day.From);
            dayRows->Bind(":To", day.To);
            ReadAll(*dayRows);
        }));
        // The purge's rows read through the index, then the purge itself.
        auto oldRows = db.Prepare("SELECT TranId, MediaId, OrderStatus, OrderDateTime, JSON, StateJSON, "
                                  "RiderJSON FROM OrderList INDEXED BY OrderDate WHERE OrderDateTime" +
                                  collate + " < '" + cutOff + "'");
        purgeRead.push_back(Ms([&] {
            auto use = oldRows->Use();
            figures.Purged = ReadAll(*oldRows);
        }));
        auto purgeStatement = db.Prepare(PurgeSql());
        purge.push_back(Ms([&] {
            auto use = purgeStatement->Use();
            purgeStatement->Bind(":OrderDateTime", QString::fromStdString(cutOff));
            purgeStatement->Execute();
        }));
    }
    QFile::remove(work);
    figures.Purge = Median(purge);
    figures.PurgeRead = Median(purgeRead);
    figures.Search = Median(search);
    figures.SearchRead = Median(searchRead);
    return figures;
}

void Print(const char* title, const TFigures& f) {
    std::printf("%s\n", title);
    std::printf(
        "  purge of %d rows        %8.1f ms   read of its rows %7.1f ms   ratio %.2f (target <= 1.2)\n",
        f.Purged, f.Purge, f.PurgeRead, f.Purge / f.PurgeRead);
    std::printf(
        "  search of a day, %d rows %7.1f ms   read of its rows %7.1f ms   ratio %.2f (target <= 1.2)\n",
        f.Found, f.Search, f.SearchRead, f.Search / f.SearchRead);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 30000;
    QTemporaryDir dir(QDir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath())
                          .filePath(QStringLiteral("bench-store-XXXXXX")));
    const QDateTime now = QDateTime::currentDateTime();
    platform::FixedClock clock(now);
    platform::ScopedClock scoped(clock);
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
