// Soak of the kill-at-random reliability run. Usage: soak_store_kill [rounds] [seed]
#include "StoreKillRounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Rounds are at least 1, 2000 by default. The seed is random unless it is given and is always
    // printed, so a failing run can be repeated by passing that seed back.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 2000;
    const quint32 seed =
        argc > 2 ? QString::fromLocal8Bit(argv[2]).toUInt() : QRandomGenerator::global()->generate();
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    const auto result =
        tav::testing::RunKillRounds(QStringLiteral(TAV_STORE_CHILD), dir.path(), rounds, seed);
    std::printf("seed %u: %d of %d kills checked, %d acknowledged inserts, %d kills before the first insert, "
                "%.1f s\n",
                seed, result.Rounds, rounds, result.Acknowledged, result.RoundsWithoutInsert,
                timer.elapsed() / 1000.0);
    // Any failure text makes the process exit with 1, after printing it.
    if (!result.Failure.isEmpty()) {
        std::printf("FAILED: %s\n", qPrintable(result.Failure));
        return 1;
    }
    std::printf("every acknowledged insert present, integrity ok after every kill\n");
    return 0;
}
