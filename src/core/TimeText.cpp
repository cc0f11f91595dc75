/*
 * Converts between server UTC time text and local QDateTime. Compact "date T time Z" texts go
 * through a fixed-field reader, and other texts fall back to Qt's ISO reading. Local time is also
 * formatted back to UTC text.
 */
#include "core/TimeText.h"

#include "platform/Clock.h"

#include <QTimeZone>

namespace tav {

namespace {
// Throws rather than returning 0, so a letter inside a date or time field is never read as zero.
int Field(const QString& text, qsizetype from, qsizetype count) {
    bool ok = false;
    const int value = text.mid(from, count).toInt(&ok);
    if (!ok || text.mid(from, count).size() != count)
        throw TConvertError("not a number: " + text.toStdString());
    return value;
}
} // namespace

QDateTime IsoUtcToLocal(const QString& text) {
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    QString datePart = t < 0 ? text : text.left(t);
    datePart.remove(QLatin1Char('-'));
    QString timePart;
    const qsizetype z = text.indexOf(QLatin1Char('Z'));
    if (t >= 0 && z > t)
        timePart = text.mid(t + 1, z - t - 1).remove(QLatin1Char(':'));
    // Hyphens and colons were stripped, so "YYYY-MM-DDTHH:MM:SSZ" leaves 8 date characters and 6
    // time characters. With fractional seconds the time part is longer than 6 and the seconds
    // count as 0.
    if (datePart.size() > 7 && timePart.size() >= 4) {
        const int year = Field(datePart, 0, 4);
        const int month = Field(datePart, 4, 2);
        const int day = Field(datePart, 6, 2);
        const int hour = Field(timePart, 0, 2);
        const int minute = Field(timePart, 2, 2);
        const int second = timePart.size() == 6 ? Field(timePart, 4, 2) : 0;
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        if (!date.isValid() || !time.isValid())
            throw TConvertError("out of range: " + text.toStdString());
        return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    }
    // Texts without a "T…Z" part end here, such as a bare date or a time with a numeric offset.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return platform::Now();
    if (parsed.timeSpec() == Qt::LocalTime) // no zone in the text: it is UTC all the same
        parsed = QDateTime(parsed.date(), parsed.time(), QTimeZone::utc());
    return parsed.toLocalTime();
}

QString LocalToIsoUtc(const QDateTime& local) {
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

qint64 SecondsBetween(const QDateTime& a, const QDateTime& b) {
    const qint64 ms = a.msecsTo(b);
    // The sign is dropped before dividing, so 1999 ms in either direction gives 1 second.
    return (ms < 0 ? -ms : ms) / 1000;
}

} // namespace tav
