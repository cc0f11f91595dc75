#pragma once

#include "desk/MainWindow.h"
#include "platform/FloatingLink.h"

#include <functional>
#include <memory>

namespace tav::alerts {
class TTrayPopupList;
class TEmergencyNoticeCheck;
class TFrmAlarmConfig;
class TfrmEmergencyPopup;
} // namespace tav::alerts

namespace tav {
class TfrmPrinterTest;
class TPrintService;
} // namespace tav

namespace tav::chat {
class TBranchChat;
}

namespace tav::desk {

class TDeskWatch;

// Every window of the desk, each made once and kept until the end. The main window is made first;
// the others (dim layer, message boxes, settings windows, order window, tutorial, notice, ...) are made
// in the event loop's idle time after the main window's first paint, one at a time in a fixed order,
// or earlier when something asks for one.
class DeskWindows {
public:
    DeskWindows();
    ~DeskWindows();
    DeskWindows(const DeskWindows&) = delete;
    DeskWindows& operator=(const DeskWindows&) = delete;

    TFrmTavdeskMain& main() { return *m_main; }
    // Class names in creation order, for checks and support; makes the windows not made yet.
    QStringList classNames() const;
    // How many windows (and pages of the main window the login page does not show) are still to be
    // made.
    int deferredLeft() const;
    // Runs `work` once the login page's first paint is done, when the rest starts being made.
    void AfterFirstPaint(std::function<void()> work);

    alerts::TTrayPopupList& trayPopups() { return *m_trayPopups; }
    // The desk's end of the floating button's link.
    platform::FloatingLinkServer& floatingLink() { return *m_floatingLink; }
    // The branch chat: its client exists between a login and the logout when "Pref.ini" names a chat
    // service. Its OpenBranchChat is the delivery-agency tab's "메세지".
    chat::TBranchChat& branchChat() { return *m_chat; }
    // The status line under the order lists and what keeps it (owned by the main window).
    TDeskWatch& watch() { return *m_watch; }
    // Printing on port printers: printer thread, printer state, journal and queue.
    TPrintService& printService() { return *m_printService; }

private:
    class TrayHost;
    struct Deferred;
    // Makes the next window not made yet; false when none is left.
    bool BuildNextDeferred() const;
    // Tray notes, sounds and the notice reach the main window only through its links.
    void LinkAlerts();
    // The printer setup, the current printer and the settings tab's printer row.
    void LinkPrinting();
    // The floating button reaches the main window only through this link.
    void LinkFloatingButton();
    // The branch chat: made at login, refreshed by the message timer, opened by the rider header and
    // the chat tray note, reporting news as chat tray notes.
    void LinkChat();
    // The status line, the server's tray note, the printer's line and the ready-for-service check.
    void LinkStatus();

    // Declared before the main window so that they outlive it: its destruction still closes the
    // tray notes through its links.
    std::unique_ptr<TrayHost> m_trayHost;
    std::unique_ptr<alerts::TTrayPopupList> m_trayPopups;
    std::unique_ptr<alerts::TEmergencyNoticeCheck> m_noticeCheck;
    std::unique_ptr<platform::FloatingLinkServer> m_floatingLink;
    // Outlives the main window, whose end still closes the chat through its links.
    std::unique_ptr<chat::TBranchChat> m_chat;
    // Outlives the main window, whose order link prints through it.
    std::unique_ptr<TPrintService> m_printService;
    // The other windows (owned by the main window through parenting) and how to make them; outlives
    // the main window, whose links reach them through it.
    std::unique_ptr<Deferred> m_deferred;
    std::unique_ptr<TFrmTavdeskMain> m_main;
    TDeskWatch* m_watch = nullptr;
};

} // namespace tav::desk
