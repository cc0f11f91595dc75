#pragma once

#include "net/OrderAction.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace tav::orders {

class TFrOrderItem;

// What the order lists and the order window need from the main window, the server link and the
// printer. The main window implements it; tests give their own.
class IOrderDeskHost {
public:
    virtual ~IOrderDeskHost() = default;

    // The cancellation check before an order is opened or answered; true means stop.
    virtual bool IsCancelOrder(const QString& tranId, const QString& domain) = 0;
    // POSTs an action request to the order-confirm address.
    virtual TActionPostResult PostOrderAction(const nlohmann::ordered_json& request) = 0;
    virtual void ShowStatusPopup(const QString& text, int timeout) = 0;

    virtual void ShowDimLayer() = 0;
    virtual void HideDimLayer() = 0;
    // Layout of the list buttons after a count or the badge changed.
    virtual void ArrangeLayout() = 0;
    // Closes every new-order and waiting-reminder tray popup.
    virtual void CloseAllNewOrder() = 0;
    // The card's print handler.
    virtual void OrderPrintClick(TFrOrderItem* card) = 0;
    // The rider's message channel of an order (the branch chat).
    virtual void OpenRiderChat(const QString& messageUrl) = 0;
    // Whether the desk has a chat to open a rider's channel in.
    virtual bool HasRiderChat() const { return false; }
};

} // namespace tav::orders
