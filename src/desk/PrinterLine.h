#pragma once

#include "desk/DeskStatus.h"
#include "print/PrinterState.h"

namespace tav::desk {

// The printer's line from the stored set-up alone, until the printer reports its own state:
// "없음" when none is used, "설정됨" when the configured device is there or a print queue is
// configured, red when the device is gone or cannot be written. It opens nothing and asks the
// spooler nothing (a print queue's state is the printer monitor's answer).
TPrinterLine ConfiguredPrinterLine();

// The line for what the printer said about itself; a state that says nothing of the printer
// (not asked yet, none configured) gives the stored set-up's line.
TPrinterLine PrinterLineOf(EPrinterState state);

} // namespace tav::desk
