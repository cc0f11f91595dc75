/*
 * Runs one upload from start to end: it parses the arguments, zips the logs of the day range into
 * the temporary folder, then builds the storage key and posts the archive. The first failing
 * step's error line is returned and ends the run.
 */
#include "logupload/LogUploadRun.h"

#include "core/DiagnosticLog.h"
#include "core/NetworkSetting.h"
#include "logupload/ArchiveUpload.h"
#include "logupload/LogArchive.h"
#include "logupload/ObjectKey.h"
#include "logupload/UploadArguments.h"
#include "platform/Clock.h"

#include <QDir>

namespace tav {

QString RunLogUpload(const QStringList& arguments) {
    const std::optional<TUploadArguments> args = ParseUploadArguments(arguments);
    // Unusable arguments end the run silently, with no line printed.
    if (!args)
        return {};

    const QString archiveName = args->ArchiveName();
    // QDir::tempPath gives an absolute path, which WriteLogArchive requires.
    const QString archivePath = QDir(QDir::tempPath()).filePath(archiveName);
    const QString logFolder = LogFolderPath();
    if (const TUploadResult failed =
            WriteLogArchive(archivePath, logFolder, LogDaysInRange(logFolder, args->FirstDay, args->LastDay)))
        return failed->Line();

    QSettings ini(PrefIniPath(), QSettings::IniFormat);
    const TNetworkSetting network = ReadNetworkSetting(ini);
    // For example, request id R, 1700000000 seconds, owner 12 and archive 1-7.zip give
    // "R/PC.1700000000.12.1-7.zip".
    const QString key =
        BuildObjectKey(args->RequestId, WallClockSeconds(platform::Now()), args->OwnerNumber, archiveName);
    if (const TUploadResult failed = PostArchive({args->Url, key, archivePath, archiveName}, network))
        return failed->Line();
    return {};
}

} // namespace tav
