#pragma once

#include "Accounts.h"

#include <QDateTime>
#include <QString>
#include <random>
#include <vector>

namespace tav::demo {

// What happened to one order of the day, in local time; an empty time is a step that did not come.
struct TPlannedOrder {
    QString TranId;
    const sim::ShopInfo* Shop = nullptr;
    QDateTime Arrived;
    QDateTime Accepted; // with CookMinutes; empty for a refusal or a platform cancellation
    int CookMinutes = 0;
    QDateTime Refused;                                      // refused by the shop while it waited
    QDateTime PlatformCanceled;                             // cancelled by the platform while it waited
    QDateTime ShopCanceled;                                 // cancelled by the shop after acceptance
    QDateTime Finished;                                     // "배달완료" by the shop
    QDateTime RiderAssigned, RiderPickedUp, RiderDelivered; // platform deliveries only
};

// A day of a busy shop from its opening to `lastArrival`: arrivals that follow the lunch and dinner
// peaks, order numbers that the simulator's own (counted from 1) never reach. Every order has ended
// within `kLongestOrderMinutes` of its arrival (done, refused or cancelled), so that none is left for
// the owner to act on: the simulator does not know these orders.
inline constexpr int kLongestOrderMinutes = 90;
std::vector<TPlannedOrder> PlanDay(std::mt19937_64& rng, const std::vector<const sim::ShopInfo*>& shops,
                                   const QDateTime& lastArrival);

} // namespace tav::demo
