#pragma once

#include "print/PrinterState.h"

#include <QByteArray>
#include <QString>

namespace tav {

// The real-time status question DLE EOT n (n 1: printer, 2: off-line cause, 4: paper sensor).
QByteArray StatusQuestion(int n);
// A status answer is one byte with bits 0 and 7 clear and bits 1 and 4 set; anything else is not.
bool IsStatusByte(quint8 byte);
// The three answers read together. `printer` says on/off line; the other two say why.
EPrinterState DecodeEscPosStatus(quint8 printer, quint8 offlineCause, quint8 paper);
// The line-printer driver's status (LPGETSTATUS) of /dev/lp* and /dev/usb/lp*.
EPrinterState DecodeLinePrinterStatus(int status);
// True for a line-printer device that cannot answer DLE EOT: /dev/lpN, /dev/usb/lpN.
bool IsLinePrinterDevice(const QString& path);

} // namespace tav
