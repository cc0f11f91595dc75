#pragma once

#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

namespace tav::platform {

// The owner's choices, stored per user: organization "Pelmora", application "DADurar"
// (the registry key Software\Pelmora\DADurar on Windows), groups Params, Printer, FloatingButton.
inline constexpr const char* kGroupParams = "Params";
inline constexpr const char* kGroupPrinter = "Printer";
inline constexpr const char* kGroupFloatingButton = "FloatingButton";

// The store; nullptr when it cannot be opened at all. A damaged (malformed) file is set aside as
// "<file>.damaged-YYYYMMDD-HHMMSS" and a new one started, so that defaults apply and writes work.
std::unique_ptr<QSettings> OpenUserSettings();

// Where the store reports what it did on its own (a damaged file set aside); the settings object logs.
void SetUserSettingsReport(std::function<void(const QString&)> report);

// Narrows the store's file to the owner after a write (it holds the stored password).
void MakeUserSettingsPrivate(const QSettings& settings);

// Tests point the store at a file of their own; an empty text restores the real one.
void SetUserSettingsFileOverride(const QString& iniFile);

// Whether a group holds at least one value ("the key exists").
bool SettingsGroupExists(QSettings& settings, const QString& group);

// Typed reads that fall back to `fallback` when the value is absent or of the wrong type.
int ReadInt(QSettings& settings, const QString& key, int fallback, bool* present = nullptr);
bool ReadBool(QSettings& settings, const QString& key, bool fallback, bool* present = nullptr);
QString ReadText(QSettings& settings, const QString& key, const QString& fallback, bool* present = nullptr);

} // namespace tav::platform
