/*
 * Reads today's diagnostic log and returns each line with everything up to and including the first
 * "] " cut off.
 */
#pragma once

#include "core/DiagnosticLog.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace tav::test {

// Today's diagnostic log lines without their time stamps.
inline QStringList TodayLogLines() {
    QFile file(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Lines of 22 bytes or fewer are skipped, and a trailing carriage return is chopped from the
    // rest.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.size() > 22)
            lines.append(
                QString::fromUtf8(line.mid(line.indexOf("] ") + 2)).chopped(line.endsWith('\r') ? 1 : 0));
    return lines;
}

} // namespace tav::test
