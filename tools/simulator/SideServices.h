#pragma once

#include "Router.h"

namespace tav::sim {

// Paths of the platform's other services on the same host.
inline constexpr const char* kCrowdPrefix = "/crowd/";
inline constexpr const char* kUpdatePath = "/update/version.json";
inline constexpr const char* kNoticePath = "/cache/info/sb/pcnotice_v1.json";
inline constexpr const char* kLogStoragePrefix = "/logs/";
inline constexpr const char* kChatPrefix = "/chat/";

// Delivery-agency token, update source, notice document and the log storage's form upload.
void RegisterSideServices(Router& router, SimState& state);
// Only the notice document, for the plain-HTTP listener.
void RegisterNotice(Router& router, SimState& state);
// The chat service's five calls.
void RegisterChatApi(Router& router, SimState& state);

} // namespace tav::sim
