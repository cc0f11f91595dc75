#include "net/HttpClient.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/ProgramExit.h"
#include "net/CurlLibrary.h"

#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>

namespace tav {

namespace {

// Socket error numbers are those of Windows sockets: the server's codes, the error envelopes and
// every caller read a code of 10000 or more as "no network". The platform's causes map so:
//   connection refused (ECONNREFUSED)                          10061  WSAECONNREFUSED
//   connect timed out (ETIMEDOUT, or the connect limit ran out
//     before any connection was made)                          10060  WSAETIMEDOUT
//   network unreachable (ENETUNREACH)                          10051  WSAENETUNREACH
//   host unreachable (EHOSTUNREACH)                            10065  WSAEHOSTUNREACH
//   connection aborted (ECONNABORTED)                          10053  WSAECONNABORTED
//   connection reset or broken (ECONNRESET, EPIPE)             10054  WSAECONNRESET
//   host name not found (resolver failure)                     11001  WSAHOST_NOT_FOUND
//   no socket could be made (EMFILE, ENFILE)                   10024  WSAEMFILE
constexpr int kWsaTooManySockets = 10024;
constexpr int kWsaNetUnreachable = 10051;
constexpr int kWsaConnAborted = 10053;
constexpr int kWsaConnReset = 10054;
constexpr int kWsaTimedOut = 10060;
constexpr int kWsaConnRefused = 10061;
constexpr int kWsaHostUnreachable = 10065;
constexpr int kWsaHostNotFound = 11001;

// Kind names carried in "rspMsg": errors on a socket, and failures to get a socket at all.
const char* const kSocketErrorKind = "ESocketError";
const char* const kSocketHandleErrorKind = "ESocketHandleError";

struct TSocketError {
    int code;
    const char* text;
    const char* kind = kSocketErrorKind;
};

TSocketError SocketErrorForErrno(long osErrno, TSocketError fallback) {
    switch (osErrno) {
    case ECONNREFUSED:
        return {kWsaConnRefused, "Connection refused."};
    case ETIMEDOUT:
        return {kWsaTimedOut, "Connection timed out."};
    case ENETUNREACH:
        return {kWsaNetUnreachable, "Network is unreachable."};
    case EHOSTUNREACH:
        return {kWsaHostUnreachable, "No route to host."};
    case ECONNABORTED:
        return {kWsaConnAborted, "Software caused connection abort."};
    case ECONNRESET:
    case EPIPE:
        return {kWsaConnReset, "Connection reset by peer."};
    case EMFILE:
    case ENFILE:
        return {kWsaTooManySockets, "Too many open files.", kSocketHandleErrorKind};
    default:
        return fallback;
    }
}

void SetSocketFailure(TTransferResult& r, const TSocketError& e) {
    r.Failure = TTransferFailure::Socket;
    r.SocketCode = e.code;
    r.KindName = QLatin1String(e.kind);
    // The layout of the message lets SocketErrorCode read the number back.
    r.Message = QStringLiteral("Socket Error # %1\r\n%2").arg(e.code).arg(QLatin1String(e.text));
}

void SetClientFailure(TTransferResult& r, const QString& message) {
    r.Failure = TTransferFailure::Client;
    r.Message = message;
}

bool IsTlsFailure(CURLcode rc) {
    switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return true;
    default:
        return false;
    }
}

} // namespace

TClientSettings CurrentClientSettings() {
    TClientSettings s;
    if (AppInfo) {
        s.CaFile = AppInfo->CaFile();
        s.ConnectTimeoutSec = AppInfo->ConnectTimeoutSec();
        s.RequestTimeoutSec = AppInfo->RequestTimeoutSec();
        s.MaxConnectionAgeSec = AppInfo->OrderCheckTerm();
        for (const QString& base : {AppInfo->BaseURL(), AppInfo->BaseCrowdURL()})
            if (!base.isEmpty())
                s.TokenBases << base;
    }
    s.Headers = TokenHeaders();
    return s;
}

bool IsUnderBase(const QString& url, const QStringList& bases) {
    const QUrl target(url);
    if (!target.isValid() || target.host().isEmpty())
        return false;
    const QString scheme = target.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    for (const QString& text : bases) {
        const QUrl base(text);
        if (!base.isValid() || base.scheme().toLower() != scheme ||
            base.host().compare(target.host(), Qt::CaseInsensitive) != 0 ||
            base.port(defaultPort) != target.port(defaultPort))
            continue;
        QString path = base.path();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        const QString targetPath =
            target.path().endsWith(QLatin1Char('/')) ? target.path() : target.path() + QLatin1Char('/');
        if (targetPath.startsWith(path))
            return true;
    }
    return false;
}

bool JsonNestedDeeperThan(const QByteArray& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

struct THttpClient::THandle {
    const TCurlLibrary& lib = Curl(); // opens libcurl with the first client
    CURL* curl = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    QByteArray body;
    qint64 cap = 0;
    bool overflow = false;
    std::atomic<bool> aborted{false};

    // Called by libcurl while a transfer runs: a non-zero answer stops it.
    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        const auto* self = static_cast<const THandle*>(user);
        // A transfer on its way when the end was asked may still finish: the end waits for it briefly.
        return TransfersStopped() || self->aborted.load() ? 1 : 0;
    }

    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<THandle*>(user);
        const size_t bytes = size * count;
        if (self->body.size() + static_cast<qint64>(bytes) > self->cap) {
            self->overflow = true;
            return 0; // makes libcurl stop with CURLE_WRITE_ERROR
        }
        self->body.append(data, static_cast<qsizetype>(bytes));
        return bytes;
    }

    ~THandle() {
        if (curl)
            lib.EasyCleanup(curl);
    }
};

THttpClient::THttpClient(TClientSettings settings)
    : FSettings(std::move(settings)), FHandle(std::make_unique<THandle>()) {
    const TCurlLibrary& lib = FHandle->lib;
    CURL* c = lib.IsLoaded() ? lib.EasyInit() : nullptr;
    FHandle->curl = c;
    FHandle->cap = FSettings.MaxAnswerBytes;
    if (!c)
        return;
    lib.EasySetopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.EasySetopt(c, CURLOPT_ERRORBUFFER, FHandle->error);
    lib.EasySetopt(c, CURLOPT_WRITEFUNCTION, &THandle::Write);
    lib.EasySetopt(c, CURLOPT_WRITEDATA, FHandle.get());
    // Only plain and TLS HTTP; answers that point elsewhere are not followed.
    lib.EasySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.EasySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.EasySetopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // The certificate chain and the host name are always checked; nothing here can turn that off.
    lib.EasySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.EasySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.EasySetopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    lib.EasySetopt(c, CURLOPT_SSL_CIPHER_LIST, "HIGH:!aNULL:!eNULL:!MD5:!RC4:!3DES");
    if (!FSettings.CaFile.isEmpty()) {
        const QByteArray caFile = FSettings.CaFile.toLocal8Bit();
        lib.EasySetopt(c, CURLOPT_CAINFO, caFile.constData()); // libcurl copies the text
    }
    lib.EasySetopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FSettings.ConnectTimeoutSec) * 1000L);
    lib.EasySetopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(FSettings.RequestTimeoutSec) * 1000L);
    lib.EasySetopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FSettings.MaxAnswerBytes));
    lib.EasySetopt(c, CURLOPT_MAXAGE_CONN, static_cast<long>(std::max(1, FSettings.MaxConnectionAgeSec)));
    lib.EasySetopt(c, CURLOPT_NOPROGRESS, 0L);
    lib.EasySetopt(c, CURLOPT_XFERINFOFUNCTION, &THandle::Progress);
    lib.EasySetopt(c, CURLOPT_XFERINFODATA, FHandle.get());
    if (!FSettings.UserAgent.isEmpty())
        lib.EasySetopt(c, CURLOPT_USERAGENT, FSettings.UserAgent.constData()); // libcurl copies it
}

void THttpClient::Abort() {
    FHandle->aborted = true;
}

THttpClient::~THttpClient() = default;

bool THttpClient::IsRead(THttpMethod method) const {
    return method == THttpMethod::Get || (method == THttpMethod::Post && FSettings.PostsOnlyRead);
}

TTransferResult THttpClient::Perform(THttpMethod method, const QString& url, const QByteArray& contentType,
                                     const QByteArray& body) {
    bool staleConnection = false;
    TTransferResult r = PerformOnce(method, url, contentType, body, false, staleConnection);
    // A kept-alive connection the server had already closed: a read is safe to send again. An action
    // (POST, PUT, DELETE) might have arrived and is never repeated.
    if (IsRead(method) && staleConnection && !ProgramExitRequested()) {
        PrintLog(13,
                 QStringLiteral("HTTP: a kept connection broke before the answer (%1), sending the %2 again "
                                "on a new one")
                     .arg(r.Message.simplified(),
                          method == THttpMethod::Get ? QStringLiteral("GET") : QStringLiteral("read")));
        r = PerformOnce(method, url, contentType, body, true, staleConnection);
    }
    return r;
}

TTransferResult THttpClient::PerformOnce(THttpMethod method, const QString& url,
                                         const QByteArray& contentType, const QByteArray& body, bool fresh,
                                         bool& staleConnection) {
    TTransferResult r;
    staleConnection = false;
    const TCurlLibrary& lib = FHandle->lib;
    CURL* c = FHandle->curl;
    if (!c) {
        SetClientFailure(r, lib.IsLoaded()
                                ? QStringLiteral("The HTTP client could not be created.")
                                : QStringLiteral("The HTTP client could not be created: ") + lib.Error());
        return r;
    }
    if (TransfersStopped()) {
        SetClientFailure(r, QStringLiteral("Transfer stopped: the program is ending."));
        return r;
    }
    if (FHandle->aborted) {
        SetClientFailure(r, QStringLiteral("Transfer stopped: the client was told to end."));
        return r;
    }
    const bool withTokens = !FSettings.Headers.empty() && IsUnderBase(url, FSettings.TokenBases);
    if ((withTokens || FSettings.CarriesSecrets) &&
        !url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
        SetClientFailure(r, withTokens
                                ? QStringLiteral("Refused: login tokens are never sent over plain http.")
                                : QStringLiteral("Refused: secrets are never sent over plain http."));
        return r;
    }
    FHandle->body.clear();
    FHandle->overflow = false;
    FHandle->error[0] = '\0';

    const QByteArray urlBytes = url.toUtf8();
    lib.EasySetopt(c, CURLOPT_URL, urlBytes.constData());
    // Anything but a read goes on a new connection: libcurl sends a request again by itself when a
    // reused connection turns out dead, and an action must never arrive twice.
    lib.EasySetopt(c, CURLOPT_FRESH_CONNECT, fresh || !IsRead(method) ? 1L : 0L);

    curl_slist* headers = nullptr;
    auto add = [&headers, &lib](const QByteArray& line) {
        headers = lib.SlistAppend(headers, line.constData());
    };
    add(QByteArrayLiteral("Accept: application/json, text/javascript, */*"));
    add(contentType.isEmpty() ? QByteArrayLiteral("Content-Type:") : "Content-Type: " + contentType);
    add(QByteArrayLiteral("Expect:"));
    if (withTokens)
        for (const auto& [name, value] : FSettings.Headers)
            add(name + ": " + value);
    lib.EasySetopt(c, CURLOPT_HTTPHEADER, headers);

    switch (method) {
    case THttpMethod::Get:
    case THttpMethod::Delete:
        lib.EasySetopt(c, CURLOPT_HTTPGET, 1L);
        lib.EasySetopt(c, CURLOPT_CUSTOMREQUEST, method == THttpMethod::Delete ? "DELETE" : nullptr);
        break;
    case THttpMethod::Post:
    case THttpMethod::Put:
        lib.EasySetopt(c, CURLOPT_POST, 1L);
        lib.EasySetopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        lib.EasySetopt(c, CURLOPT_POSTFIELDS, body.constData());
        lib.EasySetopt(c, CURLOPT_CUSTOMREQUEST, method == THttpMethod::Put ? "PUT" : nullptr);
        break;
    }

    const CURLcode rc = lib.EasyPerform(c);
    lib.EasySetopt(c, CURLOPT_HTTPHEADER, nullptr);
    lib.SlistFreeAll(headers);

    lib.EasyGetinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
    r.Body = FHandle->body;
    const QString detail =
        FHandle->error[0] ? QString::fromUtf8(FHandle->error) : QString::fromUtf8(lib.EasyStrerror(rc));

    if (rc == CURLE_OK) {
        // 2xx and 500 answers reach the callers as they came, so they have to pass the depth check.
        const bool success = r.Status >= 200 && r.Status <= 299;
        if ((success || r.Status == 500) && JsonNestedDeeperThan(r.Body, FSettings.MaxJsonDepth)) {
            SetClientFailure(
                r,
                QStringLiteral("Answer refused: nested deeper than %1 levels.").arg(FSettings.MaxJsonDepth));
            r.Body.clear();
        } else if (!success) {
            r.Failure = TTransferFailure::HttpStatus;
            r.Message = QStringLiteral("HTTP/1.1 %1").arg(r.Status);
        }
        return r;
    }

    long newConnections = 0;
    lib.EasyGetinfo(c, CURLINFO_NUM_CONNECTS, &newConnections);
    // The connection was an old one and broke before any byte of the answer came.
    staleConnection = newConnections == 0 && r.Status == 0 && r.Body.isEmpty() &&
                      (rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_GOT_NOTHING);

    long osErrno = 0;
    lib.EasyGetinfo(c, CURLINFO_OS_ERRNO, &osErrno);
    curl_off_t pretransfer = 0;
    lib.EasyGetinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);

    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        SetClientFailure(r, QStringLiteral("Transfer stopped: the program is ending."));
    } else if (FHandle->overflow || rc == CURLE_FILESIZE_EXCEEDED) {
        SetClientFailure(
            r, QStringLiteral("Answer refused: larger than %1 bytes.").arg(FSettings.MaxAnswerBytes));
    } else if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY) {
        SetSocketFailure(r, {kWsaHostNotFound, "Host not found."});
    } else if (rc == CURLE_COULDNT_CONNECT) {
        SetSocketFailure(r, SocketErrorForErrno(osErrno, {kWsaConnRefused, "Connection refused."}));
    } else if (rc == CURLE_OPERATION_TIMEDOUT && pretransfer == 0) {
        // The connect limit ran out before a connection (and its handshake) was made.
        SetSocketFailure(r, {kWsaTimedOut, "Connection timed out."});
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        SetClientFailure(r, QStringLiteral("Read timed out. (%1)").arg(detail));
    } else if ((rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR) &&
               SocketErrorForErrno(osErrno, {0, ""}).code != 0) {
        SetSocketFailure(r, SocketErrorForErrno(osErrno, {0, ""}));
    } else if (rc == CURLE_GOT_NOTHING) {
        r.Failure = TTransferFailure::ClosedGracefully;
        r.Message = QStringLiteral("Connection Closed Gracefully.");
    } else if (IsTlsFailure(rc)) {
        // The first words are the ones the polling threads look for to raise the restart notice.
        SetClientFailure(r, QStringLiteral("Error connecting with SSL.\r\n%1").arg(detail));
    } else {
        SetClientFailure(r, detail);
    }
    r.Body.clear();
    return r;
}

QString THttpClient::ResponseHeader(const char* name) const {
    if (!FHandle->curl)
        return {};
    curl_header* header = nullptr;
    if (FHandle->lib.EasyHeader(FHandle->curl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header)
        return {};
    return QString::fromUtf8(header->value);
}

} // namespace tav
