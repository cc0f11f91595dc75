#pragma once

#include "desk/MainWindow.h"

#include <QPointer>
#include <vector>

namespace tav::desk {

// Every window of the desk, created once at start in a fixed order and kept until the end.
class DeskWindows {
public:
    DeskWindows();
    ~DeskWindows();
    DeskWindows(const DeskWindows&) = delete;
    DeskWindows& operator=(const DeskWindows&) = delete;

    TFrmTavdeskMain& main() { return *m_main; }
    // Class names in creation order, for checks and support.
    QStringList classNames() const;

private:
    std::unique_ptr<TFrmTavdeskMain> m_main;
    std::vector<QPointer<QWidget>> m_windows; // owned by the main window through parenting
};

} // namespace tav::desk
