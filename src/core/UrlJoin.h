#pragma once

#include <QString>

namespace tav {

QString EnsureTrailingSlash(const QString& text);
QString StripLeadingSlash(const QString& text);
// Joins a base address and a path the way the server addresses are built.
QString JoinUrl(const QString& base, const QString& path);

} // namespace tav
