/*
 * Keeps the simulated platform's orders, the per-id text queues that the desk drains by polling,
 * the scheduled refusals and a capped log of the actions received. AddOrder, RiderState,
 * PlatformCancel and refused actions each push a JSON text onto the shop's queue. The first three
 * push before they change any record, so a full queue leaves the record as it was. ApplyAction
 * consumes the first matching refusal or else moves the order's status. Nothing here locks,
 * because the callers hold the simulator's state lock.
 */
#include "OrderBook.h"

#include <algorithm>
#include <cstdio>

namespace tav::sim {

std::string ActionName(const std::string& ordstatus) {
    if (ordstatus == "1")
        return "accept";
    if (ordstatus == "5")
        return "deny";
    if (ordstatus == "2")
        return "done";
    return {};
}

bool OrderBook::Push(const std::string& id, std::string text) {
    // operator[] creates an empty queue for an unseen id; a queue already holding kMaxQueue texts
    // rejects the new text and keeps the old ones.
    auto& queue = FQueues[id];
    if (queue.size() >= kMaxQueue)
        return false;
    queue.push_back(std::move(text));
    return true;
}

std::optional<std::string> OrderBook::Pop(const std::string& id) {
    const auto it = FQueues.find(id);
    // An id that was never pushed to, or whose queue is drained, gives nullopt; the emptied queue
    // itself stays in the map.
    if (it == FQueues.end() || it->second.empty())
        return std::nullopt;
    std::string text = std::move(it->second.front());
    it->second.pop_front();
    return text;
}

Json OrderBook::QueuesJson() const {
    Json queues = Json::object();
    for (const auto& [id, queue] : FQueues) {
        Json items = Json::array();
        for (const std::string& text : queue) {
            const auto doc = ParseJson(text);
            // Texts that fail to parse are listed as plain strings rather than dropped.
            items.push_back(doc ? *doc : Json(text));
        }
        queues[id] = items;
    }
    return queues;
}

std::string OrderBook::NextTranId(Clock::time_point now) {
    // 12 characters: the Seoul date (yyMMdd) and a running number.
    std::string date = SeoulDateText(now); // yyyy-MM-dd
    // Turns "yyyy-MM-dd" into "yyMMdd" by taking the two-digit year, the month and the day.
    date = date.substr(2, 2) + date.substr(5, 2) + date.substr(8, 2);
    char id[32];
    do {
        // The counter wraps modulo 1000000, so sequence 42 gives the yyMMdd text followed by
        // "000042", and 1000000 gives "000000". Ids already held by a stored order are skipped.
        std::snprintf(id, sizeof id, "%s%06ld", date.c_str(), ++FSequence % 1000000);
    } while (FOrders.count(id) != 0);
    return id;
}

std::string OrderBook::AddOrder(const Json& document) {
    if (!document.is_object())
        return "the order must be a JSON object";
    const std::string tranId = MemberText(document, "tranid");
    const std::string shopId = MemberText(document, "mediaid");
    if (tranId.empty() || shopId.empty())
        return "the order needs \"tranid\" and \"mediaid\"";
    // The cap blocks only new tranids; a tranid that is already stored may still replace its
    // record.
    if (FOrders.size() >= kMaxOrders && FOrders.count(tranId) == 0)
        return "too many orders";
    OrderRecord record;
    record.Document = document;
    record.ShopId = shopId;
    record.Domain = MemberText(document, "domain");
    // The push comes before the record is stored, so a full queue leaves FOrders unchanged. A
    // repeated tranid replaces the earlier record, which resets its status, and queues the
    // document again.
    if (!Push(shopId, ToText(document)))
        return "the queue of shop " + shopId + " is full";
    FOrders[tranId] = std::move(record);
    return {};
}

OrderRecord* OrderBook::Find(const std::string& tranId) {
    const auto it = FOrders.find(tranId);
    return it == FOrders.end() ? nullptr : &it->second;
}

std::string OrderBook::RiderState(const std::string& tranId, int state, const Json& riderInfo) {
    OrderRecord* order = Find(tranId);
    if (!order)
        return "unknown order " + tranId;
    if (state != 11 && state != 12 && state != 13)
        return "rider state must be 11, 12 or 13";
    if (!riderInfo.is_object())
        return "the rider record must be an object";
    Json doc = {{"tranid", tranId},
                {"trancode", std::to_string(state)},
                {"mediaid", order->ShopId},
                {"domain", order->Domain},
                {"eatoutinfo", riderInfo}};
    // Status and Rider change only after the push succeeds.
    if (!Push(order->ShopId, ToText(doc)))
        return "the queue of shop " + order->ShopId + " is full";
    order->Status = state;
    order->Rider = riderInfo;
    return {};
}

std::string OrderBook::PlatformCancel(const std::string& tranId, int status, const std::string& cancode,
                                      const std::string& reason, Clock::time_point now) {
    OrderRecord* order = Find(tranId);
    if (!order)
        return "unknown order " + tranId;
    if (status != 3 && status != 6)
        return "a platform cancellation ends in status 3 or 6";
    // This record is merged into the trancode "2" document and also kept as Cancel, where
    // CancelCheckAnswer reads it back. Its "cancode" holds the status number, and the caller's
    // cancode text goes in "candesc".
    Json record = {
        {"canutc", UtcText(now)}, {"cancode", std::to_string(status)}, {"candesc", cancode},
        {"canReason", reason},    {"candate", SeoulDateText(now)},     {"cantime", SeoulTimeText(now)}};
    Json doc = {{"tranid", tranId}, {"trancode", "2"}, {"mediaid", order->ShopId}, {"domain", order->Domain}};
    for (const auto& [key, value] : record.items())
        doc[key] = value;
    if (!Push(order->ShopId, ToText(doc)))
        return "the queue of shop " + order->ShopId + " is full";
    order->Status = status;
    order->Cancel = record;
    return {};
}

void OrderBook::ScheduleRefusal(Refusal refusal) {
    FRefusals.push_back(std::move(refusal));
}

std::string OrderBook::ApplyAction(OrderRecord& order, const Json& action, Clock::time_point now) {
    const std::string tranId = MemberText(action, "tranid");
    const std::string status = MemberText(action, "ordstatus");
    const std::string name = ActionName(status);

    // The first matching refusal in scheduling order takes effect, where an empty TranId matches
    // any order and "any" matches any action. It is erased, so each refusal fires only once.
    const auto refusal = std::find_if(FRefusals.begin(), FRefusals.end(), [&](const Refusal& r) {
        return (r.TranId.empty() || r.TranId == tranId) && (r.Action == "any" || r.Action == name);
    });
    std::string outcome = "accepted";
    if (refusal != FRefusals.end()) {
        FRefusals.erase(refusal);
        outcome = "refused";
        // The desk only names the accept and deny failures; a refused "done" gets a code of its own.
        const char* msgcode = name == "accept" ? "ORD.CFM" : name == "deny" ? "ORD.DNY" : "ORD.CMP";
        Json doc = {{"tranid", tranId},       {"trancode", "3"},    {"mediaid", order.ShopId},
                    {"domain", order.Domain}, {"msgcode", msgcode}, {"msgutc", UtcText(now)}};
        Push(order.ShopId, ToText(doc));
    } else if (name == "accept") {
        order.Status = 1;
        // atoi gives 0 when "orddetail" is missing or not a number.
        order.CookMinutes = std::atoi(MemberText(action, "orddetail").c_str());
    } else if (name == "deny") {
        order.Status = 5;
    } else if (name == "done") {
        order.Status = 2;
    }

    // The log keeps at most kMaxActions entries and drops the oldest first; refused actions are
    // logged as well.
    if (FActions.size() >= kMaxActions)
        FActions.erase(FActions.begin());
    FActions.push_back({{"time", UtcText(now)}, {"action", name}, {"outcome", outcome}, {"body", action}});
    return outcome;
}

Json OrderBook::CancelCheckAnswer(const OrderRecord& order) {
    // Before any platform cancellation the answer has trancode "1" and cancode "0". Once Cancel is
    // set, it has trancode "2" and the record's fields, including its own "cancode", merged in.
    Json answer = {{"tranid", MemberText(order.Document, "tranid")},
                   {"trancode", order.Cancel.is_object() ? "2" : "1"},
                   {"mediaid", order.ShopId},
                   {"domain", order.Domain},
                   {"ordstatus", std::to_string(order.Status)}};
    if (order.Cancel.is_object()) {
        for (const auto& [key, value] : order.Cancel.items())
            answer[key] = value;
    } else {
        answer["cancode"] = "0";
    }
    return answer;
}

} // namespace tav::sim
