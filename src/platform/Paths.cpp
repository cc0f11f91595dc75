/*
 * Resolves the program folder and the user's data, desk and runtime folders, and narrows folders
 * and files to their owner. A mutex-guarded override, when not empty, takes the place of the
 * program folder. PrivateRuntimeFolder trusts XDG_RUNTIME_DIR only when it is a directory owned by
 * the real user id with no group or other bits. Otherwise it falls back to "<desk folder>/run",
 * made private through MakePrivateFolder.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::platform {

namespace {
// The mutex lets the override be set and read from different threads.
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
    // Trailing slashes are chopped, but a lone "/" is kept: "/home/u/.local/share/" becomes
    // "/home/u/.local/share".
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    return path;
}

QString DeskDataFolder() {
    return GetLocalAppDataPath() + QStringLiteral("/Tavdesk");
}

bool MakePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString root = QDir::cleanPath(DeskDataFolder());
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // Outside the desk folder, only the folder itself is narrowed.
    if (!folder.startsWith(root + QLatin1Char('/')))
        return QFile::setPermissions(path, ownerOnly);
    bool narrowed = true;
    // Walks upward to the root, inclusive: for "/a/Tavdesk/x/y" it narrows y, x and Tavdesk, then
    // stops at "/a", which is shorter. Putting `narrowed` last keeps each call running after a
    // failure.
    for (; folder.size() >= root.size(); folder = QFileInfo(folder).path())
        narrowed = QFile::setPermissions(folder, ownerOnly) && narrowed;
    return narrowed;
}

bool MakePrivateFile(const QString& path) {
    // Only narrows: a file made read-only on purpose stays read-only.
    const QFileDevice::Permissions rights = QFile::permissions(path);
    // Masking keeps only the owner read and write bits already present, so exec and group/other
    // bits go.
    return QFile::setPermissions(path, rights & (QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

QString PrivateRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0)
        return runtime;
    const QString own = DeskDataFolder() + QStringLiteral("/run");
    MakePrivateFolder(own);
    return own;
}

QString SiblingProgramPath(const QString& baseName) {
#ifdef Q_OS_WIN
    return QDir(ProgramFolder()).filePath(baseName + QStringLiteral(".exe"));
#else
    return QDir(ProgramFolder()).filePath(baseName);
#endif
}

} // namespace tav::platform
