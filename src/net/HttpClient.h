#pragma once

#include "net/Tokens.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace tav {

// Where a transfer failed, in the terms the callers act on.
enum class TTransferFailure {
    None,             // an answer with a 2xx status
    HttpStatus,       // the server answered with another status
    Socket,           // no connection, or it broke; carries a socket error number
    ClosedGracefully, // the server closed the connection without answering
    Client,           // anything else: time limits, TLS, size and depth caps, protocol errors
};

struct TTransferResult {
    TTransferFailure Failure = TTransferFailure::None;
    long Status = 0;
    QByteArray Body;
    int SocketCode = 0; // Socket only, see SocketErrorFor in HttpClient.cpp
    QString KindName;   // Socket only: which kind of socket error
    QString Message;    // text of the failure; empty on success
};

// True when the server itself answered: a 2xx, or a status below 500. A transport error, a refused
// or dropped connection and a 5xx are not the server taking the request.
inline bool ServerAnswered(const TTransferResult& r) {
    return r.Failure == TTransferFailure::None ||
           (r.Failure == TTransferFailure::HttpStatus && r.Status < 500);
}

// How a client is set up. Everything about certificate checking is fixed in the client itself.
struct TClientSettings {
    static constexpr qint64 kDefaultMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr int kDefaultMaxJsonDepth = 64;

    QString CaFile; // empty: the system's trusted roots
    int ConnectTimeoutSec = 10;
    int RequestTimeoutSec = 30;
    qint64 MaxAnswerBytes = kDefaultMaxAnswerBytes;
    int MaxJsonDepth = kDefaultMaxJsonDepth;
    THeaderList Headers; // the token headers, fixed when the client is made
    // The only addresses the token headers go to (the order server's and the delivery agency's
    // bases); every other request (notice, update, log storage) carries none. A request that would
    // carry them over plain http is refused.
    QStringList TokenBases;
    // Every request of this client carries a secret of its own (a password, the chat service's API
    // token): it is refused over plain http wherever it goes.
    bool CarriesSecrets = false;
    // A kept-alive connection idle longer than this is not used again (servers close idle ones).
    int MaxConnectionAgeSec = 30;
    // Sent as the "User-Agent" header when not empty.
    QByteArray UserAgent;
    // Every POST of this client only reads (a service whose reads are POSTs): like a GET it may go on
    // the kept-alive connection, and is sent once more when that connection turns out dead. Clients
    // that post actions leave this off: their POSTs always go on a new connection.
    bool PostsOnlyRead = false;
};

// True when `url` lies under one of `bases` (same scheme, host and port, path below the base's).
bool IsUnderBase(const QString& url, const QStringList& bases);

// The installation's settings (or the defaults when no settings object exists) with the token
// headers of this moment.
TClientSettings CurrentClientSettings();

enum class THttpMethod { Get, Post, Put, Delete };

// One libcurl easy handle with TLS. A client is used by one thread at a time; it keeps its
// connection open between requests.
class THttpClient {
public:
    explicit THttpClient(TClientSettings settings);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // `contentType` empty sends no content type. Never throws. A GET (or a POST of a client whose POSTs
    // only read) whose reused connection broke before any byte of the answer came is sent once more on
    // a new connection; other requests never are: they always go on a new connection. Every transfer
    // stops at once when the program ends.
    TTransferResult Perform(THttpMethod method, const QString& url, const QByteArray& contentType,
                            const QByteArray& body);
    // Stops the transfer under way and refuses every later one, from any thread (a worker that is
    // told to end). The failure is a Client one.
    void Abort();
    // A header of the last answer; empty when it had none.
    QString ResponseHeader(const char* name) const;

    const TClientSettings& Settings() const { return FSettings; }

private:
    struct THandle;
    // A request that changes nothing on the server: it may reuse the kept connection.
    bool IsRead(THttpMethod method) const;
    TTransferResult PerformOnce(THttpMethod method, const QString& url, const QByteArray& contentType,
                                const QByteArray& body, bool fresh, bool& staleConnection);
    TClientSettings FSettings;
    std::unique_ptr<THandle> FHandle;
};

// True when the text holds arrays or objects nested deeper than `limit` (strings are skipped).
bool JsonNestedDeeperThan(const QByteArray& text, int limit);

} // namespace tav
