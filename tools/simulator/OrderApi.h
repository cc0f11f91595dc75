#pragma once

#include "Router.h"

namespace tav::sim {

// The order server under `kOrderApiPrefix`: login and logout, shop list, cancel codes, the poll queues,
// live check, server commands, the cancellation check and order actions.
inline constexpr const char* kOrderApiPrefix = "/api/v2/";

void RegisterOrderApi(Router& router, SimState& state);

} // namespace tav::sim
