/*
 * Writes the text as UTF-8 plus a newline to standard error and flushes it at once.
 */
#include "platform/DebugOutput.h"

#include <cstdio>

namespace tav::platform {

void WriteDebugOutput(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace tav::platform
