#pragma once

#include <QString>

namespace tav::platform {

// The start-with-the-system entry named `name` (an XDG autostart file here).
bool AutoStartEntryExists(const QString& name);
// Writes (command non-empty) or removes the entry. False when its folder cannot be used.
bool WriteAutoStartEntry(const QString& name, const QString& programPath, bool on);

} // namespace tav::platform
