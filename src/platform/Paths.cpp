#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace tav::platform {

namespace {
QMutex g_overrideLock;
QString g_programFolderOverride;
} // namespace

QString ProgramFolder() {
    {
        QMutexLocker lock(&g_overrideLock);
        if (!g_programFolderOverride.isEmpty())
            return g_programFolderOverride;
    }
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void SetProgramFolderOverride(const QString& folder) {
    QMutexLocker lock(&g_overrideLock);
    g_programFolderOverride = folder;
}

QString GetLocalAppDataPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    return path;
}

QString SiblingProgramPath(const QString& baseName) {
#ifdef Q_OS_WIN
    return QDir(ProgramFolder()).filePath(baseName + QStringLiteral(".exe"));
#else
    return QDir(ProgramFolder()).filePath(baseName);
#endif
}

} // namespace tav::platform
