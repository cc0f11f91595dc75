/*
 * Builds the reverse-print switches as text, each ending in one raw byte.
 */
#include "print/EscPosCommands.h"

#include "print/EucKr.h"

namespace tav::escpos {

QString ReverseOnText() {
    return QStringLiteral("\x1D\x42") + RawByteChar(0xFF);
}
QString ReverseOffText() {
    return QStringLiteral("\x1D\x42") + RawByteChar(0x00);
}

} // namespace tav::escpos
