/*
 * Appends each entry with a rising sequence number, drops the oldest beyond kMaxEntries, and lets
 * readers poll for entries after the last sequence they saw.
 */
#include "RequestLog.h"

namespace tav::sim {

void RequestLog::Add(Json entry) {
    entry["seq"] = ++FSequence;
    if (FEntries.size() >= kMaxEntries)
        FEntries.pop_front();
    FEntries.push_back(std::move(entry));
}

Json RequestLog::Since(long long since) const {
    Json list = Json::array();
    for (const Json& e : FEntries)
        if (e["seq"].get<long long>() > since)
            list.push_back(e);
    return list;
}

} // namespace tav::sim
