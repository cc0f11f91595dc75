// What a program reads at start from files and arguments it does not write itself: the
// installation's "Pref.ini" (the settings object, the network settings every HTTPS client
// follows, the updater's name) and Tavlogs' five arguments (day range, archive name, object key,
// the days' logs packed into the archive).
//
// Input: the "Pref.ini" text, the record separator 0x1E, then Tavlogs' arguments separated by NUL
// bytes (as they come in argv, in the local 8-bit encoding).

#include "FuzzEnvironment.h"
#include "core/AppInfo.h"
#include "core/Launch.h"
#include "core/NetworkSetting.h"
#include "logupload/LogArchive.h"
#include "logupload/ObjectKey.h"
#include "logupload/UploadArguments.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tav;

namespace {
QString LogFolder;

// A program folder of its own for each input: the settings library keeps what it read of a file.
void ReadInstallationSettings(const QByteArray& ini) {
    const QString folder = fuzz::NewInputFolder(QStringLiteral("programs"));
    const QString path = folder + QStringLiteral("/Pref.ini");
    fuzz::WriteFileOrAbort(path, ini);
    platform::SetProgramFolderOverride(folder);

    TAppInfo* const shared = AppInfo;
    {
        const auto settings = std::make_unique<TAppInfo>(path);
        QSettings file(PrefIniPath(), QSettings::IniFormat);
        ReadNetworkSetting(file);
        UpdaterProgramPath();
    }
    AppInfo = shared;
    platform::SetProgramFolderOverride(fuzz::WorkFolder() + QStringLiteral("/bin"));
    QFile::remove(path);
    QDir().rmdir(folder);
}

void RunUploadArguments(const QByteArray& argv) {
    QStringList arguments;
    for (const QByteArray& argument : argv.split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    const std::optional<TUploadArguments> args = ParseUploadArguments(arguments);
    if (!args)
        return;
    // The archive is made in the temporary folder and nowhere else.
    const QString archiveName = args->ArchiveName();
    const QString archivePath = QDir(QDir::tempPath()).filePath(archiveName);
    if (QFileInfo(archivePath).absolutePath() != QFileInfo(QDir::tempPath()).absoluteFilePath()) {
        std::fprintf(stderr, "the archive %s leaves the temporary folder\n", qPrintable(archivePath));
        std::abort();
    }
    const std::vector<int> days = LogDaysInRange(LogFolder, args->FirstDay, args->LastDay);
    WriteLogArchive(archivePath, LogFolder, days);
    QFile::remove(archivePath);
    BuildObjectKey(args->RequestId, WallClockSeconds(fuzz::FuzzNow()), args->OwnerNumber, archiveName);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Core);
    LogFolder = fuzz::WorkFolder() + QStringLiteral("/logs");
    QDir().mkpath(LogFolder);
    for (const char* day : {"20261201", "20261214", "20261215"})
        fuzz::WriteFileOrAbort(LogFolder + QStringLiteral("/%1.log").arg(QLatin1String(day)),
                               QByteArrayLiteral("\xEF\xBB\xBF[2026-12-15 12:00:00] SYSTEM STARTED\r\n"));
    fuzz::RunSeedOnce(QStringLiteral("arguments/pref-and-tavlogs"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::InputBytes(data, size);
    const std::vector<QByteArray> parts = fuzz::SplitRecords(input, 2);
    ReadInstallationSettings(parts.front());
    if (parts.size() > 1)
        RunUploadArguments(parts.back());
    return 0;
}
