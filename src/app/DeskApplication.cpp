/*
 * Catches exceptions thrown during event delivery, passes their text to the handler if one is set,
 * and reports the event as unhandled.
 */
#include "app/DeskApplication.h"

#include <exception>

namespace tav::app {

TDeskApplication::TDeskApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TDeskApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (FHandler)
            FHandler(QString::fromUtf8(e.what()));
    } catch (...) {
        if (FHandler)
            FHandler(QStringLiteral("unknown error"));
    }
    return false;
}

} // namespace tav::app
