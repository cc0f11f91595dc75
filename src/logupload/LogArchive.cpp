#include "logupload/LogArchive.h"

#include "logupload/LibraryFileName.h"
#include "logupload/UploadArguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <zip.h>

namespace tav {

namespace {

const QString kArchiveError = QStringLiteral("EArchiveError");
const QString kLogReadError = QStringLiteral("ELogReadError");

QString DayFileName(int day) {
    return QString::number(day) + QStringLiteral(".log");
}

// A day number only when the name is the number written plainly, the way the desk names its logs
// ("020240101.log" is not the log of 20240101).
int DayOfFileName(const QString& name) {
    const QString suffix = QStringLiteral(".log");
    if (!name.endsWith(suffix))
        return 0;
    const QString digits = name.chopped(suffix.size());
    return digits.startsWith(QLatin1Char('0')) ? 0 : PositiveDayNumber(digits);
}

QString ZipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// libzip removes an archive left without entries instead of writing it, so the empty archive is
// its end record alone: signature and 18 zero bytes (no disks, no entries, no comment).
TUploadResult WriteEmptyArchive(const QString& archivePath) {
    static const char kEndRecord[22] = {'P', 'K', 5, 6};
    const QFileInfo target(archivePath);
    // Written beside the target and renamed over it, so a link planted under the archive's name
    // is replaced rather than followed.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(kEndRecord, sizeof kEndRecord) != sizeof kEndRecord || !file.flush())
        return TUploadError{kArchiveError,
                            QStringLiteral("Cannot create \"%1\": %2").arg(archivePath, file.errorString())};
    std::error_code ec;
    std::filesystem::rename(QFileInfo(file.fileName()).filesystemFilePath(), target.filesystemFilePath(), ec);
    if (ec)
        return TUploadError{kArchiveError, QStringLiteral("Cannot create \"%1\": %2")
                                               .arg(archivePath, QString::fromLocal8Bit(ec.message()))};
    file.setAutoRemove(false);
    return std::nullopt;
}

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

} // namespace

std::vector<int> LogDaysInRange(const QString& folder, int first, int last) {
    std::vector<int> days;
    if (first > last)
        return days;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    for (const QFileInfo& file : files) {
        const int day = DayOfFileName(file.fileName());
        if (day >= first && day <= last)
            days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    return days;
}

TUploadResult WriteLogArchive(const QString& archivePath, const QString& folder,
                              const std::vector<int>& days) {
    // Without a temporary folder the name alone would land in the working folder.
    if (!QDir::isAbsolutePath(archivePath))
        return TUploadError{kArchiveError, QStringLiteral("No temporary folder for \"%1\"").arg(archivePath)};
    const QByteArray path = LibraryFileName(archivePath);
    if (days.empty())
        return WriteEmptyArchive(archivePath);
    int openError = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString text = ZipErrorText(&error);
        zip_error_fini(&error);
        return TUploadError{kArchiveError, QStringLiteral("Cannot create \"%1\": %2").arg(archivePath, text)};
    }
    for (const int day : days) {
        const QString name = DayFileName(day);
        const QString logPath = QDir(folder).filePath(name);
        // Opened here so that an unreadable log names itself; the entry takes the bytes present
        // now, so lines the desk appends meanwhile neither break nor join the archive.
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly))
            return TUploadError{kLogReadError,
                                QStringLiteral("Cannot open \"%1\": %2").arg(logPath, log.errorString())};
        const qint64 size = log.size();
        log.close();
        zip_error_t error;
        zip_error_init(&error);
        // A length of 0 means "to the end"; for an empty file that is the same.
        zip_source_t* source = zip_source_file_create(LibraryFileName(logPath).constData(), 0, size, &error);
        if (!source) {
            const QString text = ZipErrorText(&error);
            zip_error_fini(&error);
            return TUploadError{kLogReadError, QStringLiteral("Cannot open \"%1\": %2").arg(logPath, text)};
        }
        zip_error_fini(&error);
        const zip_int64_t index =
            zip_file_add(archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return TUploadError{kArchiveError,
                                QStringLiteral("Cannot add \"%1\": %2")
                                    .arg(name, QString::fromLocal8Bit(zip_strerror(archive.get())))};
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            return TUploadError{kArchiveError,
                                QStringLiteral("Cannot compress \"%1\": %2")
                                    .arg(name, QString::fromLocal8Bit(zip_strerror(archive.get())))};
    }
    // The logs are read and compressed here.
    if (zip_close(archive.get()) != 0) {
        zip_error_t* error = zip_get_error(archive.get());
        const int code = zip_error_code_zip(error);
        const bool readFailed = code == ZIP_ER_READ || code == ZIP_ER_OPEN || code == ZIP_ER_CHANGED;
        return TUploadError{readFailed ? kLogReadError : kArchiveError,
                            QStringLiteral("Cannot write \"%1\": %2").arg(archivePath, ZipErrorText(error))};
    }
    archive.release(); // zip_close freed it
    // The logs hold the owner's business: the archive is for this user alone, like the empty one.
    QFile::setPermissions(archivePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return std::nullopt;
}

} // namespace tav
