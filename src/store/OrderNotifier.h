#pragma once

#include <QString>

namespace tav {

// Kinds of tray note, in the order the tray popup list numbers them.
enum TMessageType : int {
    mtNewOrder,
    mtImminentCancelation,
    mtCancelOrder,
    mtDelayedOrder,
    mtRiderAssigned,
    mtChatMessage,
    mtActionFailed,
    mtServerState, // the order server unreachable, or back
};

// What the order store tells the owner while it stores documents; the tray popup list implements it.
class TOrderNotifier {
public:
    virtual ~TOrderNotifier() = default;
    virtual void ShowStateChange(TMessageType AMessageType, const QString& AOrderNo,
                                 const QString& AMessage) = 0;
};

} // namespace tav
