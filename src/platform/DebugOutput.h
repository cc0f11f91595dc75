#pragma once

#include <QString>

namespace tav::platform {

// The system's debug-output channel: standard error here.
void WriteDebugOutput(const QString& text);

} // namespace tav::platform
