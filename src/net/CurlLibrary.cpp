/*
 * Opens libcurl once per process through the dynamic loader, looks up the functions the HTTP
 * client calls, and sets the library up on its first use. ProcessCurl holds the single
 * process-wide library object. SetCurlLibraryFile changes that object's file before Curl() opens
 * it. PreloadCurlLibrary loads the same file early, so the later open finds it already loaded.
 */
#include "net/CurlLibrary.h"

#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "platform/SharedLibrary.h"

namespace tav {

namespace {

platform::TProcessLibrary<TCurlLibrary>& ProcessCurl() {
    // A function-local static, so it is built once, on first use, and thread-safely.
    static platform::TProcessLibrary<TCurlLibrary> library(kCurlLibraryFile);
    return library;
}

} // namespace

TCurlLibrary::TCurlLibrary(const QString& fileName)
    : TLibraryFunctions(fileName, [](platform::TSharedLibrary& library, TCurlFunctions& f) {
          // The && chain stops at the first symbol it cannot find, and any one missing symbol
          // fails the whole lookup.
          return library.Find(f.GlobalInit, "curl_global_init") &&
                 library.Find(f.EasyInit, "curl_easy_init") &&
                 library.Find(f.EasyCleanup, "curl_easy_cleanup") &&
                 library.Find(f.EasySetopt, "curl_easy_setopt") &&
                 library.Find(f.EasyPerform, "curl_easy_perform") &&
                 library.Find(f.EasyGetinfo, "curl_easy_getinfo") &&
                 library.Find(f.EasyStrerror, "curl_easy_strerror") &&
                 library.Find(f.EasyHeader, "curl_easy_header") &&
                 library.Find(f.SlistAppend, "curl_slist_append") &&
                 library.Find(f.SlistFreeAll, "curl_slist_free_all");
      }) {}

const TCurlLibrary& Curl() {
    // Get is called only while the static reference is first initialised, so the set-up and its
    // logging happen on the first Curl() alone.
    static const TCurlLibrary& library = ProcessCurl().Get([](const TCurlLibrary& opened) {
        if (!opened.IsLoaded()) {
            PrintLog(13, QStringLiteral("HTTP: ") + opened.Error());
            return;
        }
        LoadCryptoLibrary(); // before libcurl sets up libcrypto its own way
        const CURLcode rc = opened.GlobalInit(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK)
            PrintLog(13, QStringLiteral("HTTP: curl_global_init failed: ") +
                             QString::fromUtf8(opened.EasyStrerror(rc)));
    });
    return library;
}

void PreloadCurlLibrary() {
    // Kept open until the process ends, as the one Curl() opens; a failure is Curl()'s to report.
    platform::TSharedLibrary library(ProcessCurl().FileName());
}

void SetCurlLibraryFile(const QString& fileName) {
    ProcessCurl().SetFile(fileName);
}

} // namespace tav
