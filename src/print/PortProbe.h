#pragma once

#include "print/PortIo.h"

#include <QString>
#include <termios.h>

namespace tav {

// What a look at a printer port finds. A missing device counts as free, with nothing read.
enum class TPortState { Missing, Free, Busy };

// Looks whether another program holds the port and, when none does, reads the line settings the
// last program left on it into `line` (baud rate 0 when the rate has no number in the list of the
// setup). Another program holds the port when one of its open files is that device (found
// through /proc/<pid>/fd, which shows every process of the same user, and all of them to root),
// or when opening the device fails with EBUSY (a holder that asked for exclusive use). The process
// serving a pseudo-terminal (holding its master side) does not count.
TPortState ProbePort(const QString& devicePath, TSerialLine* line);

// The line settings a terminal's attributes describe, in the stored codings (baud rate 0 for a
// rate without a number of its own).
TSerialLine LineOfTermios(const termios& tio);

// Ids of the processes other than this one that have the device open.
QList<qint64> PortHolders(const QString& devicePath);

} // namespace tav
