#include "print/CupsLibrary.h"

#include "core/DiagnosticLog.h"
#include "platform/SharedLibrary.h"

#include <memory>
#include <mutex>

namespace tav {

namespace {

QString& LibraryFile() {
    static QString file = QString::fromLatin1(kCupsLibraryFile);
    return file;
}

} // namespace

TCupsLibrary::TCupsLibrary(const QString& fileName) {
    platform::TSharedLibrary library(fileName);
    const auto find = [&library](auto& function, const char* name) { return library.Find(function, name); };
    const bool complete =
        find(cupsCancelJob2, "cupsCancelJob2") && find(cupsCreateJob, "cupsCreateJob") &&
        find(cupsDoRequest, "cupsDoRequest") && find(cupsEncryption, "cupsEncryption") &&
        find(cupsFinishDocument, "cupsFinishDocument") && find(cupsLastError, "cupsLastError") &&
        find(cupsLastErrorString, "cupsLastErrorString") && find(cupsServer, "cupsServer") &&
        find(cupsSetServer, "cupsSetServer") && find(cupsStartDocument, "cupsStartDocument") &&
        find(cupsWriteRequestData, "cupsWriteRequestData") && find(httpAssembleURIf, "httpAssembleURIf") &&
        find(httpClose, "httpClose") && find(httpConnect2, "httpConnect2") &&
        find(httpSetTimeout, "httpSetTimeout") && find(ippAddString, "ippAddString") &&
        find(ippAddStrings, "ippAddStrings") && find(ippDelete, "ippDelete") &&
        find(ippFindAttribute, "ippFindAttribute") && find(ippFirstAttribute, "ippFirstAttribute") &&
        find(ippGetBoolean, "ippGetBoolean") && find(ippGetCount, "ippGetCount") &&
        find(ippGetGroupTag, "ippGetGroupTag") && find(ippGetInteger, "ippGetInteger") &&
        find(ippGetName, "ippGetName") && find(ippGetString, "ippGetString") &&
        find(ippNewRequest, "ippNewRequest") && find(ippNextAttribute, "ippNextAttribute") &&
        find(ippPort, "ippPort") && find(pwgMediaForLegacy, "pwgMediaForLegacy") &&
        find(pwgMediaForPPD, "pwgMediaForPPD") && find(pwgMediaForPWG, "pwgMediaForPWG");
    if (complete) {
        FLoaded = true;
        return;
    }
    FError = library.Error();
    static_cast<TCupsFunctions&>(*this) = {}; // none of the functions found so far
}

const TCupsLibrary& Cups() {
    static std::once_flag once;
    static std::unique_ptr<TCupsLibrary> library;
    std::call_once(once, [] {
        library = std::make_unique<TCupsLibrary>(LibraryFile());
        if (!library->IsLoaded())
            PrintLog(1, QStringLiteral("SpoolerJobs: ") + library->Error());
    });
    return *library;
}

void SetCupsLibraryFile(const QString& fileName) {
    LibraryFile() = fileName;
}

} // namespace tav
