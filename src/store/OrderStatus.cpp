/*
 * Maps status codes to display text and checks them against the new, processing and done groups of
 * the header.
 */
#include "store/OrderStatus.h"

#include <algorithm>

namespace tav {

QString OrderStatusText(int status, const QString& domain) {
    switch (status) {
    case osNew:
        return QStringLiteral("접수대기");
    case osAccepted:
        // Only the eatout domain gets the same text as osRiderAssigned; other domains get their
        // own.
        return domain == kDomainEatout ? QStringLiteral("조리중") : QStringLiteral("처리중");
    case osDone:
        return QStringLiteral("배달완료");
    case osCanceledByPlatform:
    case osCanceledByCheck:
        return QStringLiteral("주문취소");
    case osDenied:
        return QStringLiteral("주문거부");
    case osRiderAssigned:
        return QStringLiteral("조리중");
    case osRiderPickedUp:
        return QStringLiteral("배달중");
    case osRiderDelivered:
        return QStringLiteral("전달완료");
    default:
        return QStringLiteral("알수없음");
    }
}

// Codes outside the three groups, such as 4 or 10, count as unknown here and get the default text.
bool IsKnownOrderStatus(int status) {
    auto in = [status](const auto& group) {
        return std::find(group.begin(), group.end(), status) != group.end();
    };
    return in(kNewStatuses) || in(kProcessingStatuses) || in(kDoneStatuses);
}

bool IsEndedStatus(int status) {
    return std::find(kDoneStatuses.begin(), kDoneStatuses.end(), status) != kDoneStatuses.end();
}

} // namespace tav
