/*
 * Keeps an XDG autostart desktop entry for the program at <config>/autostart/<name>.desktop.
 * Writing goes through QSaveFile, so the entry appears only once commit succeeds. Turning the
 * entry off removes the file and returns true whether or not a file was there.
 */
#include "platform/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tav::platform {

namespace {
QString AutoStartFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QString EntryPath(const QString& name) {
    return QDir(AutoStartFolder()).filePath(name + QStringLiteral(".desktop"));
}

// Exec= quoting of the desktop entry format: the path in double quotes, with \ " ` $ escaped.
QString QuoteForExec(const QString& path) {
    // Example: /opt/a$b/run becomes "/opt/a\$b/run", double quotes included.
    QString escaped;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

bool AutoStartEntryExists(const QString& name) {
    return QFileInfo::exists(EntryPath(name));
}

bool WriteAutoStartEntry(const QString& name, const QString& programPath, bool on) {
    // The folder is created even when only removing, so a folder that cannot be made fails both
    // cases.
    if (!QDir().mkpath(AutoStartFolder()))
        return false;
    if (!on) {
        QFile::remove(EntryPath(name));
        return true;
    }
    QSaveFile file(EntryPath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(name, QuoteForExec(programPath));
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace tav::platform
