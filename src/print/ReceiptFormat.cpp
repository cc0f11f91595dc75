/*
 * Measures and shapes receipt text in printer columns. A character that survives the EUC-KR round
 * trip takes one column if ASCII and two otherwise. PrintableText cleans document text.
 * FormatNumber and FormatAmount build the amount texts. PadToWidth and SplitAtWidth map through
 * the code page first and then fit or cut by columns. FormatMenuLine combines these into one menu
 * line.
 */
#include "print/ReceiptFormat.h"

#include "print/EucKr.h"

namespace tav {

namespace {
constexpr int kMenuNameColumns = 28;

// Columns of one character of a text that went through the code page: every non-ASCII
// character that survives it is a double-byte one.
int CharColumns(QChar c) {
    return c.unicode() < 0x80 ? 1 : 2;
}

// Length of the head of `text` that fits into `width` columns; a surrogate pair stays whole.
qsizetype FittingLength(const QString& text, int width, int& columns) {
    columns = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A high surrogate followed by another unit advances by two units. Its width comes from
        // the high surrogate alone, which is two columns.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int w = CharColumns(text.at(i));
        // Example: "가나다" at width 5 takes two syllables (4 columns) and stops, because a third
        // would make 6.
        if (columns + w > width)
            break;
        columns += w;
        i += len;
    }
    return i;
}
bool IsLineSpace(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U'\x85';
}
} // namespace

QString PrintableText(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool lastWasLineSpace = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const char32_t c =
            len == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QChar::Category category = QChar::category(c);
        // Only line-space control characters turn into a space, and a run of them gives one space.
        // Other control and private-use characters are dropped without ending the run. Example:
        // "a\r\nb" becomes "a b".
        if (category == QChar::Other_Control && IsLineSpace(c)) {
            if (!lastWasLineSpace)
                out += QLatin1Char(' ');
            lastWasLineSpace = true;
        } else if (category != QChar::Other_Control && category != QChar::Other_PrivateUse) {
            out += QStringView(text).mid(i, len);
            lastWasLineSpace = false;
        }
        i += len - 1;
    }
    return out;
}

int TextColumns(const QString& text) {
    int columns = 0;
    for (const QChar c : RoundTripEucKr(text))
        columns += CharColumns(c);
    return columns;
}

QString FormatNumber(qint64 value) {
    const bool negative = value < 0;
    // Through the unsigned magnitude so that the smallest value has a text as well.
    quint64 magnitude = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // lead is the number of digits before the first comma. Example: 1234567 has 7 digits and a
        // lead of 1, so commas go before indexes 1 and 4, giving "1,234,567". For 123456 the lead
        // is 0, and index 0 is skipped.
        if (i > 0 && (i - lead) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString FormatAmount(int width, qint64 value) {
    const QString text = FormatNumber(value);
    // Compares characters, not columns, which matches because the number text is ASCII.
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

QString PadToWidth(const QString& text, int width, TTextAlign align) {
    QString result = RoundTripEucKr(text);
    int columns = TextColumns(result);
    if (columns > width) {
        // FittingLength also resets columns to the width actually kept. If a double-width
        // character would overrun by one column, the loop below pads that column with a space.
        result.truncate(FittingLength(result, width, columns));
    }
    while (columns < width) {
        // Centring alternates by the current column count. Example: "ab" to width 5 appends (2 to
        // 3), prepends (3 to 4), then appends (4 to 5), giving " ab  ".
        const bool front = align == TTextAlign::Right || (align == TTextAlign::Center && columns % 2 == 1);
        if (front)
            result.prepend(QLatin1Char(' '));
        else
            result.append(QLatin1Char(' '));
        ++columns;
    }
    return result;
}

QString SplitAtWidth(QString& text, int width) {
    const QString mapped = RoundTripEucKr(text);
    int columns = 0;
    qsizetype cut = FittingLength(mapped, width, columns);
    // When nothing fits (width 0, or a two-column character at width 1), one character or
    // surrogate pair is still taken so that callers' loops make progress.
    if (cut == 0 && !mapped.isEmpty())
        cut = mapped.at(0).isHighSurrogate() && mapped.size() > 1 ? 2 : 1;
    const QString head = mapped.left(cut);
    text = mapped.mid(cut);
    return head;
}

QString FormatMenuLine(QString& name, const QString& opt, qint64 amt, int level, qint64 qnt, qint64 total) {
    if (level == 0) {
        QString item = opt.isEmpty() ? name : QStringLiteral("%1(%2)").arg(name, opt);
        const QString head = SplitAtWidth(item, kMenuNameColumns);
        name = item;
        return PadToWidth(head, kMenuNameColumns, TTextAlign::Left) + FormatAmount(3, qnt) +
               FormatAmount(11, total);
    }
    QString line = QStringLiteral(" +") + name + QLatin1Char(' ');
    if (amt != 0)
        line += FormatNumber(amt) + QStringLiteral("원 ");
    return line + opt;
}

} // namespace tav
