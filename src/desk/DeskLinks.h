#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tav::desk {

// What the main window asks of windows and subsystems that live elsewhere (tray popups, sounds,
// notice, shop and alarm dialogs, printer setup, tutorial). An empty entry does nothing,
// so the desk runs while those parts are still placeholders.
struct TDeskLinks {
    // Emergency notice: the check run before auto-login and in each poll cycle, and the flag that
    // pauses the ticks while the notice is open.
    std::function<void()> CheckEmergencyNotice;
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
    std::function<bool(QWidget* owner)> ShowTutorial;

    // Printing: port name of the current printer (empty when none), and the on/off switch that may ask
    // the owner first.
    std::function<QString()> CurrentPrinterPort;
    std::function<void(bool on)> SetUsePrinterAsking;

    // Floating button: asks the window it reported to close and waits for it.
    std::function<void(qint64 handle)> CloseFloatingWindow;
};

} // namespace tav::desk
