// Plays the new-order alarm into a real audio server and records what came out of it.

#include "AlertsTestEnv.h"
#include "alerts/NewOrderAlarm.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cmath>

using namespace tav;
using namespace tav::alerts;

namespace {

// The rate serves as both parec's capture rate and Peak's seconds-to-samples factor: one second is
// 22050 samples, or 44100 bytes.
constexpr int kRate = 22050;

// Loudest sample (0..32767) of mono s16le PCM between two points in seconds.
int Peak(const QByteArray& pcm, double from, double to) {
    const qsizetype samples = pcm.size() / 2;
    // The window is clamped to the recording: for example, `to` = 10 s on a 4 s recording gives b
    // = 88200, the last sample.
    const qsizetype a = std::clamp<qsizetype>(qsizetype(from * kRate), 0, samples);
    const qsizetype b = std::clamp<qsizetype>(qsizetype(to * kRate), 0, samples);
    int peak = 0;
    for (qsizetype i = a; i < b; ++i) {
        const auto lo = static_cast<unsigned char>(pcm[2 * i]);
        const auto hi = static_cast<unsigned char>(pcm[2 * i + 1]);
        // Two bytes form a little-endian signed sample: lo 0x34 and hi 0x12 give 4660, while 0xFF
        // 0xFF gives -1, which has a magnitude of 1.
        const int v = static_cast<qint16>(static_cast<quint16>(lo | (hi << 8)));
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

} // namespace

class TestAlertsAudio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void alarmSoundsUntilTheClickAndThenStops();

private:
    QProcessEnvironment AudioEnvironment() const;

    // The temporary folder becomes the server's runtime folder, so its socket is kept apart from
    // any session audio server.
    QTemporaryDir Runtime;
    QProcess Server;
    // A missing tool or a server that does not start sets this, and the test slot then skips
    // instead of failing.
    QString SkipReason;
};

QProcessEnvironment TestAlertsAudio::AudioEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + Runtime.path() + QStringLiteral("/pulse/native"));
    return env;
}

void TestAlertsAudio::initTestCase() {
    const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (pulse.isEmpty() || parec.isEmpty()) {
        SkipReason =
            QStringLiteral("pulseaudio and parec are not installed (scripts/install-deps installs them)");
        return;
    }
    QVERIFY(Runtime.isValid());
    // The desk's own sound output must find this server, so it is named before any sound is made.
    const QProcessEnvironment env = AudioEnvironment();
    // The variables are set in this process too, because the alarm plays from inside the test
    // process, not through `env`.
    qputenv("XDG_RUNTIME_DIR", Runtime.path().toUtf8());
    qputenv("PULSE_SERVER", env.value(QStringLiteral("PULSE_SERVER")).toUtf8());
    Server.setProcessEnvironment(env);
    Server.setProcessChannelMode(QProcess::MergedChannels);
    // The server runs in the foreground so that QProcess owns its pid. It never exits when idle,
    // loads no default configuration (-n), and has a null sink whose monitor parec records.
    Server.start(pulse, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--disallow-exit"), QStringLiteral("-n"),
                         QStringLiteral("--load=module-native-protocol-unix"),
                         QStringLiteral("--load=module-null-sink sink_name=null"),
                         QStringLiteral("--log-target=stderr")});
    if (!Server.waitForStarted(5000)) {
        SkipReason = QStringLiteral("pulseaudio did not start: ") + Server.errorString();
        return;
    }
    // pactl info is polled up to 50 times, 100 ms apart, until the server answers; the loop stops
    // early once the server has died.
    for (int i = 0; i < 50; ++i) {
        QProcess info;
        info.setProcessEnvironment(env);
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (info.waitForFinished(2000) && info.exitCode() == 0)
            return;
        if (Server.state() != QProcess::Running)
            break;
        QTest::qWait(100);
    }
    SkipReason =
        QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(Server.readAll()).right(400);
}

void TestAlertsAudio::cleanupTestCase() {
    if (Server.state() != QProcess::NotRunning) {
        // The server is killed if it has not exited within 5 s.
        Server.terminate(); // SIGTERM to the server's own pid
        if (!Server.waitForFinished(5000))
            Server.kill();
    }
}

void TestAlertsAudio::alarmSoundsUntilTheClickAndThenStops() {
    if (!SkipReason.isEmpty())
        QSKIP(qPrintable(SkipReason));
    test::TAlertsEnv env;
    // Each play is 0.9 s, so three plays take about 2.7 s, which fits in the 15 s wait.
    env.Settings->SetNotiFileName(QStringLiteral("noti1.wav")); // 0.9 s long
    env.Settings->SetVolume(65535);

    QProcess recorder;
    recorder.setProcessEnvironment(AudioEnvironment());
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), QStringLiteral("null.monitor"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(kRate),
                    QStringLiteral("--latency-msec=20")});
    QVERIFY(recorder.waitForStarted(5000));
    // The recorder gets time to attach before the first sound, so the alarm's start is captured.
    QTest::qWait(300);

    QWidget window;
    window.resize(300, 200);
    window.show();
    // The alarm is tied to this window; a click on it is what the test expects to stop the
    // ringing.
    TNewOrderAlarm alarm(&window, nullptr);
    QVERIFY(alarm.Ring());
    // Three plays mean the end-of-play notice came twice and restarted the sound.
    QTRY_VERIFY_WITH_TIMEOUT(alarm.Player().PlayCount() >= 3, 15000);
    QCOMPARE(alarm.Player().ErrorCount(), 0);
    QTest::mouseClick(&window, Qt::LeftButton);
    // After the player has closed, the count must still equal this, which shows the click stopped
    // any further restart.
    const int playsAtClick = alarm.Player().PlayCount();
    QTRY_VERIFY_WITH_TIMEOUT(alarm.Player().FileName().isEmpty(), 5000); // the last play ended, player closed
    QCOMPARE(alarm.Player().PlayCount(), playsAtClick);
    // The 1.5 s of silence puts the recording's last second after the sound has ended.
    QTest::qWait(1500);

    recorder.terminate(); // SIGTERM to parec's own pid
    // A recorder that ignores SIGTERM is killed and waited for again.
    QVERIFY(recorder.waitForFinished(5000) || (recorder.kill(), recorder.waitForFinished(2000)));
    const QByteArray pcm = recorder.readAllStandardOutput();
    // Each sample is two bytes, so 176400 bytes at 22050 Hz make 4.0 s.
    const double seconds = double(pcm.size()) / 2 / kRate;
    QVERIFY2(seconds > 3.0, qPrintable(QStringLiteral("recorded only %1 s").arg(seconds)));
    const int ringing = Peak(pcm, 0, seconds - 1.5);
    // The half second between the two windows leaves room for output latency. The ringing window
    // must exceed 8000, and the last second must stay under 300.
    const int after = Peak(pcm, seconds - 1.0, seconds);
    qInfo("recorded %.2f s; peak while ringing %d, peak in the last second %d", seconds, ringing, after);
    QVERIFY2(ringing > 8000, "the alarm was not heard on the sink");
    QVERIFY2(after < 300, "sound went on after the click and the last play");
}

QTEST_MAIN(TestAlertsAudio)
#include "test_alerts_audio.moc"
