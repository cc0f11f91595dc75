#pragma once

#include <QDateTime>
#include <QString>

namespace tav {

// The local wall-clock date and time counted as if it were UTC, in whole seconds since 1970.
// The log storage's readers expect this (on a Korean system it runs 9 hours ahead of Unix time).
qint64 WallClockSeconds(const QDateTime& localNow);

// "<request id>/PC.<seconds>.<owner number>.<archive name>"
QString BuildObjectKey(const QString& requestId, qint64 seconds, const QString& ownerNumber,
                       const QString& archiveName);

} // namespace tav
