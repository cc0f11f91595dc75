#pragma once

#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace tav {

// Raised by IsoUtcToLocal when a field of a "…T…Z" text is not a number or out of range.
class TConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A server's UTC time text as local time. Texts with a date and at least hour and minute before a
// final "Z" are read field by field (fractional seconds count as 0 seconds) and throw TConvertError
// on a bad field; other texts go through a general ISO-8601 reading, and the current local time
// stands in when that fails.
QDateTime IsoUtcToLocal(const QString& text);
// Local time as "YYYY-MM-DDTHH:NN:SSZ" in UTC.
QString LocalToIsoUtc(const QDateTime& local);
// Whole seconds between two moments, never negative.
qint64 SecondsBetween(const QDateTime& a, const QDateTime& b);

} // namespace tav
