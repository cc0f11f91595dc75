#pragma once

#include "core/AppInfo.h"

#include <QTemporaryDir>
#include <memory>

namespace tav::test {

// A private program folder ("Pref.ini" goes there) and user settings file for one test,
// restored when it goes out of scope.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString programFolder() const { return m_programFolder.path(); }
    QString iniPath() const;
    QString userSettingsFile() const;
    // Writes "Pref.ini" with the given text.
    void writeIni(const QByteArray& text) const;
    // Creates the settings object from this folder's "Pref.ini".
    std::unique_ptr<TAppInfo> makeAppInfo() const;

private:
    QTemporaryDir m_programFolder;
    QTemporaryDir m_userFolder;
};

} // namespace tav::test
