/*
 * Builds the shell window, using the class name as its object name and keeping it for className().
 */
#include "desk/ShellWindow.h"

namespace tav::desk {

ShellWindow::ShellWindow(const QString& className, const QString& caption, QWidget* parent)
    : QDialog(parent), m_className(className) {
    setObjectName(className);
    setWindowTitle(caption);
}

} // namespace tav::desk
