#pragma once

#include "core/SessionGuard.h"
#include "net/OrderAction.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

namespace tav::orders {

class TFrOrderItem;

// An order flow's turn at the server (an action, or the cancellation check before an order is opened
// or printed): while a flow holds it no poll starts and no other order flow runs. Given back when
// the last copy goes, also when the flow's frame ends with the desk.
struct TOrderTurnMark {};
using TOrderTurn = std::shared_ptr<const TOrderTurnMark>;

// What the order lists and the order window need from the main window, the server link and the
// printer. The main window implements it; tests give their own.
class IOrderDeskHost {
public:
    virtual ~IOrderDeskHost() = default;

    // The guard of the current login for a step named `step`.
    virtual TSessionGuard Guard(const QString& step) const = 0;
    // Takes the order flows' turn: waits (without a nested loop) while a poll of the cycle runs;
    // null when another order flow holds it, the poll did not end in time, or `guard` ended.
    virtual QCoro::Task<TOrderTurn> TakeOrderTurn(const TSessionGuard& guard) = 0;
    // The cancellation check before an order is opened or answered; true means stop (also when
    // `guard` ended during the wait: nothing was judged then).
    virtual QCoro::Task<bool> IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) = 0;
    // POSTs an action request to the order-confirm address.
    virtual QCoro::Task<TActionPostResult> PostOrderAction(nlohmann::ordered_json request) = 0;
    virtual void ShowStatusPopup(const QString& text, int timeout) = 0;

    virtual void ShowDimLayer() = 0;
    virtual void HideDimLayer() = 0;
    // Layout of the list buttons after a count or the badge changed.
    virtual void ArrangeLayout() = 0;
    // Closes every new-order and waiting-reminder tray popup.
    virtual void CloseAllNewOrder() = 0;
    // The card's print handler: its flow ends when the task does. Reads the card only before its
    // first wait.
    virtual QCoro::Task<> OrderPrintClick(TFrOrderItem* card) = 0;
    // The rider's message channel of an order (the branch chat).
    virtual void OpenRiderChat(const QString& messageUrl) = 0;
    // Whether the desk has a chat to open a rider's channel in.
    virtual bool HasRiderChat() const { return false; }
    // The server took the owner's acceptance of the order and the store moved it (automatic
    // printing starts here).
    virtual void OrderAccepted(const QString& tranId) { (void)tranId; }
    // The card's "인쇄 실패" mark: the last try of a copy of the order failed.
    virtual bool PrintFailed(const QString& tranId) const {
        (void)tranId;
        return false;
    }
};

} // namespace tav::orders
