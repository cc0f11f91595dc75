// The sound module the desk opens at its first play: the module itself, found beside the programs
// through the run path, and a play when it cannot be loaded (logged, three beeps, never a crash).
#include "AlertsTestEnv.h"
#include "alerts/SoundEffect.h"
#include "alerts/SoundPlayer.h"
#include "platform/SharedLibrary.h"

#include <QSignalSpy>
#include <QTest>

using namespace tav;
using namespace tav::alerts;

namespace {
const QString kMissingModule = QStringLiteral("libtavdesk-sound-not-installed.so");
} // namespace

class TestAlertsSoundModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The players of this process look for a module that is not there; the module test opens its own.
    void initTestCase() { SetSoundModuleFile(kMissingModule); }
    void init() { Env = std::make_unique<test::TAlertsEnv>(); }
    void cleanup() { Env.reset(); }

    // By its bare name, as the players open it: the run path leads to the built module.
    void moduleLoadsASound() {
        platform::TSharedLibrary module(QString::fromLatin1(kSoundModuleFile));
        QVERIFY2(module.IsOpen(), qPrintable(module.Error()));
        TMakeSoundEffect make = nullptr;
        QVERIFY2(module.Find(make, kMakeSoundEffectName), qPrintable(module.Error()));
        std::unique_ptr<TSoundEffect> effect;
        make(&effect);
        QVERIFY(effect);
        QCOMPARE(effect->Status(), TSoundEffect::Null);
        int statusChanges = 0;
        effect->StatusChanged = [&] { ++statusChanges; };
        effect->SetSource(Env->Resource(QStringLiteral("noti1.wav")));
        QTRY_COMPARE(effect->Status(), TSoundEffect::Ready);
        QVERIFY(statusChanges > 0);
        QVERIFY(!effect->IsPlaying());
    }

    void playWithoutTheModuleLogsAndBeeps() {
        TSoundPlayer player;
        QSignalSpy failed(&player, &TSoundPlayer::Failed);
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(!player.Play(QStringLiteral("noti1.wav")));
            QCOMPARE(failed.count(), round);
            QVERIFY2(failed.last().at(0).toString().contains(kMissingModule +
                                                             QStringLiteral(" could not be loaded")),
                     qPrintable(failed.last().at(0).toString()));
            QCOMPARE(Env->Beeps, 3 * round);
            QCOMPARE(player.PlayCount(), round);
            QCOMPARE(player.ErrorCount(), round);
            QVERIFY(!player.IsPlaying());
        }
        const QString log = Env->NewLog();
        QCOMPARE(log.count(QStringLiteral("MediaPlayer Error: Cannot play \"")), 2);
        // A missing sound file still plays nothing and reports nothing.
        QVERIFY(!player.Play(QStringLiteral("noti9.wav")));
        QCOMPARE(failed.count(), 2);
    }

private:
    std::unique_ptr<test::TAlertsEnv> Env;
};

QTEST_MAIN(TestAlertsSoundModule)
#include "test_alerts_soundmodule.moc"
