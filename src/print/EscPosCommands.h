#pragma once

#include <QByteArray>
#include <QString>

namespace tav::escpos {

// The fixed byte strings the port printer sends.
inline const QByteArray kLineEnd = QByteArrayLiteral("\x0A\x0D");
inline const QByteArray kReset = QByteArrayLiteral("\x1B\x40");
inline const QByteArray kBigMode = QByteArrayLiteral("\x1B\x21\x18");
inline const QByteArray kBoldOn = QByteArrayLiteral("\x1B\x45\x01");
inline const QByteArray kReverseOn = QByteArrayLiteral("\x1D\x42\xFF");
inline const QByteArray kReverseOff = QByteArrayLiteral("\x1D\x42\x00");
inline const QByteArray kCut = QByteArrayLiteral("\x1B\x69");

// The reverse switches as text, for a caller that builds one printed line with reverse print
// inside it; ToEucKr turns them back into exactly the bytes above.
QString ReverseOnText();
QString ReverseOffText();

} // namespace tav::escpos
