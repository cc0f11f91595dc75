#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace tav::platform {

namespace {
QString LoaderError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}
} // namespace

TSharedLibrary::TSharedLibrary(const QString& fileName) : FFileName(fileName) {
    dlerror(); // clears an earlier error
    // Called from the program's own code, so that a bare name is also looked up in its run path.
    FHandle = dlopen(fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle)
        FError = QStringLiteral("%1 could not be loaded: %2").arg(fileName, LoaderError());
}

void* TSharedLibrary::Find(const char* name) {
    if (!FHandle)
        return nullptr;
    void* address = dlsym(FHandle, name);
    if (!address)
        FError = QStringLiteral("%1 has no function %2").arg(FFileName, QLatin1String(name));
    return address;
}

} // namespace tav::platform
