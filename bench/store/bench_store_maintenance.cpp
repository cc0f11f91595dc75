// Login maintenance (the rewrite of the file without the purged rows, the table check) on a 90-day database
// against VACUUM of the same file by itself. Usage: bench_store_maintenance [orders] [folder]
#include "BenchStore.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tav;
using namespace tav::bench;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TBenchRun run(argc, argv, 100);
    const int count = run.Count;
    QTemporaryDir& dir = run.Dir;
    const QDateTime& now = run.Now;
    const QString master = dir.filePath(QStringLiteral("master.db"));
    FillDatabase(master, count, 0, now);
    // The rows of one day fall out of the 90 days at this login, as they do every day.
    {
        TSqliteDb db(master, TSqliteDb::TMode::ReadWriteCreate);
        db.Exec("UPDATE OrderList SET OrderDateTime = '2000-01-01 00:00:00' WHERE rowid % 90 = 0");
        db.Exec("VACUUM");
    }
    std::printf("%d orders over 90 days, file %.1f MB\n", count, QFileInfo(master).size() / 1048576.0);

    std::vector<double> login, vacuum;
    for (int round = 0; round < 3; ++round) {
        const QString folder = dir.filePath(QStringLiteral("login%1").arg(round));
        QDir().mkpath(folder);
        const QString loginFile = folder + QStringLiteral("/OrderList.db");
        const QString vacuumFile = dir.filePath(QStringLiteral("vacuum%1.db").arg(round));
        QFile::copy(master, loginFile);
        QFile::copy(master, vacuumFile);
        QElapsedTimer timer;
        timer.start();
        {
            TDBHandler::TOptions options;
            options.UserNumber = kOwner;
            options.KeyPrefix = kKeyPrefix;
            options.Folder = folder;
            TDBHandler db(options);
        }
        login.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        {
            TSqliteDb db(vacuumFile, TSqliteDb::TMode::ReadWriteCreate);
            db.Exec("VACUUM");
        }
        vacuum.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(vacuumFile);
        QDir(folder).removeRecursively();
    }
    const double l = Median(login), v = Median(vacuum);
    std::printf(
        "login maintenance %.0f ms   VACUUM alone %.0f ms   ratio %.3f (target <= 1.2), median of 3\n", l, v,
        l / v);
    return 0;
}
