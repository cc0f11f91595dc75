#pragma once

#include <QString>

namespace tav::platform {

// Bytes available to this user on the volume holding the folder of `path`; -1 when unknown.
qint64 FreeDiskBytes(const QString& path);

// One line naming the operating system, its version and build.
QString OsDescription();

// Hardware address of the first adapter that has an IPv4 address other than 0.0.0.0,
// as six upper-case hex pairs joined by colons; empty when none qualifies.
QString FirstAdapterMacAddress();

} // namespace tav::platform
