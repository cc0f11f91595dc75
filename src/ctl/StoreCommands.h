#pragma once

namespace tav::ctl {

// "orders" and "db-check": an owner's order database, read without changing it.
void RegisterStoreCommands();

} // namespace tav::ctl
