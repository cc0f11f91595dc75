/*
 * Runs one poll on its own thread. Start launches Run, which calls the subclass's Execute, logs
 * any exception and always reports the end through closeThread. TGetRequest fetches documents from
 * one URL in a loop and hands each body to setData on the user-interface thread. It stops when
 * storing changes nothing, on a transfer failure, or after kMaxDocumentsPerPoll documents. The
 * destructors join the thread.
 */
#include "net/Request.h"

#include "core/DiagnosticLog.h"

namespace tav {

TRequest::TRequest(std::shared_ptr<THttpClient> client, TCallbacks callbacks, QString id, QString url)
    : FClient(std::move(client)), FCallbacks(std::move(callbacks)), FId(std::move(id)), FUrl(std::move(url)) {
}

TRequest::~TRequest() {
    Join();
}

void TRequest::Start() {
    // The thread holds this, so the object must outlive it; the destructors ensure that by
    // joining.
    FThread = std::thread([this] { Run(); });
}

void TRequest::Join() {
    if (FThread.joinable())
        FThread.join();
}

void TRequest::Run() {
    try {
        Execute();
    } catch (const std::exception& e) {
        PrintLog(13, QStringLiteral("TGetRequest.Execute Error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        PrintLog(13, QStringLiteral("TGetRequest.Execute Error: unknown failure"));
    }
    // Counted out on every path, or the poll would wait for ever.
    if (FCallbacks.closeThread)
        FCallbacks.closeThread(FId);
}

void TRequest::DeliverResult() {
    // FResult receives setData's change bits, which Execute reads right after this returns.
    FResult = FCallbacks.runOnUiThread([this] { return FCallbacks.setData(FId, FRes); });
}

void TRequest::HandleError(const TTransferResult& failure) {
    if (FCallbacks.reportError)
        FCallbacks.reportError(failure);
}

// Joined here too because the thread calls the derived Execute, so it must end before the derived
// part is destroyed.
TGetRequest::~TGetRequest() {
    Join();
}

void TGetRequest::Execute() {
    for (int fetched = 0; fetched < kMaxDocumentsPerPoll; ++fetched) {
        const TTransferResult r = FClient->Perform(THttpMethod::Get, FUrl,
                                                   QByteArrayLiteral("application/json; charset=UTF-8"), {});
        if (r.Failure != TTransferFailure::None) {
            PrintLog(13, QStringLiteral("TGetRequest.Execute Error: ") + LogQuote(r.Message));
            HandleError(r);
            return;
        }
        FRes = QString::fromUtf8(r.Body);
        DeliverResult();
        // No change bits means this id has nothing new, so the poll stops fetching.
        if (FResult == 0)
            return;
    }
    // Reached only when every fetch stored something; the cap stops an endless poll, and
    // reportError is not called.
    PrintLog(13, QStringLiteral("TGetRequest.Execute Error: more than %1 documents for %2 in one poll")
                     .arg(kMaxDocumentsPerPoll)
                     .arg(FId));
}

} // namespace tav
