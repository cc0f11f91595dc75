#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tav {

// A count or an amount the server sent as text, read in 64 bits: absent (nullopt) when the text is
// empty or no whole number, and when it lies outside [min, max], which is logged with `what` naming
// it. Arithmetic on such values goes through CheckedAdd.
std::optional<qint64> ServerInteger(const QString& text, qint64 min, qint64 max, const char* what);
// `sum` += `value` unless that leaves 64 bits; false (and `sum` unchanged) then.
bool CheckedAdd(qint64& sum, qint64 value);

} // namespace tav
