#pragma once

#include "platform/SharedLibrary.h"

#include <QString>
#include <cups/cups.h>

namespace tav {

// The libcups functions the spooler jobs call; the headers give their types. Members carry the
// functions' own names, so a call reads as the library's documentation writes it.
struct TCupsFunctions {
    decltype(&::cupsCancelJob2) cupsCancelJob2 = nullptr;
    decltype(&::cupsCreateJob) cupsCreateJob = nullptr;
    decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::cupsFinishDocument) cupsFinishDocument = nullptr;
    decltype(&::cupsLastError) cupsLastError = nullptr;
    decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::cupsSetServer) cupsSetServer = nullptr;
    decltype(&::cupsStartDocument) cupsStartDocument = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::httpAssembleURIf) httpAssembleURIf = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::ippAddString) ippAddString = nullptr;
    decltype(&::ippAddStrings) ippAddStrings = nullptr;
    decltype(&::ippDelete) ippDelete = nullptr;
    decltype(&::ippFindAttribute) ippFindAttribute = nullptr;
    decltype(&::ippFirstAttribute) ippFirstAttribute = nullptr;
    decltype(&::ippGetBoolean) ippGetBoolean = nullptr;
    decltype(&::ippGetCount) ippGetCount = nullptr;
    decltype(&::ippGetGroupTag) ippGetGroupTag = nullptr;
    decltype(&::ippGetInteger) ippGetInteger = nullptr;
    decltype(&::ippGetName) ippGetName = nullptr;
    decltype(&::ippGetString) ippGetString = nullptr;
    decltype(&::ippNewRequest) ippNewRequest = nullptr;
    decltype(&::ippNextAttribute) ippNextAttribute = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::pwgMediaForLegacy) pwgMediaForLegacy = nullptr;
    decltype(&::pwgMediaForPPD) pwgMediaForPPD = nullptr;
    decltype(&::pwgMediaForPWG) pwgMediaForPWG = nullptr;
};

// libcups, opened with the dynamic loader at the first spooler job rather than at program start:
// it pulls in TLS, Kerberos and service discovery libraries that weighed on every start, and most
// desks print on a port printer only. On failure nothing is set and Error() says why.
class TCupsLibrary : public platform::TLibraryFunctions<TCupsFunctions> {
public:
    explicit TCupsLibrary(const QString& fileName);
};

// The file the process's libcups is opened from: its run-time name.
inline constexpr char kCupsLibraryFile[] = "libcups.so.2";

// The process's libcups, opened at the first call, from any thread; a failure is logged once and
// the same object, not loaded, is returned from then on.
const TCupsLibrary& Cups();

// Names another file for the process's libcups; only before the first Cups() (tests of a library that
// cannot be loaded).
void SetCupsLibraryFile(const QString& fileName);

} // namespace tav
