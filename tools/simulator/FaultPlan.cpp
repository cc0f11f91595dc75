#include "FaultPlan.h"

namespace tav::sim {

namespace {
int IntMember(const Json& spec, const char* key, int fallback) {
    const auto it = spec.find(key);
    if (it == spec.end() || it->is_null())
        return fallback;
    if (it->is_number_integer())
        return it->get<int>();
    const std::string text = MemberText(spec, key);
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}
} // namespace

std::string FaultPlan::Add(const Json& spec, Json* added) {
    if (!spec.is_object())
        return "a fault must be a JSON object";
    Fault fault;
    fault.Kind = MemberText(spec, "kind");
    fault.PathPrefix = MemberText(spec, "path");
    fault.Method = MemberText(spec, "method");
    fault.Remaining = IntMember(spec, "count", 1);
    if (fault.Remaining < 0 || fault.Remaining > 10000)
        return "\"count\" must be 0 (until cleared) to 10000";

    if (fault.Kind == "wrong_certificate") {
        if (fault.Remaining == 0)
            return "\"wrong_certificate\" needs a count of handshakes";
        WrongCertificateHandshakes += fault.Remaining;
        *added = {{"kind", fault.Kind}, {"count", fault.Remaining}};
        return {};
    }
    if (fault.Kind == "delay") {
        fault.DelayMs = IntMember(spec, "delay_ms", -1);
        if (fault.DelayMs < 0 || fault.DelayMs > kMaxDelayMs)
            return "\"delay_ms\" must be 0 to " + std::to_string(kMaxDelayMs);
    } else if (fault.Kind == "status") {
        fault.Status = IntMember(spec, "status", 500);
        if (fault.Status < 400 || fault.Status > 599)
            return "\"status\" must be an HTTP error status (400-599)";
        fault.Body = spec.contains("body")
                         ? MemberText(spec, "body")
                         : ToText({{"rspCode", std::to_string(fault.Status)}, {"rspMsg", "injected fault"}});
        fault.ContentType = MemberText(spec, "content_type");
        if (fault.ContentType.empty())
            fault.ContentType = "application/json; charset=UTF-8";
    } else if (fault.Kind == "non_json") {
        fault.Body = spec.contains("body") ? MemberText(spec, "body")
                                           : std::string("<html><body>502 Bad Gateway</body></html>");
        fault.ContentType = MemberText(spec, "content_type");
        if (fault.ContentType.empty())
            fault.ContentType = "text/html; charset=UTF-8";
    } else if (fault.Kind != "drop") {
        return "\"kind\" must be delay, drop, status, non_json or wrong_certificate";
    }
    if (FFaults.size() >= kMaxFaults)
        return "too many faults planned";
    fault.Id = FNextId++;
    FFaults.push_back(fault);
    *added = {{"id", fault.Id},
              {"kind", fault.Kind},
              {"path", fault.PathPrefix},
              {"method", fault.Method},
              {"count", fault.Remaining}};
    return {};
}

std::optional<Fault> FaultPlan::Take(const std::string& method, const std::string& path) {
    for (auto it = FFaults.begin(); it != FFaults.end(); ++it) {
        if (!it->Method.empty() && it->Method != method)
            continue;
        if (path.compare(0, it->PathPrefix.size(), it->PathPrefix) != 0)
            continue;
        Fault fault = *it;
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
