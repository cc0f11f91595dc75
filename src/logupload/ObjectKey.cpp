/*
 * Builds the storage key from the request id, a wall-clock second count, the owner number and the
 * archive name.
 */
#include "logupload/ObjectKey.h"

#include <QTimeZone>

namespace tav {

qint64 WallClockSeconds(const QDateTime& localNow) {
    const QDateTime local = localNow.toLocalTime();
    // The local fields are read as UTC, which drops the zone offset: 09:00 local counts as 09:00
    // UTC.
    return QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

QString BuildObjectKey(const QString& requestId, qint64 seconds, const QString& ownerNumber,
                       const QString& archiveName) {
    return QStringLiteral("%1/PC.%2.%3.%4")
        .arg(requestId, QString::number(seconds), ownerNumber, archiveName);
}

} // namespace tav
