#pragma once

#include "desk/DeskStatus.h"
#include "print/PrinterState.h"

namespace tav::desk {

// The printer's line from the stored set-up alone, until the printer reports its own state:
// "없음" when none is used, "설정됨" when the configured device or print queue is there, red when
// the device is gone or cannot be written, or the queue is unknown. It opens nothing.
TPrinterLine ConfiguredPrinterLine();

// The line for what the printer said about itself; a state that says nothing of the printer
// (not asked yet, none configured) gives the stored set-up's line.
TPrinterLine PrinterLineOf(EPrinterState state);

} // namespace tav::desk
