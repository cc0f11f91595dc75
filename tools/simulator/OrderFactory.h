#pragma once

#include "Accounts.h"
#include "Common.h"

#include <random>

namespace tav::sim {

struct OrderOptions {
    std::optional<bool> Prepaid;  // unset: chosen at random
    std::string PhoneKind;        // "mobile", "050", "090" or empty for a random one
    std::optional<int> ItemCount; // 1-5; unset: random
};

// A realistic new-order document (trancode "1") for one shop: its menu, options and
// sub-options, a Seoul address, a mobile or relay phone number, a memo and a payment.
Json MakeOrder(std::mt19937_64& rng, const ShopInfo& shop, const std::string& tranId, Clock::time_point now,
               const OrderOptions& options = {});

// The rider record of a "qveatout" delivery.
Json MakeRiderInfo(std::mt19937_64& rng, const std::string& tranId, Clock::time_point pickup);

} // namespace tav::sim
