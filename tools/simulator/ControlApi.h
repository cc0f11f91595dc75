#pragma once

#include "Router.h"

namespace tav::sim {

// The control interface under "/control/" for tests and the demo; every call needs "X-Control-Token".
void RegisterControlApi(Router& router, SimState& state);

// Shared with the demo: registers and queues a generated order for a shop. Called with the state lock held.
// Error text on failure; the document in *order.
std::string EnqueueGeneratedOrder(SimState& s, const ShopInfo& shop, const struct OrderOptions& options,
                                  Json* order);
// The chat user id of an order's rider.
std::string RiderChatId(const Json& riderInfo);
// Queues a rider document with a generated (or given) rider record; creates its chat channel.
std::string AdvanceRider(SimState& s, const std::string& tranId, int state, const Json& riderInfo);

} // namespace tav::sim
