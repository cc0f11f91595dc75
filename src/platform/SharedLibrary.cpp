#include "platform/SharedLibrary.h"

#include <QByteArray>
#include <cstddef>
#include <dlfcn.h>
#include <vector>

namespace tav::platform {

namespace {
QString LoaderError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// The folders the dynamic loader searches for the program itself (its run path first), for a bare
// name that dlopen did not find: dlopen looks in the run path of the object that calls it, and a
// library that wraps dlopen (the sanitizers do) is then the caller.
std::vector<QByteArray> ProgramSearchFolders() {
    std::vector<QByteArray> folders;
    void* program = dlopen(nullptr, RTLD_NOW);
    if (!program)
        return folders;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
            for (unsigned int i = 0; i < info->dls_cnt; ++i)
                folders.emplace_back(info->dls_serpath[i].dls_name);
    }
    dlclose(program);
    return folders;
}
} // namespace

TSharedLibrary::TSharedLibrary(const QString& fileName) : FFileName(fileName) {
    dlerror(); // clears an earlier error
    const QByteArray name = fileName.toLocal8Bit();
    FHandle = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const QString error = LoaderError();
        if (!name.contains('/'))
            for (const QByteArray& folder : ProgramSearchFolders())
                if ((FHandle = dlopen((folder + '/' + name).constData(), RTLD_NOW | RTLD_LOCAL)))
                    break;
        if (!FHandle)
            FError = QStringLiteral("%1 could not be loaded: %2").arg(fileName, error);
    }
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
