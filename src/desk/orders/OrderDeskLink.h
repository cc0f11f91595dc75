#pragma once

#include "desk/orders/OrderDeskHost.h"
#include "net/CancelCheck.h"
#include "print/OrderPrint.h"

#include <chrono>
#include <functional>
#include <memory>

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
        // The guard of the main window's current login.
        std::function<TSessionGuard(const QString& step)> Guard;
        // True while a poll cycle of the main window runs: an order flow starts after it.
        std::function<bool()> CycleRunning;
    };

    explicit TOrderDeskLink(THooks hooks) : FHooks(std::move(hooks)) {}

    TSessionGuard Guard(const QString& step) const override;
    QCoro::Task<TOrderTurn> TakeOrderTurn(const TSessionGuard& guard) override;
    // Both requests wait on a request worker; the check's answer is judged on this thread.
    QCoro::Task<bool> IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) override;
    QCoro::Task<TActionPostResult> PostOrderAction(nlohmann::ordered_json request) override;
    void ShowStatusPopup(const QString& text, int timeout) override;
    void ShowDimLayer() override;
    void HideDimLayer() override;
    void ArrangeLayout() override;
    void CloseAllNewOrder() override;
    QCoro::Task<> OrderPrintClick(TFrOrderItem* card) override;
    void OpenRiderChat(const QString& messageUrl) override;
    bool HasRiderChat() const override;
    // Port printers print through the desk's print service (journal, status); automatic printing
    // of accepted orders when the owner switched it on.
    void SetPrintService(TPrintService* service) { FPrintService = service; }
    void OrderAccepted(const QString& tranId) override;
    bool PrintFailed(const QString& tranId) const override;
    // Automatic prints started and ended (for the desk's own checks).
    int AutoPrintsEnded() const { return FAutoPrintsEnded; }

    // True while an order flow holds the turn (a cancellation check or an action waits for the
    // server); the desk's poll and auto-commit wait for it, so that no order changes under an
    // action on its way.
    bool RequestRunning() const { return !FTurn.expired(); }
    // True while an action's request is on its way to the server, which may take it: the desk's
    // end logs out only after its answer.
    bool ActionPostRunning() const { return !FPosting.expired(); }
    // Awaits the answer of an action request on its way, at most `limit` (at once when none is);
    // ends early when `guard`'s login ended or the desk's transfers were stopped.
    QCoro::Task<> AwaitActionAnswer(const TSessionGuard& guard, std::chrono::milliseconds limit);

    // The last print click's outcome, and how many print clicks ended, for the desk's own checks.
    TOrderPrintResult LastPrintResult() const { return FLastPrintResult; }
    int PrintClicksEnded() const { return FPrintClicksEnded; }

    // How long an order flow waits for a running poll cycle to end before it gives up.
    static constexpr int kCycleWaitLimitMs = 45000;

private:
    bool UsePrinter() const override;
    TPrinterHandler* CurrentPrinter() override;
    TPrintService* PrintService() override { return FPrintService; }
    QCoro::Task<> AutoPrint(QString tranId);
    QString MediaName(const QString& mediaId) const override;
    QString ActiveDomain() const override;
    bool MoveToOrderStatus(int status, const QString& tranId, const nlohmann::ordered_json& record) override;

    THooks FHooks;
    TPrintService* FPrintService = nullptr;
    int FAutoPrintsEnded = 0;
    TOrderPrintResult FLastPrintResult = TOrderPrintResult::NotACard;
    int FPrintClicksEnded = 0;
    std::weak_ptr<const TOrderTurnMark> FTurn;
    std::weak_ptr<const TOrderTurnMark> FPosting;
    // Steps of a link without the main window's guard hook (tests' own wiring) hold this login.
    TSessionKeeper FOwnLogin;
};

} // namespace tav::orders
