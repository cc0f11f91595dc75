#pragma once

#include <QString>
#include <array>

namespace tav {

// Status codes of the `OrderStatus` column.
enum TOrderStatus : int {
    osNew = 0,
    osAccepted = 1,
    osDone = 2,
    osCanceledByPlatform = 3,
    osDenied = 5,
    osCanceledByCheck = 6,
    osRiderAssigned = 11,
    osRiderPickedUp = 12,
    osRiderDelivered = 13,
};

// Bits of what storing one document changed; the polling cycle ORs them over a whole poll.
enum TStoreResult : int {
    srNothing = 0,
    srNewOrder = 1,
    srCanceled = 2,
    srRiderAssigned = 4,
    srRiderPickedUp = 8,
    srRiderDelivered = 16,
    srActionRefused = 32,
};

inline constexpr std::array<int, 1> kNewStatuses{osNew};
inline constexpr std::array<int, 4> kProcessingStatuses{osAccepted, osRiderAssigned, osRiderPickedUp,
                                                        osRiderDelivered};
inline constexpr std::array<int, 4> kDoneStatuses{osDone, osDenied, osCanceledByPlatform, osCanceledByCheck};

// The shop kind whose orders the platform's riders carry.
inline const QString kDomainEatout = QStringLiteral("qveatout");

// Display text of a status; the accepted state reads differently for rider-carried orders.
QString OrderStatusText(int status, const QString& domain);
bool IsKnownOrderStatus(int status);
// 2, 3, 5 and 6: the order has ended and its customer data are masked.
bool IsEndedStatus(int status);

} // namespace tav
