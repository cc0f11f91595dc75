// The waiting, in-progress and done list reads with 2,000 orders of the last two days in a 90-day
// database. Usage: bench_store_lists [recent orders] [older orders]
#include "BenchStore.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <functional>

using namespace tav;
using namespace tav::bench;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The recent count is at least 10 and 2000 by default. The older count is at least 0 and 28000
    // by default. A non-numeric argument reads as 0.
    const int recent = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    const int older = argc > 2 ? std::max(0, QString::fromLocal8Bit(argv[2]).toInt()) : 28000;
    QTemporaryDir dir;
    // The fixed clock, installed for all of main through ScopedClock, keeps the time the handler
    // reads equal to the now the rows were filled around.
    const QDateTime now(QDate::currentDate(), QTime(21, 0));
    platform::FixedClock clock(now);
    platform::ScopedClock scoped(clock);
    FillDatabase(dir.filePath(QStringLiteral("OrderList.db")), older, recent, now);
    TDBHandler::TOptions options;
    options.UserNumber = kOwner;
    options.KeyPrefix = kKeyPrefix;
    options.Folder = dir.path();
    TDBHandler db(options);

    std::printf("%d orders of the last two days among %d, median of 50 reads\n", recent, older + recent);
    // Each entry pairs a label with a read that returns its row count. The counters read returns
    // the sum of its three counts.
    const std::pair<const char*, std::function<size_t()>> reads[] = {
        {"waiting (GetOrderList)", [&] { return db.GetOrderList().size(); }},
        {"in progress (GetProcessingList)", [&] { return db.GetProcessingList().size(); }},
        {"done (GetDoneList)", [&] { return db.GetDoneList().size(); }},
        {"counters (GetItemsCount)",
         [&] {
             int a = 0, b = 0, c = 0;
             db.GetItemsCount(a, b, c);
             return size_t(a + b + c);
         }},
    };
    for (const auto& [name, read] : reads) {
        std::vector<double> times;
        size_t rows = 0;
        // There are fifty timed reads of each kind. The row count printed is that of the last
        // read, and the time printed is their median.
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer timer;
            timer.start();
            rows = read();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("%-34s %6zu rows  %7.2f ms per read (target < 10 ms)\n", name, rows, Median(times));
    }
    return 0;
}
