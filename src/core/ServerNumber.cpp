/*
 * Reads server-sent whole numbers within bounds and adds 64-bit values with an overflow check. A
 * rejected number is logged with its original text when it overflows 64 bits or falls outside
 * [min, max].
 */
#include "core/ServerNumber.h"

#include "core/DiagnosticLog.h"

#include <algorithm>

namespace tav {

std::optional<qint64> ServerInteger(const QString& text, qint64 min, qint64 max, const char* what) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // A whole number of more digits than 64 bits hold is out of range too, not merely "no number".
    const bool digits =
        !trimmed.isEmpty() &&
        std::all_of(trimmed.begin() + (trimmed.startsWith(QLatin1Char('-')) ? 1 : 0), trimmed.end(),
                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Text that is neither a parsed number nor all digits is absent without a log line. An
    // all-digit text that toLongLong refused is too long for 64 bits, so it goes on to the logged
    // branch.
    if (!ok && !digits)
        return std::nullopt;
    if (!ok || value < min || value > max) {
        PrintLog(13, QStringLiteral("%1: out of range, treated as absent - ").arg(QLatin1String(what)) +
                         LogQuote(text));
        return std::nullopt;
    }
    return value;
}

bool CheckedAdd(qint64& sum, qint64 value) {
    qint64 result = 0;
    if (__builtin_add_overflow(sum, value, &result))
        return false;
    sum = result;
    return true;
}

} // namespace tav
