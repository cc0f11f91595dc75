#pragma once

#include "Common.h"

#include <atomic>
#include <string>
#include <vector>

namespace tav::sim {

// A fault the next matching requests meet instead of (or before) their normal answer.
struct Fault {
    long long Id = 0;
    std::string Kind;       // "delay", "drop", "status", "non_json"
    std::string PathPrefix; // matched against the request path; empty matches every service path
    std::string Method;     // empty matches every method
    int Remaining = 1;      // 0: until cleared
    int Status = 500;       // "status"
    int DelayMs = 0;        // "delay"
    std::string Body;       // "status" and "non_json"
    std::string ContentType;
};

// Faults planned through the control interface. Not thread-safe (state lock), except the
// certificate swap, which the TLS handshake reads without the lock.
class FaultPlan {
public:
    static constexpr int kMaxDelayMs = 60000;
    static constexpr std::size_t kMaxFaults = 100;

    // Parses a control request; error text on failure.
    std::string Add(const Json& fault, Json* added);
    // The first matching fault, counted down.
    std::optional<Fault> Take(const std::string& method, const std::string& path);
    void Clear();
    Json StateJson() const;

    // Next handshakes present the untrusted certificate.
    std::atomic<int> WrongCertificateHandshakes{0};

private:
    std::vector<Fault> FFaults;
    long long FNextId = 1;
};

} // namespace tav::sim
