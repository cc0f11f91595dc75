// The owner's settings file, which the desk reads at start and writes on every change: a file the
// desk writes itself, but one that a crash, a full disk or another program can leave damaged. The
// settings object reads the owner's choices and the printer setting from it; a damaged file is set
// aside and the defaults apply. Either way the next change must be written and read back.
//
// Input: the settings file's text.

#include "FuzzEnvironment.h"
#include "core/AppInfo.h"
#include "platform/UserSettings.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tav;

namespace {
// The volume the file holds now, as a new settings object reads it.
int StoredVolume() {
    const auto settings = platform::OpenUserSettings();
    if (!settings)
        return -1;
    settings->beginGroup(QLatin1String(platform::kGroupParams));
    return platform::ReadInt(*settings, QStringLiteral("Volume"), -1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Core);
    fuzz::RunSeedOnce(QStringLiteral("settings/desk-with-printer"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A folder of its own for each input: the settings library keeps what it read of a path.
    const QString folder = fuzz::NewInputFolder(QStringLiteral("settings"));
    const QString path = folder + QStringLiteral("/DADurar.conf");
    fuzz::WriteFileOrAbort(path, fuzz::InputBytes(data, size));
    platform::SetUserSettingsFileOverride(path);

    TAppInfo* const shared = AppInfo;
    {
        const auto settings =
            std::make_unique<TAppInfo>(fuzz::WorkFolder() + QStringLiteral("/bin/Pref.ini"));
        TPrintSetting printer;
        settings->GetPrintSetting(printer);
        settings->SetVolume(12345);
        if (StoredVolume() != 12345) {
            std::fprintf(stderr, "a change of the volume was not written and read back\n");
            std::abort();
        }
    }
    AppInfo = shared;
    platform::SetUserSettingsFileOverride({});
    QDir(folder).removeRecursively();
    return 0;
}
