#pragma once

#include "print/PrinterHandler.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace tav {

// A printer named on a command line: "text" (the texts are collected in `pool`),
// "serial:DEVICE" (9600 baud, 8 data bits, no parity, one stop bit), "parallel:DEVICE" or
// "spooler:NAME"; both port kinds feed three blank lines before the cut. Null with `error`
// set for anything else.
std::unique_ptr<TPrinterHandler> PrinterFromArgument(const QString& argument, QStringList* pool,
                                                     QString& error);

} // namespace tav
