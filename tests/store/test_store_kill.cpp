// Reliability with real files: a child inserting orders is killed at random moments, again and again.
#include "StoreKillRounds.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tav::testing;

class TestStoreKill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyReturnedInsertSurvivesAKill() {
        QTemporaryDir dir;
        const QString child =
            QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(QStringLiteral("store_insert_child"));
        QVERIFY2(QFileInfo::exists(child), qPrintable(child));
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        const TKillRoundsResult result = RunKillRounds(child, dir.path(), 220, seed);
        QVERIFY2(result.Failure.isEmpty(), qPrintable(result.Failure));
        QCOMPARE(result.Rounds, 220);
        qInfo("%d kills, %d acknowledged inserts, %d kills before the first insert", result.Rounds,
              result.Acknowledged, result.RoundsWithoutInsert);
        // Kills must land among inserts, not only while opening: half the rounds wait for a first insert.
        QVERIFY(result.Rounds - result.RoundsWithoutInsert >= result.Rounds / 3);
    }
};

QTEST_GUILESS_MAIN(TestStoreKill)
#include "test_store_kill.moc"
