#pragma once

#include "desk/DeskStatus.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace tav::desk {

// What the main window asks of windows and subsystems that live elsewhere (tray popups, sounds,
// notice, shop and alarm dialogs, printer setup, tutorial). The desk's assembly sets every one; an
// empty entry (a test's own wiring) does nothing.
struct TDeskLinks {
    // Emergency notice: the check run before auto-login and in each poll cycle (awaited: it ends once
    // the document was examined and a notice it showed has closed), and the flag that pauses the
    // ticks while the notice is open.
    std::function<QCoro::Task<>()> CheckEmergencyNotice;
    std::function<bool()> NoticeShowing;

    // Tray popups.
    std::function<void(const QString& message, int count)> ShowNewOrder;
    std::function<void(const QString& message)> ShowImminentCancelation;
    std::function<void()> CloseAllNewOrder;
    std::function<void()> CloseAllTrayPopups;

    // Modal dialogs of the settings tab; the main window frames them with the dim layer.
    std::function<void(QWidget* owner)> ShowMediaInfo;
    std::function<void(QWidget* owner)> ShowAlarmConfig;
    // True when the setup ended with OK.
    std::function<bool(QWidget* owner)> ShowPrinterSetup;
    // True once the tutorial has been shown and closed.
    std::function<QCoro::Task<bool>(QWidget* owner)> ShowTutorial;

    // Printing: port name of the current printer (empty when none), and the on/off switch that may ask
    // the owner first.
    std::function<QString()> CurrentPrinterPort;
    std::function<void(bool on)> SetUsePrinterAsking;

    // Floating button: asks the window it reported to close and waits for it; starts the button once
    // the desk's end of their link listens.
    std::function<void(qint64 handle)> CloseFloatingWindow;
    std::function<void()> StartFloatingButton;

    // Branch chat: the owner's chat client made at login, a step of its own the desk does not wait for
    // (true when the installation has a chat service, the owner is registered and the desk's message
    // timer is to run), freed with its dialogs at logout; the message timer's refresh, which starts a
    // step of its own and returns; a chat dialog for a channel (the rider header's "라이더 메시지").
    std::function<QCoro::Task<bool>(const QString& ownerNo, const QString& ownerName)> ChatLogin;
    std::function<void()> ChatLogout;
    std::function<void()> CheckNewMessage;
    std::function<void(const QString& channel)> OpenChatChannel;
    // The branch channel's chat dialog, modal to `owner` and awaited until it closes (the
    // delivery-agency tab's "메세지"); false when there is no chat or no branch channel.
    std::function<QCoro::Task<bool>(QWidget* owner)> OpenBranchChat;
    // Whether a chat client exists now; the branch channel's unread count (the tab's "메세지" counter).
    std::function<bool()> HasChat;
    std::function<int()> BranchUnread;

    // The status line and the ready-for-service check: the one tray note about the order server;
    // the printer's state now (asked, not cached); the test print of the current printer, awaited
    // (empty when printed, else why not).
    std::function<void(const QString& message)> ShowServerNote;
    std::function<QCoro::Task<TPrinterLine>()> PrinterLine;
    std::function<QCoro::Task<QString>()> TestPrint;

    // Every link by name and whether it is set; an unset link is a button that silently does nothing.
    std::vector<std::pair<const char*, bool>> Entries() const {
        return {{"CheckEmergencyNotice", bool(CheckEmergencyNotice)},
                {"NoticeShowing", bool(NoticeShowing)},
                {"ShowNewOrder", bool(ShowNewOrder)},
                {"ShowImminentCancelation", bool(ShowImminentCancelation)},
                {"CloseAllNewOrder", bool(CloseAllNewOrder)},
                {"CloseAllTrayPopups", bool(CloseAllTrayPopups)},
                {"ShowMediaInfo", bool(ShowMediaInfo)},
                {"ShowAlarmConfig", bool(ShowAlarmConfig)},
                {"ShowPrinterSetup", bool(ShowPrinterSetup)},
                {"ShowTutorial", bool(ShowTutorial)},
                {"CurrentPrinterPort", bool(CurrentPrinterPort)},
                {"SetUsePrinterAsking", bool(SetUsePrinterAsking)},
                {"CloseFloatingWindow", bool(CloseFloatingWindow)},
                {"StartFloatingButton", bool(StartFloatingButton)},
                {"ChatLogin", bool(ChatLogin)},
                {"ChatLogout", bool(ChatLogout)},
                {"CheckNewMessage", bool(CheckNewMessage)},
                {"OpenChatChannel", bool(OpenChatChannel)},
                {"OpenBranchChat", bool(OpenBranchChat)},
                {"HasChat", bool(HasChat)},
                {"BranchUnread", bool(BranchUnread)},
                {"ShowServerNote", bool(ShowServerNote)},
                {"PrinterLine", bool(PrinterLine)},
                {"TestPrint", bool(TestPrint)}};
    }
};

// A link added above must be listed in Entries() too.
static_assert(sizeof(TDeskLinks) == 24 * sizeof(std::function<void()>), "list the new link in Entries()");

} // namespace tav::desk
