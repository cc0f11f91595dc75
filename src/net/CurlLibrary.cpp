#include "net/CurlLibrary.h"

#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "platform/SharedLibrary.h"

#include <memory>
#include <mutex>

namespace tav {

namespace {

QString& LibraryFile() {
    static QString file = QString::fromLatin1(kCurlLibraryFile);
    return file;
}

} // namespace

TCurlLibrary::TCurlLibrary(const QString& fileName) {
    platform::TSharedLibrary library(fileName);
    const bool complete =
        library.Find(GlobalInit, "curl_global_init") && library.Find(EasyInit, "curl_easy_init") &&
        library.Find(EasyCleanup, "curl_easy_cleanup") && library.Find(EasySetopt, "curl_easy_setopt") &&
        library.Find(EasyPerform, "curl_easy_perform") && library.Find(EasyGetinfo, "curl_easy_getinfo") &&
        library.Find(EasyStrerror, "curl_easy_strerror") && library.Find(EasyHeader, "curl_easy_header") &&
        library.Find(SlistAppend, "curl_slist_append") && library.Find(SlistFreeAll, "curl_slist_free_all");
    if (complete) {
        FLoaded = true;
        return;
    }
    FError = library.Error();
    static_cast<TCurlFunctions&>(*this) = {}; // none of the functions found so far
}

const TCurlLibrary& Curl() {
    static std::once_flag once;
    static std::unique_ptr<TCurlLibrary> library;
    std::call_once(once, [] {
        LoadCryptoLibrary(); // before libcurl sets up libcrypto its own way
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

void PreloadCurlLibrary() {
    // Kept open until the process ends, as the one Curl() opens; a failure is Curl()'s to report.
    platform::TSharedLibrary library(LibraryFile());
}

void SetCurlLibraryFile(const QString& fileName) {
    LibraryFile() = fileName;
}

} // namespace tav
