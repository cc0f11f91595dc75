// Keeping documents the store cannot write (another program holds its write lock): the cost per
// document of keeping 200 and 2,000, on the window's thread (the hand-over) and until the kept
// documents' file holds them all. Target: 2,000 cost at most twice what 200 cost, per document.
// Usage: bench_store_kept [small] [large] [folder]
#include "BenchStore.h"
#include "core/AppInfo.h"
#include "store/DBHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tav;
using namespace tav::bench;

namespace {

struct TKeepCost {
    double HandOverUs = 0; // per document, on the calling thread
    double WrittenUs = 0;  // per document, until the file holds them all
    qint64 FileBytes = 0;
};

TKeepCost Keep(const QString& folder, int count) {
    std::vector<QString> texts;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i)
        texts.push_back(testing::Text(BigOrder(QStringLiteral("K%1").arg(i, 9, 10, QLatin1Char('0')), now)));
    TDBHandler::TOptions options;
    options.UserNumber = kOwner;
    options.KeyPrefix = kKeyPrefix;
    options.Folder = folder;
    options.BusyWaitMs = 20;
    TDBHandler db(options);
    TSqliteDb other(db.FileName(), TSqliteDb::TMode::ReadWriteCreate);
    other.Exec("BEGIN IMMEDIATE");
    QElapsedTimer timer;
    timer.start();
    for (const QString& text : texts)
        if (db.InsertNewOrder(text) != srNothing)
            std::fprintf(stderr, "a document was stored although the database is locked\n");
    const qint64 handOver = timer.nsecsElapsed();
    db.FlushKeptFile();
    const qint64 written = timer.nsecsElapsed();
    other.Exec("ROLLBACK");
    if (db.KeptCount() != count)
        std::fprintf(stderr, "kept %d of %d\n", db.KeptCount(), count);
    return {handOver / 1e3 / count, written / 1e3 / count, QFileInfo(db.KeptFileName()).size()};
}

TKeepCost MedianOf(const QString& where, int count) {
    std::vector<double> handOver, written;
    qint64 bytes = 0;
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir dir(QDir(where).filePath(QStringLiteral("bench-kept-XXXXXX")));
        const TKeepCost cost = Keep(dir.path(), count);
        handOver.push_back(cost.HandOverUs);
        written.push_back(cost.WrittenUs);
        bytes = cost.FileBytes;
    }
    return {Median(handOver), Median(written), bytes};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int small = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    const int large = argc > 2 ? std::max(small, QString::fromLocal8Bit(argv[2]).toInt()) : 2000;
    const QString where = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
    // The desk logs a line per kept document: the log is on, as in the desk.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    TAppInfo settings(QDir(home.path()).filePath(QStringLiteral("Pref.ini")));
    const TKeepCost few = MedianOf(where, small);
    const TKeepCost many = MedianOf(where, large);
    std::printf("keeping documents in %s, median of 3 runs, per document:\n", qPrintable(where));
    std::printf("  %5d kept: hand-over %8.1f us, written and synced %8.1f us (file %lld bytes)\n", small,
                few.HandOverUs, few.WrittenUs, static_cast<long long>(few.FileBytes));
    std::printf("  %5d kept: hand-over %8.1f us, written and synced %8.1f us (file %lld bytes)\n", large,
                many.HandOverUs, many.WrittenUs, static_cast<long long>(many.FileBytes));
    const double handOverRatio = many.HandOverUs / few.HandOverUs;
    const double writtenRatio = many.WrittenUs / few.WrittenUs;
    std::printf("  ratio %d/%d per document: hand-over %.2f, written %.2f (target <= 2): %s\n", large, small,
                handOverRatio, writtenRatio, handOverRatio <= 2.0 && writtenRatio <= 2.0 ? "met" : "NOT met");
    return 0;
}
