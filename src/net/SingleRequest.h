#pragma once

#include "net/HttpClient.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace tav {

// One HTTP client for requests made on the user-interface thread. The token headers are those of
// the moment the object is made. Every method except PostNoException returns the answer's body or,
// on a failure, the text MapRequestError makes of it, so callers always read JSON-like text.
class TSingleRequest {
public:
    TSingleRequest();
    explicit TSingleRequest(TClientSettings settings);
    ~TSingleRequest();
    TSingleRequest(const TSingleRequest&) = delete;
    TSingleRequest& operator=(const TSingleRequest&) = delete;

    QString Get(const QString& url);
    // Form post of the key list.
    QString Post(const QString& url);
    QString Post(const QString& url, const QString& body);
    // Raises TRequestError on every failure, a connection closed without an answer included.
    QString PostNoException(const QString& url, const QString& body);
    // Also copies the answer's "X-Auth" header into `authKey` (empty when absent) on success.
    QString Login(const QString& url, const QString& body, QString& authKey);
    // Sends the content type of the previous request (none before the first).
    QString Put(const QString& url, const QString& body);

    // Whether the server answered the last request (ServerAnswered).
    bool LastAnswered() const { return FLastAnswered; }

    void AddKey(const QString& key, const QString& value);
    void ClearKey();

private:
    QString Send(THttpMethod method, const QString& url, const QByteArray& body, bool* succeeded = nullptr);
    QByteArray FormBody() const;

    std::unique_ptr<THttpClient> FClient;
    QByteArray FContentType;
    bool FLastAnswered = false;
    std::vector<std::pair<QString, QString>> FRequestKeys;
};

} // namespace tav
