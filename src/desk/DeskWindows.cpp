#include "desk/DeskWindows.h"

#include "desk/BlackLayer.h"
#include "desk/ConfirmMessage.h"
#include "desk/ShellWindow.h"
#include "desk/StatusPopup.h"

namespace tav::desk {

DeskWindows::DeskWindows() : m_main(std::make_unique<TFrmTavdeskMain>()) {
    TFrmTavdeskMain* main = m_main.get();
    m_windows.emplace_back(main);
    // The other windows in the order they are created; the ones of later subsystems are shells here.
    const auto shell = [main](const char* className, const char* caption) {
        return new ShellWindow(QString::fromUtf8(className), QString::fromUtf8(caption), main);
    };
    m_windows.emplace_back(new TfrmBlackLayer(main));
    m_windows.emplace_back(new TFrmBConfirmMessage(main));
    m_windows.emplace_back(shell("TfrmPrinterTest", "Printer Test"));
    m_windows.emplace_back(new TFrmStatusPopup(main));
    m_windows.emplace_back(shell("TFrmMediaInfo", "운영정보"));
    m_windows.emplace_back(shell("TFrmAlarmConfig", "알림설정"));
    m_windows.emplace_back(shell("TForm1", ""));
    m_windows.emplace_back(shell("TFrmOrderDetail", ""));
    m_windows.emplace_back(shell("TFrmTutorial", "Tutorial"));
    m_windows.emplace_back(shell("TfrmEmergencyPopup", ""));
    m_windows.emplace_back(shell("TDM", ""));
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
