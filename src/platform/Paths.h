#pragma once

#include <QString>

namespace tav::platform {

// The folder of the running program (where "Pref.ini", "Resources/" and the sibling programs live).
QString ProgramFolder();
// Tests point the program folder elsewhere; an empty text restores the real one.
void SetProgramFolderOverride(const QString& folder);

// The user's local application-data folder, without a trailing separator.
QString GetLocalAppDataPath();

// The desk's own folder in the local application-data folder: "<local app data>/Tavdesk".
QString DeskDataFolder();

// What the desk writes for the owner is the owner's alone: folders 0700, files 0600.
// Creates the folder (with its parents) when missing; false when it cannot be created or narrowed.
// A folder inside `DeskDataFolder()` is narrowed together with every folder between it and that
// folder, which is narrowed too: the owner numbers that name them are no one else's business.
bool MakePrivateFolder(const QString& path);
// Narrows an existing file to the owner (never widens it); false when the file is missing or cannot be
// changed.
bool MakePrivateFile(const QString& path);

// The folder of the desk's local sockets and lock: the user's runtime folder (XDG_RUNTIME_DIR) when it
// is the user's own and nobody else's (0700); otherwise "<desk folder>/run", made 0700. Never a name in
// a shared folder such as /tmp, which another account could take first.
QString PrivateRuntimeFolder();

// Full path of a sibling program in the program folder ("Tavfloat", "Tavlogs", "Tavupdate").
QString SiblingProgramPath(const QString& baseName);

} // namespace tav::platform
