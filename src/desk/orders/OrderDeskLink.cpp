/*
 * Implements the desk's order host. Cancellation checks and action posts run on a request worker
 * and resume on this thread. One weak-pointer turn keeps order flows apart from each other and
 * from the main window's poll cycle, and a second weak pointer marks an action post on its way.
 * The main window is reached only through THooks. Print clicks and automatic prints wrap a card or
 * a stored order in an IOrderPrintCard view, copy it, hand the copy to the print module, and count
 * how many ended for the desk's own checks.
 */
#include "desk/orders/OrderDeskLink.h"

#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/ProgramExit.h"
#include "core/TimeText.h"
#include "desk/orders/OrderItemFrame.h"
#include "print/CurrentPrinter.h"
#include "print/PrintService.h"
#include "print/ReceiptComposer.h"
#include "store/DBHandler.h"

#include <QElapsedTimer>
#include <chrono>

namespace tav::orders {

namespace {
constexpr int kCycleRecheckMs = 100;

// Forwards only when the std::function holds a target, so an unset hook is a no-op instead of
// throwing std::bad_function_call.
template <typename F, typename... A>
void Call(const F& hook, A&&... args) {
    if (hook)
        hook(std::forward<A>(args)...);
}
// An order as the store holds it, read by the print handler like a card.
class TStoredOrderView : public IOrderPrintCard {
public:
    TStoredOrderView(QString tranId, int status, nlohmann::ordered_json json)
        : FTranId(std::move(tranId)), FStatus(status), FJson(std::move(json)) {}
    bool IsPrintLinkVisible() const override { return true; }
    const nlohmann::ordered_json& Json() const override { return FJson; }
    int OrderStatus() const override { return FStatus; }
    QString TranId() const override { return FTranId; }
    QString DomainName() const override { return JsonPairText(FJson, "domain"); }
    QString MediaId() const override { return JsonPairText(FJson, "mediaid"); }
    QDateTime OrderDate() const override {
        const QString utc = JsonPairText(FJson, "ordutc");
        // An empty or unparsable "ordutc" gives an invalid QDateTime, so the exception never
        // leaves the print flow.
        try {
            return utc.isEmpty() ? QDateTime() : IsoUtcToLocal(utc);
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    QString FTranId;
    int FStatus;
    nlohmann::ordered_json FJson;
};

// The card as the print handler reads it.
class TCardPrintView : public IOrderPrintCard {
public:
    // Holds only a reference, so it may be read only while the card lives; OrderPrintClick copies
    // through it before its first wait.
    explicit TCardPrintView(const TFrOrderItem& card) : FCard(card) {}
    bool IsPrintLinkVisible() const override { return FCard.IsPrintLabelVisible(); }
    const nlohmann::ordered_json& Json() const override { return FCard.Json(); }
    int OrderStatus() const override { return FCard.OrderStatus(); }
    QString TranId() const override { return FCard.TranId(); }
    QString DomainName() const override { return FCard.DomainName(); }
    QString MediaId() const override { return FCard.MediaId(); }
    QDateTime OrderDate() const override { return FCard.OrderDate(); }

private:
    const TFrOrderItem& FCard;
};

} // namespace

TSessionGuard TOrderDeskLink::Guard(const QString& step) const {
    // Without a Guard hook, the link's own keeper hands out the guards.
    return FHooks.Guard ? FHooks.Guard(step) : FOwnLogin.Guard(step);
}

QCoro::Task<TOrderTurn> TOrderDeskLink::TakeOrderTurn(const TSessionGuard& guard) {
    // A turn still alive in any flow means another order flow runs: the answer is null at once,
    // with no waiting.
    if (!FTurn.expired())
        co_return TOrderTurn();
    // A poll cycle running now ends first; the flow waits for it without a nested loop.
    QElapsedTimer waited;
    waited.start();
    while (FHooks.CycleRunning && FHooks.CycleRunning()) {
        if (waited.elapsed() >= kCycleWaitLimitMs)
            co_return TOrderTurn();
        co_await Pause(std::chrono::milliseconds(kCycleRecheckMs));
        // After each pause, the login may have ended or another flow may have taken the turn;
        // either way this flow gives up. With a cycle running throughout, it checks every 100 ms
        // and gives up after 45000 ms.
        if (!guard.Current() || !FTurn.expired())
            co_return TOrderTurn();
    }
    // The link keeps only a weak pointer. The turn is held by the flow's copies and released when
    // the last one goes, which RequestRunning then reads as expired.
    auto turn = std::make_shared<const TOrderTurnMark>();
    FTurn = turn;
    co_return turn;
}

QCoro::Task<> TOrderDeskLink::AwaitActionAnswer(const TSessionGuard& guard, std::chrono::milliseconds limit) {
    QElapsedTimer waited;
    waited.start();
    // Returns at once when no post is on its way. Otherwise it rechecks every 100 ms until the
    // post's mark expires or the limit passes.
    while (ActionPostRunning() && waited.elapsed() < limit.count()) {
        co_await Pause(std::chrono::milliseconds(kCycleRecheckMs));
        if (!guard.SessionAlive() || TransfersStopped())
            co_return;
    }
}

QCoro::Task<bool> TOrderDeskLink::IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) {
    const QString address = CancelCheckAddress(tranId, domain);
    // The awaited future is made apart from the co_await: GCC 12 destroys temporaries of a
    // co_await's expression twice.
    QFuture<QString> request = RunOnWorker([address] { return RequestCancelCheck(address); });
    const QString answer = co_await request;
    // An ended login reports "stop" without judging the answer.
    if (!guard.Current())
        co_return true;
    co_return JudgeCancelCheckAnswer(tranId, answer, *this);
}

QCoro::Task<TActionPostResult> TOrderDeskLink::PostOrderAction(nlohmann::ordered_json request) {
    const TActionPost post = PrepareOrderAction(request);
    // The mark lives in this coroutine frame until the result is returned, so ActionPostRunning is
    // true for the span of the request.
    const auto posting = std::make_shared<const TOrderTurnMark>();
    FPosting = posting;
    QFuture<TActionPostResult> sent = RunOnWorker([post] { return tav::PostOrderAction(post); });
    co_return co_await sent;
}

bool TOrderDeskLink::MoveToOrderStatus(int status, const QString& tranId,
                                       const nlohmann::ordered_json& record) {
    // Without a store there is no move, and the result is false.
    return DBHandler && DBHandler->MoveToOrderStatus(status, tranId, record);
}

void TOrderDeskLink::ShowStatusPopup(const QString& text, int timeout) {
    Call(FHooks.StatusPopup, text, timeout);
}
void TOrderDeskLink::ShowDimLayer() {
    Call(FHooks.ShowDimLayer);
}
void TOrderDeskLink::HideDimLayer() {
    Call(FHooks.HideDimLayer);
}
void TOrderDeskLink::ArrangeLayout() {
    Call(FHooks.ArrangeLayout);
}
void TOrderDeskLink::CloseAllNewOrder() {
    Call(FHooks.CloseAllNewOrder);
}
QCoro::Task<> TOrderDeskLink::OrderPrintClick(TFrOrderItem* card) {
    // Without a card, the handler gets no card and an empty guard; its result is still recorded
    // and counted.
    if (!card) {
        const TSessionGuard none;
        QCoro::Task<TOrderPrintResult> print = tav::OrderPrintClick(*this, nullptr, none);
        FLastPrintResult = co_await std::move(print);
        ++FPrintClicksEnded;
        co_return;
    }
    // The card may go while the flow waits: its values are taken now.
    const TOrderPrintCardCopy order{TCardPrintView(*card)};
    const TSessionGuard guard = Guard(QStringLiteral("OrderPrintClick"));
    try {
        TOrderTurn turn;
        // Only a card with a visible print link takes the turn; otherwise printing runs with the
        // turn left null.
        if (order.IsPrintLinkVisible()) {
            turn = co_await TakeOrderTurn(guard);
            // A login that ended during the wait leaves the link's counters untouched.
            if (!guard.Current())
                co_return;
            if (!turn) {
                PrintLog(3, QStringLiteral(
                                "OrderPrintClick: another order step or a poll still runs; not printed"));
                co_return;
            }
        }
        QCoro::Task<TOrderPrintResult> print = tav::OrderPrintClick(*this, &order, guard);
        const TOrderPrintResult result = co_await std::move(print);
        // Ended means the login went during printing, so the counters stay as they were.
        if (result == TOrderPrintResult::Ended)
            co_return;
        FLastPrintResult = result;
        ++FPrintClicksEnded;
    } catch (const std::exception& e) {
        // Thrown after the guard was current, on this thread: the link is still there.
        PrintLog(1, QStringLiteral("OrderPrintClick: ") + QString::fromLocal8Bit(e.what()));
        ++FPrintClicksEnded;
    }
}

void TOrderDeskLink::OrderAccepted(const QString& tranId) {
    // Automatic printing needs the app info, the owner's auto-print setting and printer use, all
    // switched on.
    if (!AppInfo || !AppInfo->AutoPrintOnAccept() || !AppInfo->UsePrinter())
        return;
    // A step of its own: the acceptance does not wait for the printer.
    AutoPrint(tranId);
}

QCoro::Task<> TOrderDeskLink::AutoPrint(QString tranId) {
    try {
        // A missing store is treated like a missing row: the step logs and stops.
        std::optional<TOrderRow> row = DBHandler ? DBHandler->GetItem(tranId) : std::nullopt;
        if (!row) {
            PrintLog(1, QStringLiteral("AutoPrint: order \"%1\" is not in the store").arg(tranId));
            co_return;
        }
        const TOrderPrintCardCopy order{
            TStoredOrderView(tranId, row->OrderStatus, DBHandler->ReadDocument(tranId, row->JSON))};
        TOrderPrintResult result = TOrderPrintResult::PrinterUnavailable;
        // A service that prints through its journal takes the copies under a guard. Otherwise they
        // go straight to the current printer, with popups routed back through this link.
        if (FPrintService && FPrintService->PrintsThroughJournal()) {
            const TSessionGuard guard = Guard(QStringLiteral("AutoPrint"));
            QCoro::Task<TOrderPrintResult> print =
                PrintOrderCopies(*this, order, TPrintJob::Automatic, guard);
            result = co_await std::move(print);
            if (result == TOrderPrintResult::Ended)
                co_return;
        } else {
            const auto popup = [this](const QString& text, int timeout) { ShowStatusPopup(text, timeout); };
            // The callback captures order and tranId by reference. PrintOnPrinter returns its
            // result directly, so both outlive the call.
            result = PrintOnPrinter(true, CurrentPrinter(), popup, [&](TPrinterHandler& printer) {
                PrintReceiptCopies(printer, order.Json(),
                                   {tranId, MediaName(order.MediaId()), order.OrderDate(), ActiveDomain()});
            });
        }
        PrintLog(3, QStringLiteral("AutoPrint: \"%1\" %2").arg(tranId).arg(int(result)));
        // Only a run that reaches the log is counted; an exception skips the counter.
        ++FAutoPrintsEnded;
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("AutoPrint: ") + QString::fromLocal8Bit(e.what()));
    }
}

bool TOrderDeskLink::PrintFailed(const QString& tranId) const {
    return FPrintService && FPrintService->PrintFailed(tranId);
}

bool TOrderDeskLink::UsePrinter() const {
    return AppInfo && AppInfo->UsePrinter();
}
TPrinterHandler* TOrderDeskLink::CurrentPrinter() {
    return tav::CurrentPrinter();
}
QString TOrderDeskLink::MediaName(const QString& mediaId) const {
    return MediaIdToName(mediaId);
}
QString TOrderDeskLink::ActiveDomain() const {
    return AppInfo ? AppInfo->UserInfo().ActiveDomain() : QString();
}
void TOrderDeskLink::OpenRiderChat(const QString& messageUrl) {
    Call(FHooks.OpenRiderChat, messageUrl);
}
bool TOrderDeskLink::HasRiderChat() const {
    return FHooks.HasRiderChat && FHooks.HasRiderChat();
}

} // namespace tav::orders
