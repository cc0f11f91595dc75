/*
 * The constructor points the platform's program-folder and user-settings-file overrides at two
 * temporary folders, and the destructor clears both again. "Pref.ini" is read and written in the
 * program folder.
 */
#include "TestEnvironment.h"

#include "platform/Paths.h"
#include "platform/UserSettings.h"

#include <QDir>
#include <QFile>

namespace tav::test {

TestEnvironment::TestEnvironment() {
    platform::SetProgramFolderOverride(m_programFolder.path());
    platform::SetUserSettingsFileOverride(userSettingsFile());
}

TestEnvironment::~TestEnvironment() {
    platform::SetProgramFolderOverride({});
    platform::SetUserSettingsFileOverride({});
}

QString TestEnvironment::iniPath() const {
    return QDir(m_programFolder.path()).filePath(QStringLiteral("Pref.ini"));
}

QString TestEnvironment::userSettingsFile() const {
    return QDir(m_userFolder.path()).filePath(QStringLiteral("DADurar.conf"));
}

void TestEnvironment::writeIni(const QByteArray& text) const {
    QFile file(iniPath());
    // When the file cannot be opened, nothing is written and no error is reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

std::unique_ptr<TAppInfo> TestEnvironment::makeAppInfo() const {
    return std::make_unique<TAppInfo>(iniPath());
}

} // namespace tav::test
