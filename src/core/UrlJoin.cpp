/*
 * Builds request addresses from a base address and a path. Absolute addresses and drive paths are
 * returned unchanged.
 */
#include "core/UrlJoin.h"

#include <QUrl>

namespace tav {

QString EnsureTrailingSlash(const QString& text) {
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

QString StripLeadingSlash(const QString& text) {
    return text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
}

QString JoinUrl(const QString& base, const QString& path) {
    if (path.contains(QLatin1String("://")) || path.contains(QLatin1String(":\\")))
        return path;
    if (base.startsWith(QLatin1String("file://")))
        return EnsureTrailingSlash(base) + StripLeadingSlash(path);
    const QUrl url(base);
    QString result = url.scheme() + QLatin1String("://") + url.host(QUrl::FullyEncoded);
    if (url.port() != -1)
        result += QLatin1Char(':') + QString::number(url.port());
    if (path.startsWith(QLatin1Char('/')))
        return result + path;
    QString basePath = url.path(QUrl::FullyEncoded);
    if (basePath.isEmpty())
        basePath = QStringLiteral("/");
    // Only scheme, host, port and path of the base are kept, and a relative path replaces the base
    // path's last segment. For example, base path "/a/b" with path "c" gives "/a/c", and a base
    // with no path gives "/c".
    return result + basePath.left(basePath.lastIndexOf(QLatin1Char('/')) + 1) + path;
}

} // namespace tav
