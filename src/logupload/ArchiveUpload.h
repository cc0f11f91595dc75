#pragma once

#include "core/NetworkSetting.h"
#include "logupload/UploadError.h"

#include <QString>

namespace tav {

// The cipher suite the log storage is reached with; it exists only in TLS 1.2, which is therefore
// both the lowest and the highest version offered.
inline constexpr const char* kLogUploadCipher = "ECDHE-RSA-AES128-GCM-SHA256";
// However slowly it moves, an upload ends after this long.
inline constexpr int kLogUploadMaxSeconds = 600;

struct TArchiveUpload {
    QString Url;         // https only; its host is the TLS server name
    QString Key;         // the "key" field
    QString ArchivePath; // sent as the "file" field
    QString ArchiveName; // the file name of that field
};

// Posts the multipart form "key" then "file" over TLS with the certificate chain and host name
// checked. Any 2xx answer is success; every other answer, and every failure, is an error.
TUploadResult PostArchive(const TArchiveUpload& upload, const TNetworkSetting& network);

} // namespace tav
