#pragma once

#include "ctl/CommandLine.h"

#include <QString>
#include <optional>

namespace tav::ctl {

// The key prefix of this installation, as the desk reads it from "Pref.ini" beside the programs.
QString InstalledKeyPrefix();
// The key prefix that opens the order database of `owner`: `given` (the command's "--key-prefix")
// when there is one; otherwise the installation's, but only for a database of the account running
// Tavctl: on a shared PC another account's orders are read only by one who knows their prefix.
// Nothing, with the reason written to `out.err`, when it is refused.
std::optional<QString> StoreKeyPrefix(const QString& owner, const std::optional<QString>& given, Output& out);
// An owner number fit to name the owner's database folder.
bool ValidOwner(const QString& owner);

// "orders" and "db-check": an owner's order database, read without changing it.
void RegisterStoreCommands();

} // namespace tav::ctl
