#include "platform/UserSettings.h"

#include <QMutex>

namespace tav::platform {

namespace {
QMutex g_lock;
QString g_overrideFile;

bool Usable(const QSettings& settings) {
    return settings.status() == QSettings::NoError;
}
} // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
    QString overrideFile;
    {
        QMutexLocker lock(&g_lock);
        overrideFile = g_overrideFile;
    }
    std::unique_ptr<QSettings> settings;
    if (!overrideFile.isEmpty())
        settings = std::make_unique<QSettings>(overrideFile, QSettings::IniFormat);
    else
        settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                               QStringLiteral("Pelmora"), QStringLiteral("DADurar"));
    if (!Usable(*settings))
        return nullptr;
    return settings;
}

void SetUserSettingsFileOverride(const QString& iniFile) {
    QMutexLocker lock(&g_lock);
    g_overrideFile = iniFile;
}

bool SettingsGroupExists(QSettings& settings, const QString& group) {
    settings.beginGroup(group);
    const bool exists = !settings.childKeys().isEmpty();
    settings.endGroup();
    return exists;
}

int ReadInt(QSettings& settings, const QString& key, int fallback, bool* present) {
    const QVariant value = settings.value(key);
    bool ok = false;
    const int number = value.isValid() ? value.toString().trimmed().toInt(&ok) : 0;
    if (present)
        *present = value.isValid() && ok;
    return ok ? number : fallback;
}

bool ReadBool(QSettings& settings, const QString& key, bool fallback, bool* present) {
    bool ok = false;
    const int number = ReadInt(settings, key, 0, &ok);
    if (present)
        *present = ok;
    return ok ? number != 0 : fallback;
}

QString ReadText(QSettings& settings, const QString& key, const QString& fallback, bool* present) {
    const QVariant value = settings.value(key);
    // A list or map where a text belongs reads as absent.
    const bool ok =
        value.isValid() && value.canConvert<QString>() && value.typeId() != QMetaType::QStringList;
    if (present)
        *present = ok;
    return ok ? value.toString() : fallback;
}

} // namespace tav::platform
