#pragma once

#include "Common.h"

#include <deque>
#include <string>

namespace tav::sim {

// Everything the desk sent, for the control interface to read back. Bounded: the oldest entries go first.
class RequestLog {
public:
    static constexpr std::size_t kMaxEntries = 5000;
    static constexpr std::size_t kMaxBodyBytes = 256 * 1024;

    void Add(Json entry);
    // Entries with a sequence number above `since`.
    Json Since(long long since) const;
    void Clear() { FEntries.clear(); }
    long long LastSequence() const { return FSequence; }

private:
    std::deque<Json> FEntries;
    long long FSequence = 0;
};

} // namespace tav::sim
