#pragma once

// The desk's current printer pointed at a pseudo-terminal: a serial printer at 9600 baud, 8 bits.

#include "PseudoTerminalPrinter.h"
#include "print/CurrentPrinter.h"

namespace tav::test {

inline void PrintOnPseudoTerminal(const vprinter::TPseudoTerminalPrinter& pty) {
    TPrintSetting setting;
    setting.Port = pty.DevicePath();
    setting.PrintType = 0;
    setting.BaudRate = 9600;
    setting.ByteSize = 8;
    ReplaceCurrentPrinter(setting);
}

} // namespace tav::test
