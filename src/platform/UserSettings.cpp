/*
 * Opens the per-user settings store and reads typed values from it. The store is either the
 * platform's native store or an INI file named through the override. The override path and the
 * report callback are shared globals behind one mutex. A file that fails to parse is renamed aside
 * and the store reopened, and anything still unusable gives nullptr. The readers parse stored
 * values as trimmed text, fall back on failure, and report presence through an optional flag.
 */
#include "platform/UserSettings.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QFile>
#include <QMutex>

namespace tav::platform {

namespace {
// Guards the override path and the report callback below; both setters and OpenUserSettings take
// it.
QMutex g_lock;
QString g_overrideFile;
std::function<void(const QString&)> g_report;

bool Usable(const QSettings& settings) {
    return settings.status() == QSettings::NoError;
}

std::unique_ptr<QSettings> OpenSettingsFile(const QString& overrideFile) {
    if (!overrideFile.isEmpty())
        return std::make_unique<QSettings>(overrideFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Pelmora"), QStringLiteral("DADurar"));
}

} // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
    QString overrideFile;
    std::function<void(const QString&)> report;
    {
        // Both globals are copied under the lock, which is let go before any file is touched or
        // the report runs.
        QMutexLocker lock(&g_lock);
        overrideFile = g_overrideFile;
        report = g_report;
    }
    std::unique_ptr<QSettings> settings = OpenSettingsFile(overrideFile);
    if (settings->status() == QSettings::FormatError) {
        // A damaged file would zero every choice and swallow every later write: set it aside for
        // support and start again from the defaults.
        const QString path = settings->fileName();
        // The damaged object is destroyed before the rename and the reopen, so only the fresh
        // store remains.
        settings.reset();
        // The suffix is ".damaged-" plus the local time as yyyyMMdd-HHmmss, so each set-aside file
        // gets a separate name down to the second.
        const QString aside =
            path + QStringLiteral(".damaged-") + Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const bool moved = QFile::rename(path, aside);
        if (report)
            report(moved ? QStringLiteral("UserSettings: damaged settings file set aside as ") + aside +
                               QStringLiteral(", defaults apply")
                         : QStringLiteral("UserSettings: damaged settings file ") + path +
                               QStringLiteral(" cannot be set aside"));
        // Reopened whether or not the rename worked; when it failed, the same malformed file is
        // read again and the check below returns nullptr.
        settings = OpenSettingsFile(overrideFile);
    }
    // Any status other than NoError, an access error included, gives nullptr.
    if (!Usable(*settings))
        return nullptr;
    return settings;
}

void SetUserSettingsReport(std::function<void(const QString&)> report) {
    QMutexLocker lock(&g_lock);
    g_report = std::move(report);
}

void MakeUserSettingsPrivate(const QSettings& settings) {
    // A store whose file does not exist on disk is left alone.
    if (QFile::exists(settings.fileName()))
        MakePrivateFile(settings.fileName());
}

void SetUserSettingsFileOverride(const QString& iniFile) {
    QMutexLocker lock(&g_lock);
    g_overrideFile = iniFile;
}

bool SettingsGroupExists(QSettings& settings, const QString& group) {
    settings.beginGroup(group);
    // Only direct keys count: a group that holds only subgroups reads as absent.
    const bool exists = !settings.childKeys().isEmpty();
    settings.endGroup();
    return exists;
}

int ReadInt(QSettings& settings, const QString& key, int fallback, bool* present) {
    const QVariant value = settings.value(key);
    bool ok = false;
    // Read through trimmed text, so a stored 42 and a stored " 42 " both give 42, while "abc"
    // leaves ok false and the fallback is returned.
    const int number = value.isValid() ? value.toString().trimmed().toInt(&ok) : 0;
    if (present)
        *present = value.isValid() && ok;
    return ok ? number : fallback;
}

bool ReadBool(QSettings& settings, const QString& key, bool fallback, bool* present) {
    bool ok = false;
    // Any nonzero integer is true, so "2" reads as true; "true" does not parse as an integer and
    // gives the fallback with present false.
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
