/*
 * Reads installation settings from Pref.ini in the program folder through QSettings. IniInt and
 * IniText give typed values with fallbacks, and ReadNetworkSetting uses them to fill
 * TNetworkSetting, whose default field values serve as those fallbacks.
 */
#include "core/NetworkSetting.h"

#include "platform/Paths.h"

#include <QDir>
#include <algorithm>

namespace tav {

QString PrefIniPath() {
    return QDir(platform::ProgramFolder()).filePath(QStringLiteral("Pref.ini"));
}

int IniInt(QSettings& ini, const QString& key, int fallback) {
    bool ok = false;
    // The value is read as text and trimmed, so " 15 " gives 15, while "abc" or an absent key
    // gives the fallback.
    const int value = ini.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString IniText(QSettings& ini, const QString& key, const QString& fallback) {
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return fallback;
    // A value holding a comma reads back as a list; join it so that nothing of it is lost.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

TNetworkSetting ReadNetworkSetting(QSettings& ini) {
    TNetworkSetting s;
    s.CaFile = IniText(ini, QStringLiteral("Network Setting/CaFile"), {});
    // Example: ConnectTimeout=0 gives 1, RequestTimeout=1000 gives 600, and a missing or
    // non-numeric key keeps the defaults 10 and 30.
    s.ConnectTimeoutSec = std::clamp(
        IniInt(ini, QStringLiteral("Network Setting/ConnectTimeout"), s.ConnectTimeoutSec), 1, 300);
    s.RequestTimeoutSec = std::clamp(
        IniInt(ini, QStringLiteral("Network Setting/RequestTimeout"), s.RequestTimeoutSec), 1, 600);
    return s;
}

} // namespace tav
