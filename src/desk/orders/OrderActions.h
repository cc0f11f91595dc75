#pragma once

#include "core/SessionGuard.h"
#include "desk/orders/OrderDeskHost.h"
#include "net/OrderAction.h"

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

namespace tav::orders {

// What an action flow does outside itself: the order window implements it.
class IOrderActionHost {
public:
    virtual ~IOrderActionHost() = default;
    virtual TSessionGuard Guard(const QString& step) const = 0;
    virtual QCoro::Task<TOrderTurn> TakeOrderTurn(const TSessionGuard& guard) = 0;
    virtual QCoro::Task<bool> IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) = 0;
    virtual QCoro::Task<TActionPostResult> PostOrderAction(nlohmann::ordered_json request) = 0;
    virtual bool MoveToOrderStatus(int status, const QString& tranId,
                                   const nlohmann::ordered_json& record) = 0;
    virtual void ShowStatusPopup(const QString& text, int timeout) = 0;
    // Closes the order window (its frames are freed, the main window is told without reload).
    virtual void CloseWindow() = 0;
    // Message $07EC with the reload flag: the lists and counters reload.
    virtual void RequestListReload() = 0;
};

inline const QString kMsgNetworkCheck = QStringLiteral("네트워크 연결을 확인해주세요");
inline const QString kMsgTypedTimeCheck = QStringLiteral("입력한 시간을 확인해주세요.");
inline constexpr int kActionPopupTimeout = 5;

// The name an action's steps log under and its end waits for ("ProcessAccecptOrder: TranId - 12").
QString ActionStepName(TOrderAction action);
QString ActionHoldName(TOrderAction action, const QString& tranId);

// One answer to an order: the cancellation check, the request, the status move. `detail` is the
// minutes of an accept or the reason code of a deny or cancel. True when the order moved.
// After each wait the flow goes on only while its login is current; an answer the server already
// gave is stored while the login lasts, also when the desk is ending (which waits briefly for it).
// The host is touched after a wait only while the login lasts.
QCoro::Task<bool> RunOrderAction(IOrderActionHost& host, TOrderAction action, TActionTarget target,
                                 int detail, QString userId);

} // namespace tav::orders
