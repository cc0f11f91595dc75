/*
 * Wraps one THttpClient for request-at-a-time calls. Each verb method sets the content type, then
 * Send performs the transfer, records whether the server answered, and returns either the body or
 * the text MapRequestError makes of the failure. PostNoException throws TRequestError instead.
 * AddKey and FormBody build the form body used by the url-only Post.
 */
#include "net/SingleRequest.h"

#include "net/RequestError.h"

#include <QUrl>

namespace tav {

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json; charset=UTF-8");
const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8");
} // namespace

TSingleRequest::TSingleRequest() : TSingleRequest(CurrentClientSettings()) {}

TSingleRequest::TSingleRequest(TClientSettings settings)
    : FClient(std::make_unique<THttpClient>(std::move(settings))) {}

TSingleRequest::~TSingleRequest() = default;

QString TSingleRequest::Send(THttpMethod method, const QString& url, const QByteArray& body,
                             bool* succeeded) {
    const TTransferResult r = FClient->Perform(method, url, FContentType, body);
    FLastAnswered = ServerAnswered(r);
    if (succeeded)
        *succeeded = r.Failure == TTransferFailure::None;
    if (r.Failure == TTransferFailure::None)
        return QString::fromUtf8(r.Body);
    QString result;
    MapRequestError(r, result);
    return result;
}

QString TSingleRequest::Get(const QString& url) {
    FContentType = kJson;
    return Send(THttpMethod::Get, url, {});
}

QString TSingleRequest::Post(const QString& url) {
    FContentType = kForm;
    return Send(THttpMethod::Post, url, FormBody());
}

QString TSingleRequest::Post(const QString& url, const QString& body) {
    FContentType = kJson;
    return Send(THttpMethod::Post, url, body.toUtf8());
}

QString TSingleRequest::PostNoException(const QString& url, const QString& body) {
    FContentType = kJson;
    TTransferResult r = FClient->Perform(THttpMethod::Post, url, FContentType, body.toUtf8());
    // Every failure kind throws here, even a close without an answer, and no error log line is
    // written on this path.
    if (r.Failure != TTransferFailure::None)
        throw TRequestError(std::move(r));
    return QString::fromUtf8(r.Body);
}

QString TSingleRequest::Login(const QString& url, const QString& body, QString& authKey) {
    FContentType = kJson;
    bool succeeded = false;
    const QString result = Send(THttpMethod::Post, url, body.toUtf8(), &succeeded);
    // The X-Auth header is read only after success, so `authKey` keeps its earlier value on
    // failure.
    if (succeeded)
        authKey = FClient->ResponseHeader("X-Auth");
    return result;
}

QString TSingleRequest::Put(const QString& url, const QString& body) {
    return Send(THttpMethod::Put, url, body.toUtf8());
}

void TSingleRequest::AddKey(const QString& key, const QString& value) {
    // A known key is replaced in place, keeping its position. For example, adding a=1, b=2, then
    // a=3 gives the form "a=3&b=2".
    for (auto& pair : FRequestKeys) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    FRequestKeys.emplace_back(key, value);
}

void TSingleRequest::ClearKey() {
    FRequestKeys.clear();
}

QByteArray TSingleRequest::FormBody() const {
    QByteArray form;
    for (const auto& [key, value] : FRequestKeys) {
        if (!form.isEmpty())
            form += '&';
        // Keys and values are encoded separately, so an "&" or "=" inside them cannot split a
        // pair.
        form += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return form;
}

} // namespace tav
