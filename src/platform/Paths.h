#pragma once

#include <QString>

namespace tav::platform {

// The folder of the running program (where "Pref.ini", "Resources/" and the sibling programs live).
QString ProgramFolder();
// Tests point the program folder elsewhere; an empty text restores the real one.
void SetProgramFolderOverride(const QString& folder);

// The user's local application-data folder, without a trailing separator.
QString GetLocalAppDataPath();

// Full path of a sibling program in the program folder ("Tavfloat", "Tavlogs", "Tavupdate").
QString SiblingProgramPath(const QString& baseName);

} // namespace tav::platform
