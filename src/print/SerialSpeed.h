#pragma once

#include <QtGlobal>

namespace tav {

// Sets a serial device's line speed to any rate (termios2 with BOTHER), for the rates <termios.h>
// has no constant for (14400, 56000, 128000, 256000). False when the driver refuses it.
bool SetAnySpeed(int fd, quint32 baud);
// The output speed the driver holds now (0 when it cannot say).
quint32 CurrentSpeed(int fd);

} // namespace tav
