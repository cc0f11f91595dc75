/*
 * Runs one poll of the order server as one TGetRequest thread per id, each borrowing that id's
 * client from the store list. CheckNewOrder starts the threads and returns a future. The threads
 * pass their answers through FHandOver to OnOrderData on this object's thread, which stores them
 * in the sink and ORs their change bits into FRestRes. The last thread to call OnThreadClosed
 * queues FinishPoll, which joins the threads, tells the sink and completes the future.
 */
#include "net/RestHandler.h"

#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "core/JsonText.h"
#include "core/LogLine.h"
#include "core/ProgramExit.h"
#include "core/UrlJoin.h"
#include "platform/DebugOutput.h"

#include <QUrl>

namespace tav {

// Reads only the message text, and 0 means not grave. A TLS failure needs either the connect
// phrase alone or both "SSL routines" and "internal error".
int GraveNetworkErrorKind(const QString& message) {
    if (message.contains(QLatin1String("Access violation at address")))
        return GraveAccessViolation;
    if (message.contains(QLatin1String("Error connecting with SSL")) ||
        (message.contains(QLatin1String("SSL routines")) &&
         message.contains(QLatin1String("internal error"))))
        return GraveTlsFailure;
    return 0;
}

TRestHandler::TRestHandler(const QStringList& ids, IOrderDocumentSink& sink, QObject* parent)
    : QObject(parent), FSink(sink), FHandOver(std::make_unique<TUiHandOver>()) {
    SetStoreList(ids);
}

TRestHandler::~TRestHandler() {
    // Workers still waiting for a hand-over are released before they are joined.
    FHandOver->Close();
    for (auto& request : FThreads)
        request->Join();
    FThreads.clear();
    FExitHold.reset();
    // Whoever awaits the poll goes on (and finds its login ended with the window that owned this).
    if (FPollDone) {
        FPollDone->addResult(FRestRes);
        FPollDone->finish();
    }
}

void TRestHandler::SetStoreList(const QStringList& ids) {
    std::vector<std::pair<QString, std::shared_ptr<THttpClient>>> clients;
    for (const QString& id : ids) {
        // Keeps the first of repeated ids and drops empty ones, so {"a","","a","b"} gives clients
        // for "a" and "b" in that order.
        const bool repeated =
            std::any_of(clients.begin(), clients.end(), [&id](const auto& p) { return p.first == id; });
        if (repeated || id.isEmpty())
            continue;
        clients.emplace_back(id, std::make_shared<THttpClient>(CurrentClientSettings()));
    }
    // A running poll keeps the clients it borrowed alive until its threads end.
    QMutexLocker guard(&FCS);
    FStoreList = std::move(clients);
}

QStringList TRestHandler::StoreList() const {
    QMutexLocker guard(&FCS);
    QStringList ids;
    for (const auto& entry : FStoreList)
        ids << entry.first;
    return ids;
}

int TRestHandler::ActiveThread() const {
    QMutexLocker guard(&FCS);
    return FActiveThread;
}

QFuture<int> TRestHandler::CheckNewOrder() {
    return CheckNewOrder(AppInfo ? AppInfo->OrderCheckURL() : QString());
}

QFuture<int> TRestHandler::CheckNewOrder(const QString& pollUrl) {
    if (FPolling) {
        PrintLog(7, QStringLiteral("CheckNewOrder: a poll is still running"));
        // A call made during a poll leaves the running poll's promise, counters and threads
        // untouched.
        return QtFuture::makeReadyFuture(0);
    }
    NoteWaitStart();
    FPolling = true;
    FRestRes = 0;
    FUnanswered = 0;
    FThreads.clear();
    FPollDone = std::make_unique<QPromise<int>>();
    FPollDone->start();
    QFuture<int> done = FPollDone->future();
    FExitHold = std::make_unique<TExitHold>(QStringLiteral("CheckNewOrder"));

    const TRequest::TCallbacks callbacks{
        [this](const QString& id, const QString& value) { return OnOrderData(id, value); },
        [this](const QString& id) { OnThreadClosed(id); },
        [this](std::function<int()> step) { return FHandOver->Run(std::move(step)); },
        [this](const TTransferResult& failure) { OnRequestError(failure); },
    };
    bool noIds = false;
    {
        QMutexLocker guard(&FCS);
        // The count is set before any thread starts, under the same lock OnThreadClosed takes, so
        // a thread that ends early cannot bring it to zero before the others are counted.
        FActiveThread = static_cast<int>(FStoreList.size());
        noIds = FStoreList.empty();
        for (const auto& [id, client] : FStoreList) {
            const QString url = JoinUrl(pollUrl, QString::fromLatin1(QUrl::toPercentEncoding(id)));
            FThreads.push_back(std::make_unique<TGetRequest>(client, callbacks, id, url));
            FThreads.back()->Start();
        }
    }
    // With no ids no thread will ever call OnThreadClosed, so the poll is finished here and the
    // returned future is already complete.
    if (noIds)
        FinishPoll();
    return done;
}

int TRestHandler::OnOrderData(const QString& id, const QString& value) {
    const nlohmann::ordered_json document = ParseJson(value);
    // Empty or unparsable text is logged. Valid JSON that is not an object is dropped without a
    // log line. Both store nothing and add no bits.
    if (value.isEmpty() || document.is_discarded()) {
        PrintLog(13, QStringLiteral("Process Order Info Failed: ") + LogQuote(value));
        return 0;
    }
    if (!document.is_object())
        return 0;
    int bits = 0;
    try {
        bits = FSink.InsertNewOrder(value);
    } catch (const std::exception& e) {
        PrintLog(13, QStringLiteral("Process Order Info Failed: %1 %2").arg(id, QString::fromUtf8(e.what())));
        // Rethrown after logging, so the failure reaches the waiting polling thread through the
        // hand-over.
        throw;
    }
    FRestRes |= bits;
    return bits;
}

void TRestHandler::OnThreadClosed(const QString& id) {
    bool last = false;
    {
        QMutexLocker guard(&FCS);
        last = --FActiveThread == 0;
    }
    platform::WriteDebugOutput(LogDebugText(QStringLiteral("Close Thread #") + LogQuote(id)));
    if (last)
        QMetaObject::invokeMethod(this, &TRestHandler::FinishPoll, Qt::QueuedConnection);
}

void TRestHandler::FinishPoll() {
    if (!FPolling)
        return;
    // Every thread has counted itself out: the joins only wait for their last return.
    for (auto& request : FThreads)
        request->Join();
    FThreads.clear();
    FPolling = false;
    FExitHold.reset();
    FSink.PollEnded();
    // The promise is moved out before it finishes, so FPollDone is already empty and the
    // destructor finds nothing left to finish.
    const std::unique_ptr<QPromise<int>> done = std::move(FPollDone);
    done->addResult(FRestRes);
    done->finish();
}

void TRestHandler::OnRequestError(const TTransferResult& failure) {
    // Only failures where the server never answered count toward UnansweredIds.
    if (!ServerAnswered(failure))
        ++FUnanswered;
    const int kind = GraveNetworkErrorKind(failure.Message);
    if (kind == 0 || !FEvents)
        return;
    IPollEvents* events = FEvents;
    // The grave-error step runs on the user-interface thread. If the hand-over fails there, the
    // failure is only logged and the polling thread goes on.
    try {
        FHandOver->Run([events, kind] {
            events->OnGraveNetworkError(kind);
            return 0;
        });
    } catch (const std::exception& e) {
        PrintLog(13, QStringLiteral("TGetRequest.HandleError: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace tav
