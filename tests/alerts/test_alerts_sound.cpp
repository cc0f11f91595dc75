/*
 * Qt Test cases for alert sounds: the shipped WAV files, what the player does with a missing or an
 * undecodable file, the volume taken from settings, and the new-order alarm that rings only while
 * settings bit 1 is set and repeats until a click. init builds a fresh TAlertsEnv before each test
 * and cleanup drops it, so beep counts, log and settings start over for every case. The alarm
 * tests drive the player by emitting its Finished signal themselves and read PlayCount and
 * FileName to see what the alarm asked of it.
 */
#include "AlertsTestEnv.h"
#include "alerts/NewOrderAlarm.h"
#include "alerts/SoundPlayer.h"
#include "alerts/TrayPopupList.h"
#include "core/SystemHelpers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace tav;
using namespace tav::alerts;

class TestAlertsSound : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Env = std::make_unique<test::TAlertsEnv>(); }
    void cleanup() { Env.reset(); }

    void shippedSoundsArePresent();
    void missingFileIsSilent();
    void brokenFileLogsAndBeepsThreeTimes();
    void playAppliesTheSettingsVolume();
    void alarmFollowsBitOne_data();
    void alarmFollowsBitOne();
    void alarmRepeatsUntilALeftClick();
    void anyButtonOnTheWindowOrALeftPressInside();

private:
    std::unique_ptr<test::TAlertsEnv> Env;
};

void TestAlertsSound::shippedSoundsArePresent() {
    for (const char* name : {"noti1.wav", "noti2.wav", "noti3.wav", "noti4.wav", "warning.wav"}) {
        QFile file(Env->Resource(QLatin1String(name)));
        QVERIFY2(file.open(QIODevice::ReadOnly), name);
        // A WAV header's first 12 bytes are "RIFF", a four-byte size, then "WAVE", so checking
        // both ends of this read proves the format without parsing the size.
        const QByteArray head = file.read(12);
        QVERIFY2(head.startsWith("RIFF") && head.endsWith("WAVE"), name);
        QVERIFY2(file.size() > 20000, name); // more than half a second of sound
    }
}

// A name that resolves to no file is not treated as an error: Play returns false with no Failed
// signal, no beep and no log line. The short wait lets any queued signal arrive before counting.
void TestAlertsSound::missingFileIsSilent() {
    TSoundPlayer player;
    QSignalSpy failed(&player, &TSoundPlayer::Failed);
    QVERIFY(!player.Play(QStringLiteral("noti9.wav")));
    QTest::qWait(100);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(Env->Beeps, 0);
    QVERIFY(!Env->NewLog().contains(QStringLiteral("MediaPlayer Error")));
}

void TestAlertsSound::brokenFileLogsAndBeepsThreeTimes() {
    QFile broken(Env->Resource(QStringLiteral("noti2.wav")));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The length 20 is given because the literal holds zero bytes that would end it early as a C
    // string. The header stays valid but junk follows, so the file opens yet cannot be decoded.
    broken.write(QByteArray("RIFF\x10\x00\x00\x00WAVEjunkjunk", 20));
    broken.close();
    TSoundPlayer player;
    QSignalSpy failed(&player, &TSoundPlayer::Failed);
    QSignalSpy finished(&player, &TSoundPlayer::Finished);
    player.Play(QStringLiteral("noti2.wav"));
    // The decode failure can come after Play returns, so the count is polled; Finished must never
    // fire for it.
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(Env->Beeps, 3);
    QVERIFY(Env->NewLog().contains(QStringLiteral("MediaPlayer Error: ")));
    QVERIFY(!player.IsPlaying());
}

void TestAlertsSound::playAppliesTheSettingsVolume() {
    Env->Settings->SetVolume(16384);
    TSoundPlayer player;
    QVERIFY(player.Play(QStringLiteral("noti1.wav")));
    // The settings volume is read on the 0..65535 scale, so 16384 becomes a fraction of about 0.25
    // applied to the wave output.
    QCOMPARE(WaveVolumeFraction(), 16384 / 65535.0);
    player.Close();
}

// Rows: 31 holds bit values 1, 2, 4, 8 and 16; 1 holds only the new-order bit; 30 is 16+8+4+2,
// every bit but 1. The alarm rings exactly when value 1 is present.
void TestAlertsSound::alarmFollowsBitOne_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("rings");
    QTest::newRow("all on") << 31 << true;
    QTest::newRow("only new orders") << 1 << true;
    QTest::newRow("everything but new orders") << 30 << false;
}

void TestAlertsSound::alarmFollowsBitOne() {
    QFETCH(int, bits);
    QFETCH(bool, rings);
    Env->Settings->SetUseSoundAlert(bits);
    Env->Settings->SetNotiFileName(QStringLiteral("noti3.wav"));
    QWidget window;
    TTrayPopupList list;
    TNewOrderAlarm alarm(&window, &list);
    QCOMPARE(alarm.Ring(), rings);
    // RingUntilClick reports whether the repeat flag is up, which Ring raises only when it
    // actually rings.
    QCOMPARE(alarm.RingUntilClick(), rings);
    QCOMPARE(alarm.Player().PlayCount(), rings ? 1 : 0);
    QCOMPARE(int(list.Notes().size()), rings ? 1 : 0);
    if (rings) {
        QCOMPARE(alarm.Player().FileName(), Env->Resource(QStringLiteral("noti3.wav")));
        QCOMPARE(list.Notes()[0]->MessageText(), QStringLiteral("새로운 주문이 있습니다."));
        QCOMPARE(list.Notes()[0]->Player().PlayCount(), 0); // the window plays its own sound
    }
}

void TestAlertsSound::alarmRepeatsUntilALeftClick() {
    Env->Settings->SetNotiFileName(QString()); // empty setting: the first sound
    QWidget window;
    window.resize(200, 100);
    window.show();
    TNewOrderAlarm alarm(&window, nullptr);
    QVERIFY(alarm.Ring());
    QCOMPARE(alarm.Player().FileName(), Env->Resource(QStringLiteral("noti1.wav")));
    // Each normal end of play starts the file again while the flag stands.
    Q_EMIT alarm.Player().Finished();
    Q_EMIT alarm.Player().Finished();
    // The first Ring plus two restarts after Finished give three plays.
    QCOMPARE(alarm.Player().PlayCount(), 3);
    // A left click on the window drops the repeat flag.
    QTest::mouseClick(&window, Qt::LeftButton);
    QVERIFY(!alarm.RingUntilClick());
    // The play under way ends normally; then the player closes.
    Q_EMIT alarm.Player().Finished();
    // With the flag down, the last Finished starts no new play, and the player's close clears its
    // file name.
    QCOMPARE(alarm.Player().PlayCount(), 3);
    QVERIFY(alarm.Player().FileName().isEmpty());
    QVERIFY(!alarm.Player().IsPlaying());
}

// Two ways end the repeat: a non-left button anywhere on the window, and a left press on a child.
// (150, 80) lies outside the 50 by 50 child, so the first click lands on the window itself.
void TestAlertsSound::anyButtonOnTheWindowOrALeftPressInside() {
    QWidget window;
    auto* child = new QWidget(&window);
    child->resize(50, 50);
    window.resize(200, 100);
    window.show();
    TNewOrderAlarm alarm(&window, nullptr);
    alarm.Ring();
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(150, 80));
    QVERIFY(!alarm.RingUntilClick());
    alarm.Ring();
    QTest::mouseClick(child, Qt::LeftButton);
    QVERIFY(!alarm.RingUntilClick());
}

QTEST_MAIN(TestAlertsSound)
#include "test_alerts_sound.moc"
