#pragma once

#include <QSettings>
#include <QString>

namespace tav {

// "Pref.ini" beside the running program.
QString PrefIniPath();

// An integer value of "Pref.ini"; `fallback` when absent or not a number.
int IniInt(QSettings& ini, const QString& key, int fallback);
// A text value of "Pref.ini"; `fallback` when absent. A value holding a comma stays one text.
QString IniText(QSettings& ini, const QString& key, const QString& fallback);

// The installation's values that every HTTPS client of the programs follows.
struct TNetworkSetting {
    QString CaFile; // empty: the system's trusted roots
    int ConnectTimeoutSec = 10;
    int RequestTimeoutSec = 30;
};

// Reads [Network Setting] CaFile, ConnectTimeout and RequestTimeout, with the limits clamped.
TNetworkSetting ReadNetworkSetting(QSettings& ini);

} // namespace tav
