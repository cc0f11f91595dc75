/*
 * Opens libcups lazily through one process-wide library holder and resolves every function the
 * spooler jobs call. The load fails as a whole when any symbol is missing. Cups() binds a
 * function-static reference at its first call, so the holder is asked once and the failure log
 * callback runs at most once. SetCupsLibraryFile changes only the file name kept by the holder.
 */
#include "print/CupsLibrary.h"

#include "core/DiagnosticLog.h"
#include "platform/SharedLibrary.h"

namespace tav {

namespace {

// The function-local static is built on first use, which C++ makes thread-safe; it keeps the file
// name until Get opens the library.
platform::TProcessLibrary<TCupsLibrary>& ProcessCups() {
    static platform::TProcessLibrary<TCupsLibrary> library(kCupsLibraryFile);
    return library;
}

} // namespace

TCupsLibrary::TCupsLibrary(const QString& fileName)
    : TLibraryFunctions(fileName, [](platform::TSharedLibrary& library, TCupsFunctions& f) {
          // The lookups are chained with &&, so the first missing symbol stops the search and the
          // whole resolver returns false.
          return library.Find(f.cupsCancelJob2, "cupsCancelJob2") &&
                 library.Find(f.cupsCreateJob, "cupsCreateJob") &&
                 library.Find(f.cupsDoRequest, "cupsDoRequest") &&
                 library.Find(f.cupsEncryption, "cupsEncryption") &&
                 library.Find(f.cupsFinishDocument, "cupsFinishDocument") &&
                 library.Find(f.cupsLastError, "cupsLastError") &&
                 library.Find(f.cupsLastErrorString, "cupsLastErrorString") &&
                 library.Find(f.cupsServer, "cupsServer") && library.Find(f.cupsSetServer, "cupsSetServer") &&
                 library.Find(f.cupsStartDocument, "cupsStartDocument") &&
                 library.Find(f.cupsWriteRequestData, "cupsWriteRequestData") &&
                 library.Find(f.httpAssembleURIf, "httpAssembleURIf") &&
                 library.Find(f.httpClose, "httpClose") && library.Find(f.httpConnect2, "httpConnect2") &&
                 library.Find(f.httpSetTimeout, "httpSetTimeout") &&
                 library.Find(f.ippAddString, "ippAddString") &&
                 library.Find(f.ippAddStrings, "ippAddStrings") && library.Find(f.ippDelete, "ippDelete") &&
                 library.Find(f.ippFindAttribute, "ippFindAttribute") &&
                 library.Find(f.ippFirstAttribute, "ippFirstAttribute") &&
                 library.Find(f.ippGetBoolean, "ippGetBoolean") &&
                 library.Find(f.ippGetCount, "ippGetCount") &&
                 library.Find(f.ippGetGroupTag, "ippGetGroupTag") &&
                 library.Find(f.ippGetInteger, "ippGetInteger") && library.Find(f.ippGetName, "ippGetName") &&
                 library.Find(f.ippGetString, "ippGetString") &&
                 library.Find(f.ippNewRequest, "ippNewRequest") &&
                 library.Find(f.ippNextAttribute, "ippNextAttribute") && library.Find(f.ippPort, "ippPort") &&
                 library.Find(f.pwgMediaForLegacy, "pwgMediaForLegacy") &&
                 library.Find(f.pwgMediaForPPD, "pwgMediaForPPD") &&
                 library.Find(f.pwgMediaForPWG, "pwgMediaForPWG");
      }) {}

const TCupsLibrary& Cups() {
    // The static reference is initialised once, even with concurrent callers, and every later call
    // returns the same object without calling Get again.
    static const TCupsLibrary& library = ProcessCups().Get([](const TCupsLibrary& opened) {
        if (!opened.IsLoaded())
            PrintLog(1, QStringLiteral("SpoolerJobs: ") + opened.Error());
    });
    return library;
}

void SetCupsLibraryFile(const QString& fileName) {
    // Only the holder's file name changes; a Cups() reference that is already bound is not
    // rebound.
    ProcessCups().SetFile(fileName);
}

} // namespace tav
