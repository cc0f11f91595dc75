/*
 * Stacks whole pages with no frame and no margins. AddPage gives each page its name as object name
 * and returns its stack index.
 */
#include "controls/QvPageControl.h"

namespace tav::controls {

TQvPageControl::TQvPageControl(QWidget* parent) : QStackedWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
}

int TQvPageControl::AddPage(QWidget* page, const QString& name) {
    page->setObjectName(name);
    return addWidget(page);
}

} // namespace tav::controls
