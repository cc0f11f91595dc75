#pragma once

#include "desk/orders/OrderDeskHost.h"
#include "net/CancelCheck.h"
#include "print/OrderPrint.h"

#include <functional>

namespace tav::orders {

// The order lists' and order window's host as the desk runs it: the cancellation check and the
// actions go to the order server, cancellations found by the check are moved in the store, and
// a card's print click prints on the current printer; what only the main window can show is reached through
// its hooks (an empty hook does nothing).
class TOrderDeskLink : public IOrderDeskHost, private ICancelCheckReporter, private IOrderPrintHost {
public:
    struct THooks {
        std::function<void(const QString& text, int timeout)> StatusPopup;
        std::function<void()> ShowDimLayer;
        std::function<void()> HideDimLayer;
        std::function<void()> ArrangeLayout;
        std::function<void()> CloseAllNewOrder;
        std::function<void(const QString& messageUrl)> OpenRiderChat;
        std::function<bool()> HasRiderChat;
    };

    explicit TOrderDeskLink(THooks hooks) : FHooks(std::move(hooks)) {}

    bool IsCancelOrder(const QString& tranId, const QString& domain) override;
    TActionPostResult PostOrderAction(const nlohmann::ordered_json& request) override;
    void ShowStatusPopup(const QString& text, int timeout) override;
    void ShowDimLayer() override;
    void HideDimLayer() override;
    void ArrangeLayout() override;
    void CloseAllNewOrder() override;
    void OrderPrintClick(TFrOrderItem* card) override;
    void OpenRiderChat(const QString& messageUrl) override;
    bool HasRiderChat() const override;

    // True while a cancellation check or an action waits for the server; the desk's poll and
    // auto-commit wait for it, so that no order changes under an action on its way.
    bool RequestRunning() const { return FRequestsRunning > 0; }

    // The last print click's outcome, for the desk's own checks.
    TOrderPrintResult LastPrintResult() const { return FLastPrintResult; }

private:
    bool UsePrinter() const override;
    TPrinterHandler* CurrentPrinter() override;
    QString MediaName(const QString& mediaId) const override;
    QString ActiveDomain() const override;
    bool MoveToOrderStatus(int status, const QString& tranId, const nlohmann::ordered_json& record) override;

    THooks FHooks;
    TOrderPrintResult FLastPrintResult = TOrderPrintResult::NotACard;
    int FRequestsRunning = 0;
};

} // namespace tav::orders
