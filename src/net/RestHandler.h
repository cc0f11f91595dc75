#pragma once

#include "net/HttpClient.h"
#include "net/PollInterfaces.h"
#include "net/Request.h"
#include "net/UiHandOver.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QEventLoop;

namespace tav {

// Polls the order server for every id at once: one client per id, one thread per id per poll.
// Lives on the user-interface thread, which keeps handling its events while a poll waits.
class TRestHandler : public QObject {
    Q_OBJECT
public:
    TRestHandler(const QStringList& ids, IOrderDocumentSink& sink, QObject* parent = nullptr);
    // Only when no poll runs (at exit).
    ~TRestHandler() override;

    // Replaces the ids (distinct; repeats are skipped). The clients made here carry the token
    // headers of this moment.
    void SetStoreList(const QStringList& ids);
    QStringList StoreList() const;
    void SetEvents(IPollEvents* events) { FEvents = events; }
    // While `hold` answers true (an order action on its way), the threads' answers wait before they
    // are stored, so that no document changes an order under the action; the threads wait with them.
    void SetHandOverHold(std::function<bool()> hold) { FHandOver->SetHold(std::move(hold)); }

    // One poll against the settings' poll address; returns the union of the change bits.
    int CheckNewOrder();
    // One poll against `pollUrl`. Returns 0 at once when a poll is already running.
    int CheckNewOrder(const QString& pollUrl);

    int ActiveThread() const;
    bool IsPolling() const { return FPolling; }

private:
    int OnOrderData(const QString& id, const QString& value);
    void OnThreadClosed(const QString& id);
    void OnRequestError(const QString& message);
    void WakeWaitingPoll();

    mutable QMutex FCS;
    std::vector<std::pair<QString, std::shared_ptr<THttpClient>>> FStoreList;
    int FActiveThread = 0;
    int FRestRes = 0;
    bool FPolling = false;
    IOrderDocumentSink& FSink;
    IPollEvents* FEvents = nullptr;
    QEventLoop* FWaitLoop = nullptr;
    std::unique_ptr<TUiHandOver> FHandOver;
    std::vector<std::unique_ptr<TRequest>> FThreads;
};

} // namespace tav
