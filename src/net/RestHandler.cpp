#include "net/RestHandler.h"

#include "core/AppInfo.h"
#include "core/JsonText.h"
#include "core/LogLine.h"
#include "core/UrlJoin.h"
#include "platform/DebugOutput.h"

#include <QEventLoop>
#include <QUrl>

namespace tav {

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
}

void TRestHandler::SetStoreList(const QStringList& ids) {
    std::vector<std::pair<QString, std::shared_ptr<THttpClient>>> clients;
    for (const QString& id : ids) {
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

int TRestHandler::CheckNewOrder() {
    return CheckNewOrder(AppInfo ? AppInfo->OrderCheckURL() : QString());
}

int TRestHandler::CheckNewOrder(const QString& pollUrl) {
    if (FPolling) {
        PrintLog(7, QStringLiteral("CheckNewOrder: a poll is still running"));
        return 0;
    }
    FPolling = true;
    FRestRes = 0;
    FThreads.clear();

    const TRequest::TCallbacks callbacks{
        [this](const QString& id, const QString& value) { return OnOrderData(id, value); },
        [this](const QString& id) { OnThreadClosed(id); },
        [this](std::function<int()> step) { return FHandOver->Run(std::move(step)); },
        [this](const QString& message) { OnRequestError(message); },
    };
    {
        QMutexLocker guard(&FCS);
        FActiveThread = static_cast<int>(FStoreList.size());
        for (const auto& [id, client] : FStoreList) {
            const QString url = JoinUrl(pollUrl, QString::fromLatin1(QUrl::toPercentEncoding(id)));
            FThreads.push_back(std::make_unique<TGetRequest>(client, callbacks, id, url));
            FThreads.back()->Start();
        }
    }

    QEventLoop loop;
    FWaitLoop = &loop;
    while (ActiveThread() > 0)
        loop.exec();
    FWaitLoop = nullptr;

    for (auto& request : FThreads)
        request->Join();
    FThreads.clear();
    FPolling = false;
    return FRestRes;
}

int TRestHandler::OnOrderData(const QString& id, const QString& value) {
    const nlohmann::ordered_json document = ParseJson(value);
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
        QMetaObject::invokeMethod(this, &TRestHandler::WakeWaitingPoll, Qt::QueuedConnection);
}

void TRestHandler::WakeWaitingPoll() {
    if (FWaitLoop)
        FWaitLoop->quit();
}

void TRestHandler::OnRequestError(const QString& message) {
    const int kind = GraveNetworkErrorKind(message);
    if (kind == 0 || !FEvents)
        return;
    IPollEvents* events = FEvents;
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
