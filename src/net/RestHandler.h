#pragma once

#include "net/HttpClient.h"
#include "net/PollInterfaces.h"
#include "net/Request.h"
#include "net/UiHandOver.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace tav {

class TExitHold;

// Polls the order server for every id at once: one client per id, one thread per id per poll.
// Lives on the user-interface thread; a poll only starts the threads there, and their answers are
// stored there by its normal event handling while the poll runs.
class TRestHandler : public QObject {
    Q_OBJECT
public:
    TRestHandler(const QStringList& ids, IOrderDocumentSink& sink, QObject* parent = nullptr);
    // A running poll's threads are released and joined, and its future ends with what was stored
    // so far; the sink hears nothing more.
    ~TRestHandler() override;

    // Replaces the ids (distinct; repeats are skipped). The clients made here carry the token
    // headers of this moment.
    void SetStoreList(const QStringList& ids);
    QStringList StoreList() const;
    void SetEvents(IPollEvents* events) { FEvents = events; }
    // While `hold` answers true (an order action on its way), the threads' answers wait before they
    // are stored, so that no document changes an order under the action; the threads wait with them.
    void SetHandOverHold(std::function<bool()> hold) { FHandOver->SetHold(std::move(hold)); }

    // Starts one poll against the settings' poll address. The future ends, on this object's thread,
    // once the last thread has ended, with the union of the change bits of the stored documents;
    // the sink's PollEnded comes just before. Await it; nothing here waits.
    QFuture<int> CheckNewOrder();
    // The same against `pollUrl`. A poll already running: a future that is ready with 0.
    QFuture<int> CheckNewOrder(const QString& pollUrl);

    int ActiveThread() const;
    bool IsPolling() const { return FPolling; }
    // How many ids of the last poll got no answer from the server (ServerAnswered).
    int UnansweredIds() const { return FUnanswered.load(); }

private:
    int OnOrderData(const QString& id, const QString& value);
    void OnThreadClosed(const QString& id);
    void OnRequestError(const TTransferResult& failure);
    // On this object's thread, once the last thread has counted itself out.
    void FinishPoll();

    mutable QMutex FCS;
    std::vector<std::pair<QString, std::shared_ptr<THttpClient>>> FStoreList;
    int FActiveThread = 0;
    int FRestRes = 0;
    std::atomic<int> FUnanswered{0};
    bool FPolling = false;
    IOrderDocumentSink& FSink;
    IPollEvents* FEvents = nullptr;
    // The running poll's end, and its hold on the desk's end, which waits briefly for its documents.
    std::unique_ptr<QPromise<int>> FPollDone;
    std::unique_ptr<TExitHold> FExitHold;
    std::unique_ptr<TUiHandOver> FHandOver;
    std::vector<std::unique_ptr<TRequest>> FThreads;
};

} // namespace tav
