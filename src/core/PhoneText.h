#pragma once

#include <QString>
#include <utility>

namespace tav {

// "010-dddd-dddd", "(02)dddd-dddd", "(031)ddd-dddd", "050-dddd-dddd"; a text holding "-" or "("
// comes back unchanged; an unknown prefix gives empty text.
QString FormatPhoneNumber(const QString& text);
// The area or mobile prefix of a digit text: 3 digits for 01x and 03x..08x, 2 for 02, else empty.
QString PhoneAreaCode(const QString& digits);
// Middle and last group of the digits after the prefix.
std::pair<QString, QString> SplitPhoneRest(const QString& rest);
// The characters 0 to 9 of a text.
QString DigitsOnly(const QString& text);

} // namespace tav
