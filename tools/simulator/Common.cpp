/*
 * Shared helpers for the simulator: JSON reading and writing without exceptions, fixed-offset time
 * formatting, member reading that accepts strings or numbers, and random, hashing and encoding
 * helpers built on OpenSSL.
 */
#include "Common.h"

#include <ctime>
#include <iomanip>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sstream>
#include <stdexcept>

namespace tav::sim {

std::string ToText(const Json& value) {
    // error_handler_t::replace writes U+FFFD in place of invalid UTF-8 instead of throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> ParseJson(const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool IsValidUtf8(const std::string& text) {
    // Relies on dump's default strict handler, which throws on invalid UTF-8.
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

namespace {
std::string FormatTime(Clock::time_point when, long offsetSeconds, const char* format) {
    // The offset is added before gmtime_r, so Seoul times are a fixed nine hours ahead: 15:00Z
    // gives 00:00:00 of the next day.
    const std::time_t t = Clock::to_time_t(when) + offsetSeconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::ostringstream text;
    text << std::put_time(&tm, format);
    return text.str();
}
constexpr long kSeoulOffset = 9 * 3600;
} // namespace

std::string UtcText(Clock::time_point when) {
    return FormatTime(when, 0, "%Y-%m-%dT%H:%M:%SZ");
}
std::string SeoulDateText(Clock::time_point when) {
    return FormatTime(when, kSeoulOffset, "%Y-%m-%d");
}
std::string SeoulTimeText(Clock::time_point when) {
    return FormatTime(when, kSeoulOffset, "%H:%M:%S");
}

std::string MemberText(const Json& object, const char* key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    // Other values are written as JSON text: 17 gives "17" and true gives "true".
    return ToText(*it);
}

std::string RandomHex(std::size_t Bytes) {
    std::string raw(Bytes, '\0');
    // Twenty bytes give 40 hex characters, high nibble first.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(Bytes)) != 1)
        throw std::runtime_error("RAND_bytes failed");
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(Bytes * 2);
    for (const unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

bool SameSecret(const std::string& a, const std::string& b) {
    // Lengths are compared first; only equal-length contents go through the constant-time compare.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::string Base64(const std::string& bytes) {
    // Four characters per started three bytes plus EVP_EncodeBlock's closing NUL: 5 bytes reserve
    // 9 and encode to 8, and the resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

int Between(std::mt19937_64& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

} // namespace tav::sim
