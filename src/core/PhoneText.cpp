/*
 * Formats phone numbers from digit text. FormatPhoneNumber keeps only digits, "#" and "*", chooses
 * a dashed or bracketed form by the leading prefix, and splits the rest with SplitPhoneRest.
 * PhoneAreaCode and DigitsOnly are separate helpers built on the same prefix rules.
 */
#include "core/PhoneText.h"

namespace tav {

namespace {
// Only ASCII 0 to 9 count, whereas QChar::isDigit would also accept digits of other scripts.
bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

std::pair<QString, QString> SplitPhoneRest(const QString& rest) {
    // Example: "1234567" gives "123" and "4567", and "12345678" gives "1234" and "5678". A rest of
    // 3 characters or fewer gives all of it as the middle group and an empty last group.
    if (rest.size() < 8)
        return {rest.left(3), rest.mid(3)};
    return {rest.left(rest.size() - 4), rest.right(4)};
}

QString DigitsOnly(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (IsAsciiDigit(c))
            digits += c;
    return digits;
}

QString PhoneAreaCode(const QString& digits) {
    // "02" is checked before the other rules, so "0212345678" gives "02". "031..." gives "031",
    // and "09..." gives empty text.
    if (digits.startsWith(QLatin1String("02")))
        return digits.left(2);
    if (digits.size() >= 2 && digits.at(0) == QLatin1Char('0') &&
        (digits.at(1) == QLatin1Char('1') ||
         (digits.at(1) >= QLatin1Char('3') && digits.at(1) <= QLatin1Char('8'))))
        return digits.left(3);
    return {};
}

QString FormatPhoneNumber(const QString& text) {
    // Text that already holds "-" or "(" counts as formatted.
    if (text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('(')))
        return text;
    QString d;
    for (const QChar c : text)
        if (IsAsciiDigit(c) || c == QLatin1Char('#') || c == QLatin1Char('*'))
            d += c;
    const QString head = d.left(2);
    auto joinDashed = [&](int prefixLength) {
        const auto [middle, last] = SplitPhoneRest(d.mid(prefixLength));
        return d.left(prefixLength) + QLatin1Char('-') + middle + QLatin1Char('-') + last;
    };
    auto joinBracketed = [&](int prefixLength) {
        const auto [middle, last] = SplitPhoneRest(d.mid(prefixLength));
        return QLatin1Char('(') + d.left(prefixLength) + QLatin1Char(')') + middle + QLatin1Char('-') + last;
    };
    if (head == QLatin1String("01"))
        return joinDashed(3);
    if (head == QLatin1String("02"))
        return joinBracketed(2);
    if (head.size() == 2 && head.at(0) == QLatin1Char('0') && head.at(1) >= QLatin1Char('3') &&
        head.at(1) <= QLatin1Char('8')) {
        const QString prefix = d.left(3);
        if (prefix == QLatin1String("050") || prefix == QLatin1String("060") ||
            prefix == QLatin1String("070") || prefix == QLatin1String("080"))
            return joinDashed(3);
        // "0311234567" leaves the 7-digit rest "1234567", which gives "(031)123-4567".
        return joinBracketed(3);
    }
    // Any other start, such as "09", a first digit other than 0, or empty text, gives empty text.
    return {};
}

} // namespace tav
