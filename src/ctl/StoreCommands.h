#pragma once

#include <QString>

namespace tav::ctl {

// The key prefix of this installation, as the desk reads it from "Pref.ini" beside the programs.
QString InstalledKeyPrefix();
// An owner number fit to name the owner's database folder.
bool ValidOwner(const QString& owner);

// "orders" and "db-check": an owner's order database, read without changing it.
void RegisterStoreCommands();

} // namespace tav::ctl
