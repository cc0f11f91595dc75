#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

namespace tav::sim {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

// Request texts may hold any bytes: writing never throws on invalid UTF-8, it substitutes.
std::string ToText(const Json& value);
// Parses without exceptions; nullopt when the text is not JSON.
std::optional<Json> ParseJson(const std::string& text);
bool IsValidUtf8(const std::string& text);

// "YYYY-MM-DDTHH:NN:SSZ", the form every document of the order server uses.
std::string UtcText(Clock::time_point when);
// Local (Asia/Seoul, UTC+9) display texts for documents that carry both forms.
std::string SeoulDateText(Clock::time_point when);
std::string SeoulTimeText(Clock::time_point when);

// Text of a JSON member that documents send as string or number; empty when absent or null.
std::string MemberText(const Json& object, const char* key);

// Random hex text of Bytes random bytes (OpenSSL RAND_bytes).
std::string RandomHex(std::size_t Bytes);
// A uniformly drawn number from low to high, both included.
int Between(std::mt19937_64& rng, int low, int high);
// Compares two secrets without an early exit.
bool SameSecret(const std::string& a, const std::string& b);

std::string Sha256Hex(const std::string& bytes);
std::string Base64(const std::string& bytes);

} // namespace tav::sim
