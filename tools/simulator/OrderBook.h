#pragma once

#include "Common.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tav::sim {

// The platform's view of one order.
struct OrderRecord {
    Json Document;
    std::string ShopId;
    std::string Domain;
    int Status = 0; // 0 waiting, 1 accepted, 2 done, 3/6 cancelled by the platform, 5 denied, 11-13 rider
    Json Cancel;    // the cancellation record once the platform cancelled it
    Json Rider;     // the last rider record
    int CookMinutes = 0; // what the accept promised
};

struct Refusal {
    std::string TranId; // empty: the next action on any order
    std::string Action; // "accept", "deny", "done" or "any"
};

// Orders, the per-id document queues the desk polls, scheduled refusals and the actions received.
// Not thread-safe: the simulator serializes access through its state lock.
class OrderBook {
public:
    static constexpr std::size_t kMaxQueue = 5000;
    static constexpr std::size_t kMaxOrders = 50000;
    static constexpr std::size_t kMaxActions = 10000;

    // Appends a document text to an id's queue; false when the queue is full.
    bool Push(const std::string& id, std::string text);
    // Takes the oldest document of an id's queue.
    std::optional<std::string> Pop(const std::string& id);
    Json QueuesJson() const;

    std::string NextTranId(Clock::time_point now);
    // Registers a new order document and queues it for its shop. Error text on failure.
    std::string AddOrder(const Json& document);
    OrderRecord* Find(const std::string& tranId);
    const std::map<std::string, OrderRecord>& Orders() const { return FOrders; }

    // Queues a rider document (11 assigned, 12 picked up, 13 delivered). Error text on failure.
    std::string RiderState(const std::string& tranId, int state, const Json& riderInfo);
    // The platform cancels: status 3 (or 6), a trancode "2" document for the shop. Error text on failure.
    std::string PlatformCancel(const std::string& tranId, int status, const std::string& cancode,
                               const std::string& reason, Clock::time_point now);
    void ScheduleRefusal(Refusal refusal);
    const std::vector<Refusal>& Refusals() const { return FRefusals; }

    // An order action from the desk, already checked for shape and owner. Returns the outcome text
    // ("accepted" or "refused"); a refusal queues a trancode "3" document for the shop.
    std::string ApplyAction(OrderRecord& order, const Json& action, Clock::time_point now);
    const Json& Actions() const { return FActions; }

    // Cancellation-check answer for an order.
    static Json CancelCheckAnswer(const OrderRecord& order);

private:
    std::map<std::string, std::deque<std::string>> FQueues;
    std::map<std::string, OrderRecord> FOrders;
    std::vector<Refusal> FRefusals;
    Json FActions = Json::array();
    long FSequence = 0;
};

// Action names of "ordstatus" values: "1" accept, "5" deny or cancel, "2" done.
std::string ActionName(const std::string& ordstatus);

} // namespace tav::sim
