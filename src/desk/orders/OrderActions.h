#pragma once

#include "net/OrderAction.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace tav::orders {

// What an action flow does outside itself: the order window implements it.
class IOrderActionHost {
public:
    virtual ~IOrderActionHost() = default;
    virtual bool IsCancelOrder(const QString& tranId, const QString& domain) = 0;
    virtual TActionPostResult PostOrderAction(const nlohmann::ordered_json& request) = 0;
    virtual bool MoveToOrderStatus(int status, const QString& tranId,
                                   const nlohmann::ordered_json& record) = 0;
    virtual void ShowStatusPopup(const QString& text, int timeout) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // Closes the order window (its frames are freed, the main window is told without reload).
    virtual void CloseWindow() = 0;
    // Message $07EC with the reload flag: the lists and counters reload.
    virtual void RequestListReload() = 0;
};

inline const QString kMsgNetworkCheck = QStringLiteral("네트워크 연결을 확인해주세요");
inline const QString kMsgTypedTimeCheck = QStringLiteral("입력한 시간을 확인해주세요.");
inline constexpr int kActionPopupTimeout = 5;

// One answer to an order: the cancellation check, the request, the status move. `detail` is the
// minutes of an accept or the reason code of a deny or cancel. True when the order moved.
bool RunOrderAction(IOrderActionHost& host, TOrderAction action, const TActionTarget& target, int detail,
                    const QString& userId);

} // namespace tav::orders
