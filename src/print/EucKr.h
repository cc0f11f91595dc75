#pragma once

#include <QByteArray>
#include <QString>

namespace tav {

// Receipt printers speak the Korean code page: EUC-KR with every Hangul syllable added (windows-949,
// which the names below still call EUC-KR). Every conversion goes through here,
// so that the converter and its replacement for missing characters are chosen in one place.
// A character the code page lacks becomes one "?"; a character from RawByteChar() becomes its byte.
QByteArray ToEucKr(const QString& text);
QString FromEucKr(const QByteArray& bytes);
// The text as the printer will see it: characters the code page lacks become the replacement.
QString RoundTripEucKr(const QString& text);
// Length of the text in code-page bytes (a Hangul syllable 2, ASCII 1).
qsizetype EucKrByteLength(const QString& text);

// A character that stands for one raw byte inside a printed text (printer commands whose bytes
// are not text, such as the 0xFF of the reverse switch). Taken from the private use area.
QChar RawByteChar(quint8 byte);

} // namespace tav
