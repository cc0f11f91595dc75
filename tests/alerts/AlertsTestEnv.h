#pragma once

// Settings object, program folder with the real sounds, and the day's log for one alerts test.

#include "TestEnvironment.h"
#include "alerts/SoundPlayer.h"
#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

namespace tav::test {

class TAlertsEnv {
public:
    // `prepareIni` may write "Pref.ini" before the settings object reads it.
    explicit TAlertsEnv(const std::function<void(const QString&)>& prepareIni = {}) {
        // The sounds as the desk ships them, from the source tree's resources.
        QDir(Env.programFolder()).mkpath(QStringLiteral("Resources"));
        const QDir source(qEnvironmentVariable("TAV_SOURCE_DIR") + QStringLiteral("/resources"));
        for (const QString& name : source.entryList({QStringLiteral("*.wav")}, QDir::Files))
            QFile::copy(source.filePath(name), Resource(name));
        if (prepareIni)
            prepareIni(Env.iniPath());
        Settings = Env.makeAppInfo();
        alerts::SetBeepFunction([this] { ++Beeps; });
        LogMark = LogText().size();
    }
    ~TAlertsEnv() { alerts::SetBeepFunction({}); }

    QString Resource(const QString& name) const {
        return QDir(Env.programFolder()).filePath(QStringLiteral("Resources/") + name);
    }
    // Today's log as written since this environment was made.
    QString NewLog() const { return LogText().mid(LogMark); }
    QString LogText() const {
        QFile file(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TestEnvironment Env;
    std::unique_ptr<TAppInfo> Settings;
    int Beeps = 0;
    qsizetype LogMark = 0;
};

} // namespace tav::test
