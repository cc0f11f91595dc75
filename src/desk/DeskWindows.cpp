#include "desk/DeskWindows.h"

#include "desk/ShellWindow.h"

namespace tav::desk {

DeskWindows::DeskWindows() : m_main(std::make_unique<TFrmTavdeskMain>()) {
    m_windows.emplace_back(m_main.get());
    // The other windows, in the order they are created; each subsystem fills its own.
    const std::pair<const char*, const char*> shells[] = {
        {"TfrmBlackLayer", "Black Layer"},
        {"TFrmBConfirmMessage", ""},
        {"TfrmPrinterTest", "Printer Test"},
        {"TFrmStatusPopup", ""},
        {"TFrmMediaInfo", "운영정보"},
        {"TFrmAlarmConfig", "알림설정"},
        {"TForm1", ""},
        {"TFrmOrderDetail", ""},
        {"TFrmTutorial", "Tutorial"},
        {"TfrmEmergencyPopup", ""},
        {"TDM", ""},
    };
    for (const auto& [className, caption] : shells)
        m_windows.emplace_back(
            new ShellWindow(QString::fromUtf8(className), QString::fromUtf8(caption), m_main.get()));
}

DeskWindows::~DeskWindows() = default;

QStringList DeskWindows::classNames() const {
    QStringList names;
    for (const auto& window : m_windows)
        if (window)
            names.append(window->objectName());
    return names;
}

} // namespace tav::desk
