#pragma once

#include "print/SpoolerJobs.h"

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace tav {

// Names of the environment variable that adds serial ports the system does not list (for example
// the pseudo-terminal of a virtual receipt printer): device paths separated by ":".
inline constexpr char kExtraSerialPortsVariable[] = "TAV_EXTRA_SERIAL_PORTS";

// Serial ports as the setup offers them, sorted as text: every port the system lists (ttyS,
// ttyUSB, ttyACM, …) by its device name, plus the paths of kExtraSerialPortsVariable and of the
// installed extra source, as they are written. A port with a stable name in the by-id folder (made
// by udev for USB serial adapters) is offered under that name instead, so that a replug or reboot
// keeps the printer.
QStringList SerialPortNames();
// The folder of stable names searched ("/dev/serial/by-id"; tests supply their own).
void SetSerialByIdFolder(const QString& folder);
// The kernel's short name of a port offered under a stable name ("ttyUSB0"); empty for another.
QString KernelPortName(const QString& port);
// Replaces the extra source of serial ports (tests add pseudo-terminals); empty to remove it.
void SetExtraSerialPortSource(std::function<QStringList()> source);

// Printers reached through a device file: /dev/lp* and /dev/usb/lp*, by path, sorted as text.
// `root` stands for "/dev" in tests.
QStringList DeviceFilePrinters(const QString& root = QStringLiteral("/dev"));

// Receipt printers keep a page narrower than kReceiptWidthLimit device pixels at the resolution of
// a thermal print head, 203 dots per inch: up to 125 mm, so that 58 mm and 80 mm rolls (and the
// 112 mm wide ones) pass, while A5, A4 and Letter paper (148 mm and wider) are office printers.
inline constexpr int kReceiptDpi = 203;
inline constexpr int kReceiptWidthLimit = 1000;
int ReceiptPixelWidth(const QPageSize& page);
bool IsReceiptWidth(const QPageSize& page);

// A queue's default paper as a page size (invalid when the spooler names none).
QPageSize PaperPage(const QSizeF& paperMm);

// The print queues, in the spooler's order, whose default page is receipt-width (the list is asked
// off the user-interface thread: TSpoolerJobs::ListQueues). `log` gets one line per queue looked
// at: "<name> handle: <width in receipt pixels as %08X>".
QStringList ReceiptSpoolerPrinters(const std::vector<TSpoolerQueue>& queues,
                                   const std::function<void(const QString&)>& log);

} // namespace tav
