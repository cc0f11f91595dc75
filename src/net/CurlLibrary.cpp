#include "net/CurlLibrary.h"

#include "core/DiagnosticLog.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <type_traits>

namespace tav {

namespace {

QString& LibraryFile() {
    static QString file = QString::fromLatin1(kCurlLibraryFile);
    return file;
}

QString LoaderError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

} // namespace

TCurlLibrary::TCurlLibrary(const QString& fileName) {
    dlerror(); // clears an earlier error
    void* library = dlopen(fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        FError = QStringLiteral("%1 could not be loaded: %2").arg(fileName, LoaderError());
        return;
    }
    bool complete = true;
    const auto find = [&](auto& function, const char* name) {
        if (!complete)
            return;
        void* address = dlsym(library, name);
        if (!address) {
            complete = false;
            FError = QStringLiteral("%1 has no function %2").arg(fileName, QLatin1String(name));
            return;
        }
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
    find(GlobalInit, "curl_global_init");
    find(EasyInit, "curl_easy_init");
    find(EasyCleanup, "curl_easy_cleanup");
    find(EasySetopt, "curl_easy_setopt");
    find(EasyPerform, "curl_easy_perform");
    find(EasyGetinfo, "curl_easy_getinfo");
    find(EasyStrerror, "curl_easy_strerror");
    find(EasyHeader, "curl_easy_header");
    find(SlistAppend, "curl_slist_append");
    find(SlistFreeAll, "curl_slist_free_all");
    if (!complete) {
        GlobalInit = nullptr;
        EasyInit = nullptr;
        EasyCleanup = nullptr;
        EasySetopt = nullptr;
        EasyPerform = nullptr;
        EasyGetinfo = nullptr;
        EasyStrerror = nullptr;
        EasyHeader = nullptr;
        SlistAppend = nullptr;
        SlistFreeAll = nullptr;
        dlclose(library);
        return;
    }
    // Kept open for the rest of the process (no dlclose): handles and its threads may still run.
    FLoaded = true;
}

const TCurlLibrary& Curl() {
    static std::once_flag once;
    static std::unique_ptr<TCurlLibrary> library;
    std::call_once(once, [] {
        library = std::make_unique<TCurlLibrary>(LibraryFile());
        if (!library->IsLoaded()) {
            PrintLog(13, QStringLiteral("HTTP: ") + library->Error());
            return;
        }
        const CURLcode rc = library->GlobalInit(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK)
            PrintLog(13, QStringLiteral("HTTP: curl_global_init failed: ") +
                             QString::fromUtf8(library->EasyStrerror(rc)));
    });
    return *library;
}

void SetCurlLibraryFile(const QString& fileName) {
    LibraryFile() = fileName;
}

} // namespace tav
