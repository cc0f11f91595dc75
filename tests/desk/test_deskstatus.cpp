// The status line, the unreachable sound and notes, the ring again of waiting orders and the
// ready-for-service check, through the desk as main() assembles it, against the simulator.
#include "DeskTestSupport.h"
#include "OrderWindowSteps.h"
#include "PseudoTerminalPrinter.h"
#include "alerts/NewOrderAlarm.h"
#include "core/AppInfo.h"
#include "core/SystemHelpers.h"
#include "desk/DeskWatch.h"
#include "desk/ReadyCheck.h"
#include "desk/StatusLine.h"
#include "print/EucKr.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace tav;
using namespace tav::test;
using Main = desk::TFrmTavdeskMain;
using desk::TFrDeskStatusLine;
using desk::TFrmReadyCheck;
using desk::TLight;
using Json = nlohmann::ordered_json;

namespace {

// The owner's notes about the order server, as the tray would show them.
struct ServerNotes {
    QStringList Shown;
    void Attach(Main& main) {
        main.Links().ShowServerNote = [this](const QString& text) { Shown << text; };
    }
};

// A PulseAudio server of the test's own, in its own runtime folder, with one null sink; stopped by
// its process id.
class PrivatePulse {
public:
    ~PrivatePulse() { Stop(); }
    bool Start(QString* error) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !FDir.isValid()) {
            *error = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        FSocket = FDir.filePath(QStringLiteral("native"));
        QDir(FDir.path()).mkpath(QStringLiteral("runtime"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("HOME"), FDir.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(program,
                       {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + FSocket,
                        QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=tavtest")});
        if (!FProcess.waitForStarted(5000) ||
            !QTest::qWaitFor([this] { return QFileInfo::exists(FSocket); }, 10000)) {
            *error = QStringLiteral("pulseaudio did not start: ") + QString::fromUtf8(FProcess.readAll());
            Stop();
            return false;
        }
        qputenv("PULSE_SERVER", (QStringLiteral("unix:") + FSocket).toLocal8Bit());
        return true;
    }
    // pactl against this server; true when it succeeded.
    bool Pactl(const QStringList& arguments) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), arguments);
        return pactl.waitForFinished(5000) && pactl.exitCode() == 0;
    }
    void Stop() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(2000);
    }

private:
    QTemporaryDir FDir;
    QString FSocket;
    QProcess FProcess;
};

// The sounds as the desk ships them, in the session's program folder.
void ShipSounds(DeskSession& s) {
    const QDir target(s.env.programFolder());
    target.mkpath(QStringLiteral("Resources"));
    const QDir source(qEnvironmentVariable("TAV_SOURCE_DIR") + QStringLiteral("/resources"));
    for (const QString& name : source.entryList({QStringLiteral("*.wav")}, QDir::Files))
        QFile::copy(source.filePath(name), target.filePath(QStringLiteral("Resources/") + name));
}

// The desk with its sounds, opened, `beforeLogin` run, logged in, and its poll and auto-commit ticks
// left to the test.
bool OpenLoggedIn(DeskSession& s, const std::function<void()>& beforeLogin = {}) {
    if (!s.started)
        return false;
    ShipSounds(s);
    s.Open();
    if (beforeLogin)
        beforeLogin();
    if (!s.Login())
        return false;
    StopTimers(s.main());
    return true;
}

TFrDeskStatusLine& StatusLine(DeskSession& s) {
    return *s.main().findChild<TFrDeskStatusLine*>(QStringLiteral("pnDeskStatus"));
}

} // namespace

class TestDeskStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // No sound server unless a test starts its own: the sound line must say it cannot tell.
        qputenv("PULSE_SERVER", "unix:/nonexistent/tav-no-pulse");
        // Orders an earlier run left waiting would ring here too.
        QDir(TDBHandler::DatabaseFolder(QString::fromLatin1(SimulatorFixture::kDemoOwnerNo)))
            .removeRecursively();
    }

    // Three cycles the server does not answer turn the line red and play the unreachable sound once
    // with one note; the note and sound repeat after 5 minutes; one answered cycle brings it back
    // with one recovery note. The order bell never rings for it.
    void serverLineTurnsRedAndRecovers() {
        platform::FixedClock clock(QDateTime::currentDateTime());
        platform::ScopedClock scoped(clock);
        DeskSession s;
        ServerNotes notes;
        QVERIFY(OpenLoggedIn(s, [&] { notes.Attach(s.main()); }));
        desk::TDeskWatch& watch = s.windows->watch();
        TFrDeskStatusLine& line = StatusLine(s);
        QVERIFY(line.isVisible());

        QVERIFY(PollOnce(s.main()));
        clock.advanceSeconds(12);
        watch.Refresh();
        QCOMPARE(line.Item(TFrDeskStatusLine::Server).Light, TLight::Green);
        QCOMPARE(line.Text(TFrDeskStatusLine::Server), QStringLiteral("주문 서버 연결됨 · 12초 전 확인"));
        QVERIFY(watch.ReadyCheck() && watch.ReadyCheck()->isVisible()); // opened after the login
        QCOMPARE(watch.ReadyCheck()->Line(TFrmReadyCheck::lnServer).Light, TLight::Green);

        QVERIFY(s.sim.AddFault({{"kind", "drop"}, {"path", ""}, {"count", 0}}));
        for (int cycle = 1; cycle <= 3; ++cycle) {
            QCOMPARE(line.Item(TFrDeskStatusLine::Server).Light == TLight::Red, false);
            clock.advanceSeconds(31);
            QVERIFY(PollOnce(s.main()));
        }
        QCOMPARE(line.Item(TFrDeskStatusLine::Server).Light, TLight::Red);
        QCOMPARE(line.Text(TFrDeskStatusLine::Server),
                 QStringLiteral("주문 서버에 연결할 수 없습니다 · 마지막 확인 1분 전"));
        QCOMPARE(watch.UnreachablePlayer().PlayCount(), 1);
        QVERIFY(watch.UnreachablePlayer().FileName().endsWith(QStringLiteral("/unreachable.wav")));
        QCOMPARE(s.main().Alarm().Player().PlayCount(), 0);
        QCOMPARE(notes.Shown.size(), 1);
        QCOMPARE(watch.ReadyCheck()->Line(TFrmReadyCheck::lnServer).Light, TLight::Red);

        // Still red a cycle later: nothing new until 5 minutes have passed since the note.
        clock.advanceSeconds(31);
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(watch.UnreachablePlayer().PlayCount(), 1);
        QCOMPARE(notes.Shown.size(), 1);
        clock.advanceSeconds(desk::TDeskWatch::kServerNoteRepeatSeconds);
        watch.Refresh();
        QCOMPARE(watch.UnreachablePlayer().PlayCount(), 2);
        QCOMPARE(notes.Shown.size(), 2);

        QVERIFY(s.sim.ClearFaults());
        clock.advanceSeconds(31);
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(line.Item(TFrDeskStatusLine::Server).Light, TLight::Green);
        QCOMPARE(notes.Shown.size(), 3);
        QCOMPARE(notes.Shown.last(), QStringLiteral("주문 서버 연결이 복구되었습니다."));
        clock.advanceSeconds(31);
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(notes.Shown.size(), 3);
        QCOMPARE(s.main().Alarm().Player().PlayCount(), 0);
    }

    // An order still waiting 3 minutes after it came rings again and raises the window; switched off
    // (bit 1) nothing happens; accepting it during the ring stops the ring; nothing waits, no ring.
    void waitingOrderRingsAgain() {
        platform::FixedClock clock(QDateTime::currentDateTime());
        platform::ScopedClock scoped(clock);
        DeskSession s;
        QVERIFY(OpenLoggedIn(s));
        desk::TDeskWatch& watch = s.windows->watch();
        alerts::TNewOrderAlarm& alarm = s.main().Alarm();
        QCOMPARE(AppInfo->ReAlarmMinutes(), 3); // the default

        const std::string tranId = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
        QVERIFY(!tranId.empty());
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(s.counters.newOrderPopups, 1);
        QVERIFY(alarm.RingUntilClick());
        alarm.ClearRingUntilClick(); // the owner's click anywhere
        const int played = alarm.Player().PlayCount();

        clock.advanceSeconds(120);
        watch.Refresh();
        QCOMPARE(watch.ReAlarmCount(), 0);
        QVERIFY(!alarm.RingUntilClick());

        // The new-order alarm switched off: no ring, no raise.
        AppInfo->SetUseSoundAlert(30);
        clock.advanceSeconds(70);
        watch.Refresh();
        QCOMPARE(watch.ReAlarmCount(), 0);
        QVERIFY(!alarm.RingUntilClick());
        AppInfo->SetUseSoundAlert(31);

        clock.advanceSeconds(180);
        watch.Refresh();
        QCOMPARE(watch.ReAlarmCount(), 1);
        QVERIFY(alarm.RingUntilClick());
        QCOMPARE(alarm.Player().PlayCount(), played + 1);
        QCOMPARE(s.counters.newOrderPopups, 2);
        // Again only after a further 3 minutes.
        clock.advanceSeconds(60);
        watch.Refresh();
        QCOMPARE(watch.ReAlarmCount(), 1);

        // The order is cancelled on the platform while it rings: nothing waits, the ring ends at once
        // (no click anywhere).
        QVERIFY(alarm.RingUntilClick());
        QVERIFY(s.sim.CancelOnPlatform(tranId));
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), 3);
        QVERIFY(!alarm.RingUntilClick());
        QVERIFY(!alarm.Player().IsPlaying());
        QVERIFY(alarm.Player().FileName().isEmpty());

        // The next order rings (the server's clock moved with this one); accepting it, the last one
        // waiting, ends the ring.
        const qint64 ahead = QDateTime::currentDateTime().secsTo(clock.now());
        QVERIFY(s.sim.Control("PUT", "clock", Json{{"offset_seconds", ahead}}).Status == 200);
        const std::string next = s.sim.EnqueueOrder(SimulatorFixture::kBunsikShop);
        QVERIFY(PollOnce(s.main()));
        QVERIFY(alarm.RingUntilClick());
        AcceptWithThirtyMinutes(s.main(), QString::fromStdString(next));
        QVERIFY(!alarm.RingUntilClick());
        // The list is counted again once the order window's closing message is handled.
        QTRY_VERIFY(alarm.Player().FileName().isEmpty());

        // Nothing waits: no ring however long.
        clock.advanceSeconds(600);
        watch.Refresh();
        QCOMPARE(watch.ReAlarmCount(), 1);
        QVERIFY(!alarm.RingUntilClick());
    }

    // Each line of the ready-for-service check turns red (or "확인 불가") on its own fault.
    void readyCheckLinesShowFaults() {
        DeskSession s;
        QVERIFY(s.started);
        // The server's clock 10 minutes and a half ahead of this machine.
        QVERIFY(s.sim.Control("PUT", "clock", Json{{"offset_seconds", 630}}).Status == 200);
        // The desk prints through a link that goes with the printer: the terminal's own number is
        // taken again at once by the next pseudo-terminal any program opens (another test's printer).
        vprinter::TPseudoTerminalPrinter pty;
        QTemporaryDir linkFolder;
        const QString link = linkFolder.filePath(QStringLiteral("printer"));
        QString error;
        QVERIFY2(pty.Start(&error, link), qPrintable(error));
        s.freeBytes = qint64(50) * 1024 * 1024;
        QVERIFY(OpenLoggedIn(s, [&] {
            AppInfo->SetPrintSetting(link, 0, 9600, 8, 0, 0, 3);
            AppInfo->SetUsePrinter(true);
        }));
        desk::TDeskWatch& watch = s.windows->watch();
        TFrmReadyCheck* ready = watch.ReadyCheck();
        QVERIFY(ready && ready->isVisible());
        QTRY_COMPARE(ready->Line(TFrmReadyCheck::lnPrinter).Light, TLight::Green);
        QCOMPARE(ready->Line(TFrmReadyCheck::lnClock).Light, TLight::Red);
        QVERIFY(ready->Line(TFrmReadyCheck::lnClock).Text.startsWith(QStringLiteral("서버와 10분")));
        QCOMPARE(ready->Line(TFrmReadyCheck::lnDisk).Light, TLight::Red);
        QTRY_COMPARE(ready->Line(TFrmReadyCheck::lnSound).Text, QStringLiteral("소리 확인 불가"));
        QCOMPARE(ready->Line(TFrmReadyCheck::lnSound).Light, TLight::Unknown);
        QCOMPARE(StatusLine(s).Item(TFrDeskStatusLine::Sound).Light, TLight::Unknown);
        QVERIFY(!ready->AutoCloseArmed());

        // "시험 인쇄" writes the test page on the desk's printer thread; the button is back afterwards.
        pty.TakeReceived();
        QTest::mouseClick(ready->TestPrintButton(), Qt::LeftButton);
        QTRY_VERIFY(pty.Received().contains(ToEucKr(QStringLiteral("테스트를 완료했습니다."))));
        QTRY_VERIFY(ready->TestPrintButton()->isEnabled());

        // The pseudo-terminal goes: the printer's line turns red when asked again, also when the
        // check the test print started is still under way (its answer predates the click).
        pty.Stop();
        s.main().SelectTab(Main::ConfigTab);
        QTest::mouseClick(s.main().findChild<QWidget*>(QStringLiteral("btnReadyCheck")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ready->Line(TFrmReadyCheck::lnPrinter).Light, TLight::Red, 15000);
        QCOMPARE(StatusLine(s).Item(TFrDeskStatusLine::Printer).Light, TLight::Red);

        // The auto-start switch.
        const bool before = IsAutoRunSet();
        QTest::mouseClick(ready->AutoStartButton(), Qt::LeftButton);
        QCOMPARE(IsAutoRunSet(), !before);
        QCOMPARE(ready->Line(TFrmReadyCheck::lnAutoStart).Light, before ? TLight::Amber : TLight::Green);
        SetAutoRun(before);
    }

    // A login answer without the server's time: the gap is not known, so the clock line says so
    // instead of showing a gap of nothing in green.
    void clockUnknownWithoutServerTime() {
        DeskSession s;
        QVERIFY(s.started);
        QVERIFY(s.sim.Control("PUT", "clock", Json{{"offset_seconds", 0}, {"server_time", false}}).Status ==
                200);
        QVERIFY(OpenLoggedIn(s));
        TFrmReadyCheck* ready = s.windows->watch().ReadyCheck();
        QVERIFY(ready && ready->isVisible());
        QCOMPARE(ready->Line(TFrmReadyCheck::lnClock).Light, TLight::Unknown);
        QCOMPARE(ready->Line(TFrmReadyCheck::lnClock).Text, QStringLiteral("확인 불가"));
    }

    // The sound line follows the sound server: a null sink answers green, muted or at zero red, a
    // server that stopped "확인 불가" (never green). "알림음 시험" plays the chosen sound once.
    void soundLineFollowsTheSoundServer() {
        PrivatePulse pulse;
        QString error;
        if (!pulse.Start(&error))
            QSKIP(qPrintable(QStringLiteral("no PulseAudio server could be started here: ") + error));
        // Every other line of the ready-for-service check green as well: a printer, the auto-start.
        vprinter::TPseudoTerminalPrinter pty;
        QVERIFY2(pty.Start(&error), qPrintable(error));
        const bool autoStart = IsAutoRunSet();
        const auto restore = qScopeGuard([autoStart] { SetAutoRun(autoStart); });
        DeskSession s;
        QVERIFY(OpenLoggedIn(s, [&] {
            AppInfo->SetPrintSetting(pty.DevicePath(), 0, 9600, 8, 0, 0, 3);
            AppInfo->SetUsePrinter(true);
            SetAutoRun(true);
        }));
        desk::TDeskWatch& watch = s.windows->watch();
        TFrDeskStatusLine& line = StatusLine(s);
        QSignalSpy checked(&watch, &desk::TDeskWatch::SoundChecked);
        const auto check = [&] {
            const int before = checked.count();
            watch.CheckSoundOutput();
            return QTest::qWaitFor([&] { return checked.count() > before; }, 15000);
        };
        QVERIFY(check());
        QCOMPARE(line.Item(TFrDeskStatusLine::Sound).Light, TLight::Green);
        QCOMPARE(line.Text(TFrDeskStatusLine::Sound), QStringLiteral("소리 켜짐 · 볼륨 100%"));
        QCOMPARE(watch.ReadyCheck()->Line(TFrmReadyCheck::lnSound).Light, TLight::Green);
        // All green once a cycle was answered: the window closes by itself 10 s later, not before.
        QVERIFY(PollOnce(s.main()));
        TFrmReadyCheck* ready = watch.ReadyCheck();
        QVERIFY(ready->AllGreen());
        QVERIFY(ready->AutoCloseArmed());
        QTest::qWait(TFrmReadyCheck::kAutoCloseMs - 2000);
        QVERIFY(ready->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!ready->isVisible(), 5000);
        const int asked = checked.count();
        watch.ShowReadyCheck(); // again, from 매장관리: it asks the sound server again
        QVERIFY(ready->isVisible());
        QTRY_VERIFY(checked.count() > asked);

        QVERIFY(
            pulse.Pactl({QStringLiteral("set-sink-mute"), QStringLiteral("tavtest"), QStringLiteral("1")}));
        QVERIFY(check());
        QCOMPARE(line.Item(TFrDeskStatusLine::Sound).Light, TLight::Red);
        QCOMPARE(line.Text(TFrDeskStatusLine::Sound), QStringLiteral("소리가 나지 않습니다 · 음소거"));
        QCOMPARE(watch.ReadyCheck()->Line(TFrmReadyCheck::lnSound).Light, TLight::Red);

        QVERIFY(
            pulse.Pactl({QStringLiteral("set-sink-mute"), QStringLiteral("tavtest"), QStringLiteral("0")}));
        QVERIFY(pulse.Pactl(
            {QStringLiteral("set-sink-volume"), QStringLiteral("tavtest"), QStringLiteral("0%")}));
        QVERIFY(check());
        QCOMPARE(line.Text(TFrDeskStatusLine::Sound), QStringLiteral("소리가 나지 않습니다 · 볼륨 0%"));

        // The chosen sound's file is gone: told on the line, whatever the server says.
        const QString noti1 = QDir(s.env.programFolder()).filePath(QStringLiteral("Resources/noti1.wav"));
        const QString kept = noti1 + QStringLiteral(".kept");
        QVERIFY(QFile::rename(noti1, kept));
        QVERIFY(check());
        QCOMPARE(line.Item(TFrDeskStatusLine::Sound).Light, TLight::Red);
        QCOMPARE(line.Text(TFrDeskStatusLine::Sound),
                 QStringLiteral("소리가 나지 않습니다 · 알림음 파일 없음 (noti1.wav)"));
        QVERIFY(QFile::rename(kept, noti1));

        pulse.Stop();
        QVERIFY(check());
        QCOMPARE(line.Item(TFrDeskStatusLine::Sound).Light, TLight::Unknown);
        QCOMPARE(line.Text(TFrDeskStatusLine::Sound), QStringLiteral("소리 확인 불가"));

        // "알림음 시험" plays the chosen sound once.
        QTest::mouseClick(watch.ReadyCheck()->TestSoundButton(), Qt::LeftButton);
        QCOMPARE(watch.TestPlayer().PlayCount(), 1);
        QVERIFY(watch.TestPlayer().FileName().endsWith(QStringLiteral("/noti1.wav")));
    }
};

QTEST_MAIN(TestDeskStatus)
#include "test_deskstatus.moc"
