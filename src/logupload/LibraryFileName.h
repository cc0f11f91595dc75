#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tav {

// A path as libzip, libcurl and OpenSSL open it: they read UTF-8 on Windows and pass the bytes
// through elsewhere, where the local encoding is the file system's.
inline QByteArray LibraryFileName(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

} // namespace tav
