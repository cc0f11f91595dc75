#pragma once

#include <QString>

namespace tav {

// Line end of a printed text: line feed, then carriage return.
inline const QString kLineEnd = QStringLiteral("\n\r");

enum class TTextAlign : int { Left = 0, Right = 1, Center = 2 };

// Text taken from an order document, made safe to print: control characters and characters of
// the private use areas are dropped (the printer must never receive bytes it would read as a
// command), a run of line breaks or tabs becomes one space so that the text stays on its line.
QString PrintableText(const QString& text);
// Width of a text on the paper, in columns (= code-page bytes: a Hangul syllable takes two).
int TextColumns(const QString& text);
// "#,##0": thousands separated by commas, no decimals.
QString FormatNumber(qint64 value);
// FormatNumber padded with spaces on the left to `width`; a longer number is not cut.
QString FormatAmount(int width, qint64 value);
// Pads the text with spaces to `width` columns (left-aligned, right-aligned, or centred with the
// first space in front when the length is odd); a text that is wider is cut to `width` columns
// at a character boundary, so a syllable is never halved.
QString PadToWidth(const QString& text, int width, TTextAlign align);
// Takes the longest head of at most `width` columns from `text` (after mapping it through the
// printer's code page) and leaves the rest in `text`. At least one character is taken from a
// non-empty text, so a loop that prints until nothing is left always ends.
QString SplitAtWidth(QString& text, int width);
// One menu line. Level 0: name (with the option in parentheses) in 28 columns, quantity, total;
// what did not fit is left in `name`. Deeper: " +name amount원 option", `name` unchanged.
QString FormatMenuLine(QString& name, const QString& opt, qint64 amt, int level, qint64 qnt, qint64 total);

} // namespace tav
