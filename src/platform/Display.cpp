/*
 * Sets QT_QPA_PLATFORM to offscreen only when it and both display variables are unset or empty.
 */
#include "platform/Display.h"

#include <QByteArray>
#include <QtGlobal>

namespace tav::platform {

void UseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace tav::platform
