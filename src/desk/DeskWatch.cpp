/*
 * TDeskWatch is driven by the main window's auto-commit tick and by its login and server-cycle
 * signals. Each Refresh runs only on the main page. It updates the server line, sounds and notes a
 * change of reachability, rings again for old waiting orders, and starts sound and printer checks
 * when their intervals have passed. The checks are coroutines guarded by running flags and a
 * QPointer to the watch, so the watch may be destroyed mid-await. Leaving the main page counts as
 * a logout. The status line and the ready window are filled from the same items.
 */
#include "desk/DeskWatch.h"

#include "alerts/NewOrderAlarm.h"
#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/SystemHelpers.h"
#include "desk/MainWindow.h"
#include "desk/ReadyCheck.h"
#include "desk/StatusLine.h"
#include "desk/orders/OrdersTab.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace tav::desk {

namespace {
const QString kUnreachableNote =
    QStringLiteral("주문 서버에 연결할 수 없습니다.\r주문을 받지 못하고 있습니다.");
const QString kRecoveredNote = QStringLiteral("주문 서버 연결이 복구되었습니다.");
const QString kWaitingNote = QStringLiteral("접수하지 않은 주문이 있습니다.");
} // namespace

TDeskWatch::TDeskWatch(TFrmTavdeskMain& main, QObject* parent) : QObject(parent), FMain(main) {
    connect(&main.AutoCommitTimer(), &QTimer::timeout, this, &TDeskWatch::Refresh);
    connect(&main, &TFrmTavdeskMain::LoginSucceeded, this, &TDeskWatch::LoggedIn);
    connect(&main, &TFrmTavdeskMain::ServerCycleEnded, this, &TDeskWatch::CycleEnded);
    // A desk sound that cannot be played is told on the status line, not only in the log.
    for (alerts::TSoundPlayer* player : {&main.Alarm().Player(), &FUnreachablePlayer, &FTestPlayer}) {
        connect(player, &alerts::TSoundPlayer::Failed, this, &TDeskWatch::PlayFailed);
        connect(player, &alerts::TSoundPlayer::Finished, this, [this] {
            if (FPlayFailed) {
                FPlayFailed = false;
                Refresh();
            }
        });
    }
    // The watch's own players close after each play; the order bell's player is left as it is.
    connect(&FUnreachablePlayer, &alerts::TSoundPlayer::Finished, &FUnreachablePlayer,
            &alerts::TSoundPlayer::Close);
    connect(&FTestPlayer, &alerts::TSoundPlayer::Finished, &FTestPlayer, &alerts::TSoundPlayer::Close);
}

// The line must not be null here, since it is used at once. An empty printer text means no check
// has answered yet.
void TDeskWatch::AttachLists(orders::TFrOrdersTab& lists, TFrDeskStatusLine* line) {
    connect(&lists, &orders::TFrOrdersTab::WaitingCounted, this, &TDeskWatch::WaitingCounted);
    FLine = line;
    FLine->SetItem(TFrDeskStatusLine::Server, FServer.Item(platform::Now(), Term()));
    // The printer's last answer, or the check still to come.
    FLine->SetItem(TFrDeskStatusLine::Printer,
                   FPrinter.Text.isEmpty() ? TPrinterLine{TLight::Unknown, QStringLiteral("프린터 확인 중")}
                                           : FPrinter);
    FLine->SetItem(TFrDeskStatusLine::Sound, SoundItem());
}

TDeskWatch::~TDeskWatch() = default;

bool TDeskWatch::ReadyShown() const {
    const TFrmReadyCheck* ready = FReady;
    return ready != nullptr && ready->isVisible();
}

// With no settings, a term of 30 is used, so cycles are judged every 31 ticks.
int TDeskWatch::Term() const {
    // A cycle every term + 1 ticks.
    return (AppInfo ? AppInfo->OrderCheckTerm() : 30) + 1;
}

// A new login starts with nothing known: the down state and the note and re-ring times are
// cleared. The checks are started, and the ready window opens on each login.
void TDeskWatch::LoggedIn() {
    FServer.Start(platform::Now());
    FDown = false;
    FLastDownNote = QDateTime();
    FLastReAlarm = QDateTime();
    CheckSoundOutput();
    CheckPrinter();
    Refresh();
    ShowReadyCheck();
}

void TDeskWatch::LoggedOut() {
    FServer.Stop();
    FDown = false;
    FWaiting = 0;
    // Shows the not-logged-in server item.
    if (FLine)
        FLine->SetItem(TFrDeskStatusLine::Server, FServer.Item(platform::Now(), Term()));
}

void TDeskWatch::CycleEnded(bool reached) {
    if (!reached)
        PrintLog(13, QStringLiteral("DeskWatch: the order server did not answer this cycle"));
    FServer.CycleEnded(reached, platform::Now());
    Refresh();
}

void TDeskWatch::Refresh() {
    // Leaving the main page ends the login's server state once, only while it is running.
    if (FMain.CurrentPage() != TFrmTavdeskMain::MainPage) {
        if (FServer.Running())
            LoggedOut();
        return;
    }
    const QDateTime now = platform::Now();
    // While the emergency notice shows, no cycle can run, so the hold keeps the silence from
    // counting as the server being down.
    if (FMain.Links().NoticeShowing && FMain.Links().NoticeShowing())
        FServer.Hold(now);
    UpdateServer(now);
    CheckReAlarm(now);
    // The sound is checked every 10 minutes and the printer every 60 seconds, each only when no
    // check of its kind is running.
    if (!FSoundCheckRunning && (!FSinceSoundCheck.isValid() || FSinceSoundCheck.elapsed() >= kSoundCheckMs))
        CheckSoundOutput();
    if (!FPrinterCheckRunning &&
        (!FSincePrinterCheck.isValid() || FSincePrinterCheck.elapsed() >= kPrinterCheckMs))
        CheckPrinter();
    if (FLine)
        FLine->SetItem(TFrDeskStatusLine::Sound, SoundItem());
    if (ReadyShown())
        FillReadyCheck();
}

void TDeskWatch::UpdateServer(const QDateTime& now) {
    if (FLine)
        FLine->SetItem(TFrDeskStatusLine::Server, FServer.Item(now, Term()));
    const bool down = FServer.IsDown(now, Term());
    // A note and the unreachable sound come on the first down refresh and then every 300 seconds
    // while down. For example, down at 10:00:00 sounds at once, again at 10:05:00, and not at
    // 10:04:59. Recovery is noted only on the transition from down to up.
    if (down &&
        (!FDown || !FLastDownNote.isValid() || FLastDownNote.secsTo(now) >= kServerNoteRepeatSeconds)) {
        if (!FDown)
            PrintLog(13, QStringLiteral("DeskWatch: the order server is unreachable"));
        FLastDownNote = now;
        // Its own sound, never the order bell.
        FUnreachablePlayer.Play(QString::fromLatin1(kUnreachableSound));
        ShowServerNote(kUnreachableNote);
    } else if (!down && FDown) {
        PrintLog(13, QStringLiteral("DeskWatch: the order server answers again"));
        FLastDownNote = QDateTime();
        FUnreachablePlayer.Close();
        ShowServerNote(kRecoveredNote);
    }
    FDown = down;
}

void TDeskWatch::ShowServerNote(const QString& message) {
    // Both the signal and the optional link receive the note; a missing link is skipped.
    Q_EMIT ServerNote(message);
    if (FMain.Links().ShowServerNote)
        FMain.Links().ShowServerNote(message);
}

void TDeskWatch::WaitingCounted(int waiting) {
    FWaiting = waiting;
    // A new count forces the oldest waiting order to be read again at the next re-ring check.
    FOldestRead = false;
    if (waiting > 0)
        return;
    // Nothing waits any more: the ring ends at once, and the next order counts afresh.
    FLastReAlarm = QDateTime();
    FMain.Alarm().Stop();
}

void TDeskWatch::CheckReAlarm(const QDateTime& now) {
    // For example, 5 minutes means 300 seconds. A re-ring needs the last one to be at least 300
    // seconds ago and the oldest waiting order at least 300 seconds old. Zero or fewer minutes
    // switches re-ringing off.
    const int minutes = AppInfo ? AppInfo->ReAlarmMinutes() : 0;
    if (minutes <= 0 || FWaiting <= 0 || !DBHandler)
        return;
    const qint64 every = qint64{minutes} * 60;
    if (FLastReAlarm.isValid() && FLastReAlarm.secsTo(now) < every)
        return;
    // The oldest waiting order is read once per change of the counters, not every second.
    if (!FOldestRead) {
        FOldestRead = true;
        FOldestWaiting = QDateTime();
        TListFilter waiting;
        waiting.Statuses = {osNew};
        for (const TOrderRow& row : DBHandler->GetList(waiting)) {
            const QDateTime arrived = ParseOrderTime(row.OrderDateTime);
            if (arrived.isValid() && (!FOldestWaiting.isValid() || arrived < FOldestWaiting))
                FOldestWaiting = arrived;
        }
    }
    // Order times are the server's: the login's clock gap is taken off as the waiting reminder does.
    const QDateTime serverNow = now.addSecs(-(AppInfo ? AppInfo->ServerTimeGap() : 0));
    if (!FOldestWaiting.isValid() || FOldestWaiting.secsTo(serverNow) < every)
        return;
    // Set before ringing, so a refused ring still waits a full interval. FReAlarms counts only
    // rings that actually happened.
    FLastReAlarm = now;
    if (!FMain.RingAgain(kWaitingNote))
        return;
    ++FReAlarms;
    PrintLog(7,
             QStringLiteral("DeskWatch: orders still waiting after %1 minutes, ringing again").arg(minutes));
}

void TDeskWatch::PlayFailed() {
    FPlayFailed = true;
    Refresh();
}

TStatusItem TDeskWatch::SoundItem() const {
    // Priority order: a missing file, then a failed play, then no check yet, then the output
    // state. NoServer stays Unknown, and any other state that is not Ok is red.
    if (!FMissingSound.isEmpty())
        return {TLight::Red,
                QStringLiteral("소리가 나지 않습니다 · 알림음 파일 없음 (%1)").arg(FMissingSound)};
    if (FPlayFailed)
        return {TLight::Red, QStringLiteral("소리가 나지 않습니다 · 알림음 재생 실패")};
    if (!FSoundChecked)
        return {TLight::Unknown, QStringLiteral("소리 확인 중")};
    switch (FSoundOutput.State) {
    case alerts::TSoundOutput::Ok:
        return {TLight::Green, FSoundOutput.Text()};
    case alerts::TSoundOutput::NoServer:
        return {TLight::Unknown, FSoundOutput.Text()};
    default:
        return {TLight::Red, FSoundOutput.Text()};
    }
}

QCoro::Task<> TDeskWatch::CheckSoundOutput() {
    // A second call during a check returns at once. The interval timer starts at the ask, not at
    // the answer.
    if (FSoundCheckRunning)
        co_return;
    FSoundCheckRunning = true;
    FSinceSoundCheck.start();
    const QPointer<TDeskWatch> self(this);
    // The query runs on a worker, so the GUI thread does not wait on the sound server.
    QFuture<alerts::TSoundOutput> asked = RunOnWorker([] { return alerts::QuerySoundOutput(); });
    const alerts::TSoundOutput output = co_await asked;
    if (!self)
        co_return;
    FSoundCheckRunning = false;
    // Logged only on the first answer or when the state changed.
    if (output.State != FSoundOutput.State || !FSoundChecked)
        PrintLog(7, QStringLiteral("DeskWatch: sound output - ") + output.Text() +
                        (output.Detail.isEmpty() ? QString()
                                                 : QStringLiteral(" (") + output.Detail + QLatin1Char(')')));
    FSoundOutput = output;
    FSoundChecked = true;
    // The player plays a missing file as silence: it is told here instead, with the output.
    QString missing;
    // The first of the two sounds that is not a readable file is reported. It is logged only when
    // it differs from the last one reported.
    for (const QString& name : {alerts::NewOrderSoundName(), QString::fromLatin1(kUnreachableSound)}) {
        const QFileInfo file(alerts::SoundFilePath(name));
        if (!file.isFile() || !file.isReadable()) {
            missing = name;
            break;
        }
    }
    if (missing != FMissingSound && !missing.isEmpty())
        PrintLog(13, QStringLiteral("DeskWatch: sound file missing or unreadable - ") +
                         alerts::SoundFilePath(missing));
    FMissingSound = missing;
    if (FLine)
        FLine->SetItem(TFrDeskStatusLine::Sound, SoundItem());
    // The timer restarted at the ask keeps this Refresh from starting another sound check.
    Refresh();
    Q_EMIT SoundChecked();
}

QCoro::Task<> TDeskWatch::CheckPrinter() {
    // Without a printer link nothing is asked. A call during a check only marks that one more
    // check should follow.
    if (!FMain.Links().PrinterLine)
        co_return;
    if (FPrinterCheckRunning) {
        FPrinterCheckAgain = true;
        co_return;
    }
    FPrinterCheckRunning = true;
    FSincePrinterCheck.start();
    const QPointer<TDeskWatch> self(this);
    try {
        QCoro::Task<TPrinterLine> asked = FMain.Links().PrinterLine();
        const TPrinterLine line = co_await std::move(asked);
        if (!self)
            co_return;
        FPrinter = line;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        PrintLog(13, QStringLiteral("DeskWatch: printer check failed: ") + QString::fromUtf8(e.what()));
        FPrinter = {TLight::Unknown, QStringLiteral("프린터 확인 불가")};
    }
    FPrinterCheckRunning = false;
    ShowPrinter(FPrinter);
    // The flag is cleared and at most one more check is run.
    if (std::exchange(FPrinterCheckAgain, false))
        CheckPrinter();
}

void TDeskWatch::ShowPrinter(const TPrinterLine& line) {
    FPrinter = line;
    // A state the printer reported by itself restarts the interval, postponing the periodic check
    // by 60 seconds.
    FSincePrinterCheck.start();
    if (FLine)
        FLine->SetItem(TFrDeskStatusLine::Printer, FPrinter);
    if (ReadyShown())
        FillReadyCheck();
    Q_EMIT PrinterChecked();
}

void TDeskWatch::TestSound() {
    FTestPlayer.Play(alerts::NewOrderSoundName());
}

QCoro::Task<> TDeskWatch::TestPrint() {
    const QPointer<TDeskWatch> self(this);
    const QPointer<QPushButton> button = FReady ? FReady->TestPrintButton() : nullptr;
    // The failure starts as a non-empty text, so a missing link or an exception still shows the
    // failure message.
    QString failure = QStringLiteral("no printer link");
    try {
        if (FMain.Links().TestPrint) {
            if (button)
                button->setEnabled(false);
            QCoro::Task<QString> print = FMain.Links().TestPrint();
            failure = co_await std::move(print);
        }
    } catch (const std::exception& e) {
        PrintLog(13, QStringLiteral("DeskWatch: test print failed: ") + QString::fromUtf8(e.what()));
    }
    // The button is re-enabled even when the watch is gone, since it has its own QPointer.
    if (button)
        button->setEnabled(true);
    if (!self)
        co_return;
    if (!failure.isEmpty())
        FMain.ShowStatus(QStringLiteral("시험 인쇄를 할 수 없습니다.\r프린터 설정을 확인해주세요."), 5);
    CheckPrinter();
}

// Unlike the status line, the ready window shows no amber for the server: it is down, unknown or
// connected.
TStatusItem TDeskWatch::ServerReadyItem() const {
    const QDateTime now = platform::Now();
    if (!FServer.Running())
        return {TLight::Unknown, QStringLiteral("로그인 전")};
    if (FServer.IsDown(now, Term()))
        return {TLight::Red, QStringLiteral("주문 서버에 연결할 수 없습니다")};
    if (!FServer.EverReached())
        return {TLight::Unknown, QStringLiteral("주문 서버 확인 중")};
    return {TLight::Green, QStringLiteral("연결됨 · 로그인 확인됨")};
}

TStatusItem TDeskWatch::ClockItem() const {
    if (!AppInfo || !FServer.Running() || !AppInfo->ServerTimeKnown())
        return {TLight::Unknown, QStringLiteral("확인 불가")};
    const qint64 gap = AppInfo->ServerTimeGap();
    // For example, a gap of 125 seconds shows as 2 minutes 5 seconds. A gap over 300 seconds is
    // red, and over 60 is amber.
    const QString text = gap < 60 ? QStringLiteral("서버와 %1초 차이").arg(gap)
                                  : QStringLiteral("서버와 %1분 %2초 차이").arg(gap / 60).arg(gap % 60);
    if (gap > kClockRedSeconds)
        return {TLight::Red, text + QStringLiteral(" · PC 시계를 맞춰 주세요")};
    if (gap > kClockAmberSeconds)
        return {TLight::Amber, text};
    return {TLight::Green, text};
}

TStatusItem TDeskWatch::DiskItem() const {
    const qint64 bytes = FMain.FreeDiskBytes();
    if (bytes < 0)
        return {TLight::Unknown, QStringLiteral("확인 불가")};
    // For example, 15360 MB shows as 15GB. Below 100 MB is red, and below 200 MB is amber. A
    // negative byte count means the space could not be read.
    const qint64 mb = bytes / 1024 / 1024;
    const QString text = mb >= 10240 ? QStringLiteral("남은 공간 %1GB").arg(mb / 1024)
                                     : QStringLiteral("남은 공간 %1MB").arg(mb);
    if (mb < kDiskRedMB)
        return {TLight::Red, text + QStringLiteral(" · 주문을 받을 수 없습니다")};
    if (mb < kDiskAmberMB)
        return {TLight::Amber, text + QStringLiteral(" · 거의 찼습니다")};
    return {TLight::Green, text};
}

TStatusItem TDeskWatch::AutoStartItem() const {
    if (IsAutoRunSet())
        return {TLight::Green, QStringLiteral("기기 실행 시 자동실행 됩니다.")};
    return {TLight::Amber, QStringLiteral("자동실행이 설정되어 있지 않습니다.")};
}

void TDeskWatch::FillReadyCheck() {
    // Does nothing until the window has been made.
    if (!FReady)
        return;
    FReady->SetLine(TFrmReadyCheck::lnServer, ServerReadyItem());
    FReady->SetLine(TFrmReadyCheck::lnClock, ClockItem());
    FReady->SetLine(TFrmReadyCheck::lnPrinter, FPrinter);
    FReady->SetLine(TFrmReadyCheck::lnSound, SoundItem());
    FReady->SetLine(TFrmReadyCheck::lnDisk, DiskItem());
    FReady->SetLine(TFrmReadyCheck::lnAutoStart, AutoStartItem());
}

void TDeskWatch::ShowReadyCheck() {
    // The window and its connections are made only once; later calls just refill and reopen it.
    if (!FReady) {
        FReady = new TFrmReadyCheck(&FMain);
        connect(FReady, &TFrmReadyCheck::TestSoundClicked, this, &TDeskWatch::TestSound);
        connect(FReady, &TFrmReadyCheck::TestPrintClicked, this, [this] { TestPrint(); });
        connect(FReady, &TFrmReadyCheck::AutoStartClicked, this, [this] {
            PrintLog(3, QStringLiteral("btnAutoStart is Clicked"));
            SetAutoRun(!IsAutoRunSet());
            // After the auto-run setting is toggled, the config is reloaded and the lines are
            // refilled, so the auto-start line shows the new state.
            FMain.LoadConfig();
            FillReadyCheck();
        });
    }
    FillReadyCheck();
    FReady->Open(&FMain);
    // Asked again for the window: the printer and the sound may have changed since the last look.
    CheckPrinter();
    CheckSoundOutput();
}

} // namespace tav::desk
