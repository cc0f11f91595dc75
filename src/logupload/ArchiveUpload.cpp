/*
 * Uploads one archive file to an https address as a multipart form with a "key" field and a "file"
 * field. It returns no value on success and otherwise a TUploadError with one of four kinds and a
 * message. The address is checked first, then one libcurl handle is set up with TLS 1.2 only,
 * verification and time limits. The form is attached and the request is performed. A transfer
 * failure is reported as a TLS or transfer error, and an answer outside 2xx as a status error
 * carrying the server's status line.
 */
#include "logupload/ArchiveUpload.h"

#include "logupload/LibraryFileName.h"

#include <QFile>
#include <curl/curl.h>
#include <memory>

namespace tav {

namespace {

// The error kinds: a bad address, a TLS failure, any other transfer failure, and a non-2xx answer.
const QString kAddressError = QStringLiteral("EAddressError");
const QString kTlsError = QStringLiteral("ETlsError");
const QString kTransferError = QStringLiteral("ETransferError");
const QString kHttpStatusError = QStringLiteral("EHttpStatusError");

// One deleter for the handle, the form and the parsed URL, chosen by overload from the pointer
// type.
struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Keeps the status line of the final answer for the error message; the body is not used.
struct TAnswer {
    QByteArray StatusLine;

    // libcurl calls this once per header line. Each answer's status line replaces the one before,
    // so after an interim answer such as 100 Continue the final line is kept, cut to 200 bytes.
    // Returning the full byte count lets the transfer go on.
    static size_t Header(char* data, size_t size, size_t count, void* user) {
        const size_t bytes = size * count;
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
        if (line.startsWith("HTTP/"))
            static_cast<TAnswer*>(user)->StatusLine = line.left(200);
        return bytes;
    }
    // Drops the body but reports every byte as taken, so libcurl does not abort.
    static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }
};

// Only these codes count as TLS failures; every other failure is a transfer error.
bool IsTlsFailure(CURLcode rc) {
    switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

// The host of an https address; empty (with *why) when the address is unusable.
QByteArray HttpsHost(const QByteArray& url, QString* why) {
    // A parse failure and a failed allocation of the URL handle give the same message.
    std::unique_ptr<CURLU, CurlCleanup> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.constData(), 0) != CURLUE_OK) {
        *why = QStringLiteral("Not a valid address: \"%1\"").arg(QString::fromUtf8(url));
        return {};
    }
    char* scheme = nullptr;
    char* host = nullptr;
    // Missing parts leave the pointers null, which become empty texts and reject the address.
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
    const QByteArray schemeText = scheme ? QByteArray(scheme) : QByteArray();
    const QByteArray hostText = host ? QByteArray(host) : QByteArray();
    curl_free(scheme);
    curl_free(host);
    // The logs carry the owner's business; they travel only over a checked TLS connection.
    if (schemeText.compare("https", Qt::CaseInsensitive) != 0 || hostText.isEmpty()) {
        *why = QStringLiteral("Not an https address: \"%1\"").arg(QString::fromUtf8(url));
        return {};
    }
    return hostText;
}

} // namespace

TUploadResult PostArchive(const TArchiveUpload& upload, const TNetworkSetting& network) {
    const QByteArray url = upload.Url.toUtf8();
    QString why;
    // The host itself is not kept; the call only checks that the address is https with a host.
    if (HttpsHost(url, &why).isEmpty())
        return TUploadError{kAddressError, why};

    // The form outlives the handle that points to it.
    std::unique_ptr<curl_mime, CurlCleanup> form;
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        return TUploadError{kTransferError, QStringLiteral("The HTTP client could not be created.")};
    CURL* c = curl.get();
    // libcurl writes a message here only on failure, so a leading zero means there is none.
    char errorText[CURL_ERROR_SIZE] = {};
    TAnswer answer;

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are not followed, so a 3xx answer reaches the status check and is reported as a
    // status error.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TAnswer::Header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TAnswer::Discard);
    // Chain and host name are always checked; libcurl sends the host as server name (SNI) in
    // the handshake whenever it is a name rather than an IP address.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Minimum and maximum are both TLS 1.2, so no other version can be negotiated.
    curl_easy_setopt(c, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_CIPHER_LIST, kLogUploadCipher);
    const QByteArray caFile = LibraryFileName(network.CaFile);
    // Without a CA file of its own, libcurl uses its default trust store.
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // A silent server cannot keep the program alive: connect (with handshake) limit, a stall limit
    // and a ceiling for the whole upload.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(network.ConnectTimeoutSec) * 1000L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(network.RequestTimeoutSec));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(kLogUploadMaxSeconds) * 1000L);

    form.reset(curl_mime_init(c));
    curl_mimepart* keyPart = curl_mime_addpart(form.get());
    const QByteArray key = upload.Key.toUtf8();
    curl_mime_name(keyPart, "key");
    // libcurl copies the key, so its buffer may go once the form is built.
    curl_mime_data(keyPart, key.constData(), static_cast<size_t>(key.size()));
    curl_mime_encoder(keyPart, "binary");
    curl_mimepart* filePart = curl_mime_addpart(form.get());
    curl_mime_name(filePart, "file");
    // The file is opened by name here and read during the transfer.
    if (curl_mime_filedata(filePart, LibraryFileName(upload.ArchivePath).constData()) != CURLE_OK)
        return TUploadError{kTransferError, QStringLiteral("Cannot read \"%1\"").arg(upload.ArchivePath)};
    // libcurl copies the name, so the temporary UTF-8 buffer may end with this line.
    curl_mime_filename(filePart, upload.ArchiveName.toUtf8().constData());
    curl_mime_type(filePart, "application/octet-stream");
    curl_easy_setopt(c, CURLOPT_MIMEPOST, form.get());

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        const QString detail =
            errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc));
        return TUploadError{IsTlsFailure(rc) ? kTlsError : kTransferError, detail};
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // A 404 gives the kept line, for example "HTTP/1.1 404 Not Found", or "HTTP status 404" when
    // no status line arrived.
    if (status < 200 || status > 299) {
        const QString line = answer.StatusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(status)
                                                         : QString::fromLatin1(answer.StatusLine);
        return TUploadError{kHttpStatusError, line};
    }
    return std::nullopt;
}

} // namespace tav
