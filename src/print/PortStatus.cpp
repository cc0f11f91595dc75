/*
 * Builds the ESC/POS real-time status question and turns its three answer bytes into one
 * EPrinterState. It also decodes the Linux line-printer driver's LPGETSTATUS word for devices that
 * cannot be asked. Both decoders rank causes, so the most blocking state wins.
 */
#include "print/PortStatus.h"

#include <QRegularExpression>

namespace tav {

namespace {
constexpr quint8 kFixedMask = 0x93; // bits 0, 1, 4, 7
constexpr quint8 kFixedBits = 0x12; // bits 1 and 4 set, 0 and 7 clear
// DLE EOT 1
constexpr quint8 kOffline = 0x08;
// DLE EOT 2
constexpr quint8 kCoverOpen = 0x04;
constexpr quint8 kStoppedForPaper = 0x20;
constexpr quint8 kErrorOccurred = 0x40;
// DLE EOT 4
constexpr quint8 kNearEnd = 0x0C;
constexpr quint8 kPaperEnd = 0x60;
// LPGETSTATUS bits (linux/lp.h)
constexpr int kLpSelected = 0x10;
constexpr int kLpPaperOut = 0x20;
constexpr int kLpNoError = 0x08;
} // namespace

// Example: n 1 gives the three bytes 0x10 0x04 0x01.
QByteArray StatusQuestion(int n) {
    QByteArray bytes("\x10\x04", 2);
    bytes.append(static_cast<char>(n));
    return bytes;
}

// Example: 0x12 and 0x16 pass, since bit 2 is outside the mask; 0x13 fails on bit 0.
bool IsStatusByte(quint8 byte) {
    return (byte & kFixedMask) == kFixedBits;
}

EPrinterState DecodeEscPosStatus(quint8 printer, quint8 offlineCause, quint8 paper) {
    // Paper end is tested first, so a printer off line for lack of paper reports PaperEnd, not
    // Offline.
    if ((paper & kPaperEnd) || (offlineCause & kStoppedForPaper))
        return EPrinterState::PaperEnd;
    if (offlineCause & kCoverOpen)
        return EPrinterState::CoverOpen;
    if (offlineCause & kErrorOccurred)
        return EPrinterState::Error;
    if (printer & kOffline)
        return EPrinterState::Offline;
    // Both bits of kNearEnd must be set; a single one counts as Ready.
    if ((paper & kNearEnd) == kNearEnd)
        return EPrinterState::PaperNearEnd;
    return EPrinterState::Ready;
}

EPrinterState DecodeLinePrinterStatus(int status) {
    // Paper out wins over deselection. Error is reported only for a selected printer.
    if (status & kLpPaperOut)
        return EPrinterState::PaperEnd;
    if (!(status & kLpSelected))
        return EPrinterState::Offline;
    if (!(status & kLpNoError))
        return EPrinterState::Error;
    return EPrinterState::Ready;
}

bool IsLinePrinterDevice(const QString& path) {
    // Matches /dev/lp0 and /dev/usb/lp12, but not /dev/lp or /dev/usblp0.
    static const QRegularExpression pattern(QStringLiteral("^/dev/(usb/)?lp[0-9]+$"));
    return pattern.match(path).hasMatch();
}

} // namespace tav
