#pragma once

#include "net/HttpClient.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace tav {

// Receives one answer of one id on the user-interface thread; returns its change bits.
using TSetData = std::function<int(const QString& id, const QString& value)>;
// Called on the ending thread once its work is over, whatever happened.
using TCloseThread = std::function<void(const QString& id)>;
// Runs a step on the user-interface thread and waits for its result; throws when it failed there.
using TRunOnUiThread = std::function<int(std::function<int()>)>;
// Called on the thread with a failed request's result.
using TReportError = std::function<void(const TTransferResult& failure)>;

// A polling thread of one id for one poll. It borrows its id's client; nothing else uses that
// client while the thread runs.
class TRequest {
public:
    struct TCallbacks {
        TSetData setData;
        TCloseThread closeThread;
        TRunOnUiThread runOnUiThread;
        TReportError reportError;
    };

    TRequest(std::shared_ptr<THttpClient> client, TCallbacks callbacks, QString id, QString url);
    virtual ~TRequest();
    TRequest(const TRequest&) = delete;
    TRequest& operator=(const TRequest&) = delete;

    void Start();
    void Join();
    const QString& Id() const { return FId; }

protected:
    virtual void Execute() = 0;
    // Hands the last answer to the user-interface thread and waits for its change bits.
    void DeliverResult();
    void HandleError(const TTransferResult& failure);

    std::shared_ptr<THttpClient> FClient;
    TCallbacks FCallbacks;
    int FResult = 0;
    QString FId;
    QString FRes;
    QString FUrl;

private:
    void Run();
    std::thread FThread;
};

// Fetches its id's documents one after another until one changes nothing.
class TGetRequest : public TRequest {
public:
    // More documents than this for one id in one poll end its loop, so that a server that never
    // stops answering with changes cannot keep a poll running for ever.
    static constexpr int kMaxDocumentsPerPoll = 1000;

    using TRequest::TRequest;
    ~TGetRequest() override;

protected:
    void Execute() override;
};

} // namespace tav
