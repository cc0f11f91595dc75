#pragma once

#include "alerts/SoundOutputCheck.h"
#include "alerts/SoundPlayer.h"
#include "desk/DeskStatus.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

namespace tav::orders {
class TFrOrdersTab;
}

namespace tav::desk {

class TFrmTavdeskMain;
class TFrDeskStatusLine;
class TFrmReadyCheck;

// Keeps the owner told whether the desk can take orders: the status line under the order lists
// (order server, printer, sound), the unreachable sound and its tray notes, the ring again of
// orders left waiting, the sound output check and the ready-for-service window. It reads the main
// window and reaches the rest through the main window's links.
class TDeskWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kServerNoteRepeatSeconds = 300;
    static constexpr int kSoundCheckMs = 10 * 60 * 1000;
    static constexpr int kPrinterCheckMs = 60 * 1000;
    static constexpr qint64 kDiskAmberMB = 200;
    static constexpr qint64 kDiskRedMB = 100;
    static constexpr qint64 kClockAmberSeconds = 60;
    static constexpr qint64 kClockRedSeconds = 300;
    static constexpr char kUnreachableSound[] = "unreachable.wav";

    explicit TDeskWatch(TFrmTavdeskMain& main, QObject* parent = nullptr);
    ~TDeskWatch() override;
    // The order lists and the status line under them, made after the start: the lists' waiting count
    // reaches the watch, and the line shows the watch's items from now on, filled with what is known.
    void AttachLists(orders::TFrOrdersTab& lists, TFrDeskStatusLine* line);

    // One refresh: the server line and its sound and notes, the ring again of waiting orders, the
    // sound and printer checks when due. It rides on the main window's auto-commit tick (every second
    // from the login to the logout), so that the line costs no wake-up of its own.
    void Refresh();
    const TServerState& Server() const { return FServer; }
    alerts::TSoundPlayer& UnreachablePlayer() { return FUnreachablePlayer; }
    alerts::TSoundPlayer& TestPlayer() { return FTestPlayer; }
    int ReAlarmCount() const { return FReAlarms; }

    // Asks the sound server (on a worker) and shows the answer; SoundChecked follows.
    QCoro::Task<> CheckSoundOutput();
    const alerts::TSoundOutput& SoundOutput() const { return FSoundOutput; }
    // Asks the printer link and shows the answer; PrinterChecked follows. Asked while a check runs,
    // it asks again once that one ended.
    QCoro::Task<> CheckPrinter();
    bool PrinterCheckRunning() const { return FPrinterCheckRunning; }
    // What the printer reported by itself (around a job, an idle question): shown as the answer of a check.
    void ShowPrinter(const TPrinterLine& line);
    // "알림음 시험": the chosen new-order sound once at the chosen volume.
    void TestSound();
    // "시험 인쇄": the test page through the printer link, its button disabled until it ended; a
    // failure is shown, and the printer is asked again.
    QCoro::Task<> TestPrint();

    // The ready-for-service window, made at its first use, filled and shown over the main window.
    void ShowReadyCheck();
    TFrmReadyCheck* ReadyCheck() const { return FReady; }

    // The lines as they stand now.
    TStatusItem SoundItem() const;
    TStatusItem ClockItem() const;
    TStatusItem DiskItem() const;
    TStatusItem AutoStartItem() const;
    TStatusItem ServerReadyItem() const;

Q_SIGNALS:
    void SoundChecked();
    void PrinterChecked();
    void ServerNote(const QString& message);

private:
    void LoggedIn();
    void LoggedOut();
    void CycleEnded(bool reached);
    void UpdateServer(const QDateTime& now);
    void CheckReAlarm(const QDateTime& now);
    void WaitingCounted(int waiting);
    void PlayFailed();
    void FillReadyCheck();
    bool ReadyShown() const;
    void ShowServerNote(const QString& message);
    int Term() const;

    TFrmTavdeskMain& FMain;
    QPointer<TFrDeskStatusLine> FLine;
    // Made at its first use, owned by the main window like the watch itself.
    TFrmReadyCheck* FReady = nullptr;
    TServerState FServer;
    alerts::TSoundPlayer FUnreachablePlayer;
    alerts::TSoundPlayer FTestPlayer;
    bool FDown = false;
    QDateTime FLastDownNote;
    // The ring again of waiting orders.
    int FWaiting = 0;
    QDateTime FLastReAlarm;
    QDateTime FOldestWaiting;
    bool FOldestRead = false;
    int FReAlarms = 0;
    // The sound: the server's answer, and whether the last play of a desk sound failed.
    alerts::TSoundOutput FSoundOutput;
    bool FSoundChecked = false;
    bool FSoundCheckRunning = false;
    bool FPlayFailed = false;
    QString FMissingSound; // a desk sound file that is not there or cannot be read
    QElapsedTimer FSinceSoundCheck;
    TPrinterLine FPrinter;
    bool FPrinterCheckRunning = false;
    // A check asked for while one ran: its answer may predate what made the owner ask (the ready
    // window, a test print), so one more follows.
    bool FPrinterCheckAgain = false;
    QElapsedTimer FSincePrinterCheck;
};

} // namespace tav::desk
