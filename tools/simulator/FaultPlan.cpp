/*
 * Holds the faults planned through the control interface and hands them out to matching requests.
 * Add validates a JSON description and either stores a Fault with a fresh id or, for
 * "wrong_certificate", only raises the atomic handshake counter. Take returns a copy of the first
 * stored fault whose method and path prefix match, counting it down and removing it when its count
 * runs out. Clear drops both the list and the counter, and StateJson reports them.
 */
#include "FaultPlan.h"

namespace tav::sim {

namespace {
// Accepts a JSON integer or a string made only of an integer. For example, "250" gives 250, while
// "250ms", an empty string and absent or null keys give the fallback.
int IntMember(const Json& fault, const char* key, int fallback) {
    const auto it = fault.find(key);
    if (it == fault.end() || it->is_null())
        return fallback;
    if (it->is_number_integer())
        return it->get<int>();
    const std::string text = MemberText(fault, key);
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}
} // namespace

std::string FaultPlan::Add(const Json& fault, Json* added) {
    if (!fault.is_object())
        return "a fault must be a JSON object";
    Fault planned;
    planned.Kind = MemberText(fault, "kind");
    planned.PathPrefix = MemberText(fault, "path");
    planned.Method = MemberText(fault, "method");
    // Without "count" a fault fires once; 0 keeps it until it is cleared.
    planned.Remaining = IntMember(fault, "count", 1);
    if (planned.Remaining < 0 || planned.Remaining > 10000)
        return "\"count\" must be 0 (until cleared) to 10000";

    if (planned.Kind == "wrong_certificate") {
        if (planned.Remaining == 0)
            return "\"wrong_certificate\" needs a count of handshakes";
        // Certificate faults only add to the counter. They get no id, are not stored in the list
        // and do not count toward kMaxFaults.
        WrongCertificateHandshakes += planned.Remaining;
        *added = {{"kind", planned.Kind}, {"count", planned.Remaining}};
        return {};
    }
    if (planned.Kind == "delay") {
        // The -1 fallback makes delay_ms mandatory for "delay" faults.
        planned.DelayMs = IntMember(fault, "delay_ms", -1);
        if (planned.DelayMs < 0 || planned.DelayMs > kMaxDelayMs)
            return "\"delay_ms\" must be 0 to " + std::to_string(kMaxDelayMs);
    } else if (planned.Kind == "status") {
        planned.Status = IntMember(fault, "status", 500);
        if (planned.Status < 400 || planned.Status > 599)
            return "\"status\" must be an HTTP error status (400-599)";
        // A "body" key that is present is used even when it is empty. Without one, a JSON envelope
        // carrying the status as its rspCode is built.
        planned.Body =
            fault.contains("body")
                ? MemberText(fault, "body")
                : ToText({{"rspCode", std::to_string(planned.Status)}, {"rspMsg", "injected planned"}});
        planned.ContentType = MemberText(fault, "content_type");
        if (planned.ContentType.empty())
            planned.ContentType = "application/json; charset=UTF-8";
    } else if (planned.Kind == "non_json") {
        planned.Body = fault.contains("body") ? MemberText(fault, "body")
                                              : std::string("<html><body>502 Bad Gateway</body></html>");
        planned.ContentType = MemberText(fault, "content_type");
        if (planned.ContentType.empty())
            planned.ContentType = "text/html; charset=UTF-8";
    } else if (planned.Kind != "drop") {
        return "\"kind\" must be delay, drop, status, non_json or wrong_certificate";
    }
    if (FFaults.size() >= kMaxFaults)
        return "too many faults planned";
    // Ids start at 1 and keep rising, and Clear does not reset them, so ids are never reused.
    planned.Id = FNextId++;
    FFaults.push_back(planned);
    *added = {{"id", planned.Id},
              {"kind", planned.Kind},
              {"path", planned.PathPrefix},
              {"method", planned.Method},
              {"count", planned.Remaining}};
    return {};
}

std::optional<Fault> FaultPlan::Take(const std::string& method, const std::string& path) {
    // Faults are checked in the order they were added, and only the first match is returned.
    for (auto it = FFaults.begin(); it != FFaults.end(); ++it) {
        if (!it->Method.empty() && it->Method != method)
            continue;
        // Prefix test. For example, prefix "/api" matches "/api/orders", and an empty prefix
        // matches every path.
        if (path.compare(0, it->PathPrefix.size(), it->PathPrefix) != 0)
            continue;
        // The copy is taken before the countdown, so the caller sees the remaining count the fault
        // had when it was hit.
        Fault fault = *it;
        // Unlimited faults (0) are never counted down or removed. The iterator is not used again
        // after erase, because the function returns right away.
        if (it->Remaining > 0 && --it->Remaining == 0)
            FFaults.erase(it);
        return fault;
    }
    return std::nullopt;
}

void FaultPlan::Clear() {
    FFaults.clear();
    WrongCertificateHandshakes = 0;
}

Json FaultPlan::StateJson() const {
    Json list = Json::array();
    for (const Fault& f : FFaults)
        list.push_back({{"id", f.Id},
                        {"kind", f.Kind},
                        {"path", f.PathPrefix},
                        {"method", f.Method},
                        {"remaining", f.Remaining}});
    return {{"faults", list}, {"wrong_certificate_handshakes", WrongCertificateHandshakes.load()}};
}

} // namespace tav::sim
