#pragma once

#include "platform/SharedLibrary.h"

#include <QString>
#include <curl/curl.h>

namespace tav {

// The libcurl functions the HTTP client calls; the headers give their types.
struct TCurlFunctions {
    decltype(&::curl_global_init) GlobalInit = nullptr;
    decltype(&::curl_easy_init) EasyInit = nullptr;
    decltype(&::curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&::curl_easy_setopt) EasySetopt = nullptr;
    decltype(&::curl_easy_perform) EasyPerform = nullptr;
    decltype(&::curl_easy_getinfo) EasyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&::curl_easy_header) EasyHeader = nullptr;
    decltype(&::curl_slist_append) SlistAppend = nullptr;
    decltype(&::curl_slist_free_all) SlistFreeAll = nullptr;
};

// libcurl, opened with the dynamic loader when the first request needs it rather than at program
// start: its own dependencies (TLS, Kerberos, LDAP, SSH, IDN libraries) weigh on every start
// otherwise. Only the functions the HTTP client calls are looked up; the headers give their types.
// On failure nothing is set and Error() says why. The library stays open until the process ends:
// handles may outlive any owner of this object.
class TCurlLibrary : public platform::TLibraryFunctions<TCurlFunctions> {
public:
    explicit TCurlLibrary(const QString& fileName);
};

// The file the process's libcurl is opened from: its run-time name.
inline constexpr char kCurlLibraryFile[] = "libcurl.so.4";

// The process's libcurl, opened and set up (curl_global_init) at the first call, from any thread;
// a failure is logged once and the same object, not loaded, is returned from then on.
const TCurlLibrary& Curl();
// Loads the process's libcurl (and the libraries it pulls in) without setting it up or logging: run on
// a thread of its own while the program starts, so that the first Curl() finds it loaded.
void PreloadCurlLibrary();

// Names another file for the process's libcurl; only before the first Curl() (tests of a library
// that cannot be loaded).
void SetCurlLibraryFile(const QString& fileName);

} // namespace tav
