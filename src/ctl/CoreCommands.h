#pragma once

namespace tav::ctl {

// version, encrypt, decrypt, mask-address, format-phone
void RegisterCoreCommands();

} // namespace tav::ctl
