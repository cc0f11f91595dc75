/*
 * Prints order receipts in two ways: a plain open, print and close on a given printer, and the
 * card-click coroutine, which walks its guards, awaits the cancellation check, then either hands
 * both copies to the print service's journal or prints them straight on the current printer.
 * TCloseOnExit ties Close to scope, so every exit after a successful Open, including an exception,
 * closes the printer. After each co_await the session guard is checked first, so an ended login
 * yields Ended before any other result is looked at.
 */
#include "print/OrderPrint.h"

#include "print/PrintService.h"
#include "print/ReceiptComposer.h"

namespace tav {

namespace {
// Closes the printer when the print ends, also when it ends by an exception.
class TCloseOnExit {
public:
    explicit TCloseOnExit(TPrinterHandler& printer) : FPrinter(printer) {}
    ~TCloseOnExit() { FPrinter.Close(); }
    TCloseOnExit(const TCloseOnExit&) = delete;
    TCloseOnExit& operator=(const TCloseOnExit&) = delete;

private:
    TPrinterHandler& FPrinter;
};
} // namespace

bool PrintOrderReceipt(TPrinterHandler& printer, const nlohmann::ordered_json& order, const QString& tranId,
                       const QString& shopName, const QDateTime& orderDate, const QString& activeDomain) {
    if (!printer.Open())
        return false;
    // Made only after Open succeeded, so a printer that failed to open is never closed here.
    TCloseOnExit closer(printer);
    PrintReceiptCopies(printer, order, {tranId, shopName, orderDate, activeDomain});
    return true;
}

QCoro::Task<TOrderPrintResult> OrderPrintClick(IOrderPrintHost& host, const IOrderPrintCard* card,
                                               const TSessionGuard& guard) {
    if (!card)
        co_return TOrderPrintResult::NotACard;
    if (!card->IsPrintLinkVisible())
        co_return TOrderPrintResult::LinkHidden;
    // Everything after the wait reads this copy only, never `card`.
    const TOrderPrintCardCopy order(*card);
    // Made apart from the co_await: GCC 12 destroys temporaries of a co_await's expression twice.
    QCoro::Task<bool> check = host.IsCancelOrder(order.TranId(), order.DomainName(), guard);
    const bool cancelled = co_await std::move(check);
    // Checked before `cancelled`, so an ended login reports Ended even when the check also said
    // cancel.
    if (!guard.Current())
        co_return TOrderPrintResult::Ended;
    if (cancelled)
        co_return TOrderPrintResult::CancelledOrder;
    TPrintService* service = host.PrintService();
    // All four must hold for the journal path; otherwise the direct path below runs, which itself
    // reports printing switched off or no usable printer (for example a service present but
    // printing off gives PrintingOff).
    if (service && host.UsePrinter() && host.CurrentPrinter() && service->PrintsThroughJournal()) {
        QCoro::Task<TOrderPrintResult> print = PrintOrderCopies(host, order, TPrintJob::CardPrint, guard);
        co_return co_await std::move(print);
    }
    const auto popup = [&host](const QString& text, int timeout) { host.ShowStatusPopup(text, timeout); };
    // The compose lambda runs synchronously inside PrintOnPrinter and only once the printer
    // opened; a waiting order shows its popup but is still printed.
    co_return PrintOnPrinter(host.UsePrinter(), host.CurrentPrinter(), popup, [&](TPrinterHandler& printer) {
        if (order.OrderStatus() == 0)
            popup(kMsgWaitingOrder, kPrintPopupTimeout);
        const TReceiptContext ctx{order.TranId(), host.MediaName(order.MediaId()), order.OrderDate(),
                                  host.ActiveDomain()};
        PrintReceiptCopies(printer, order.Json(), ctx);
    });
}

// `order` is taken by value so the coroutine frame owns it across the service's wait.
QCoro::Task<TOrderPrintResult> PrintOrderCopies(IOrderPrintHost& host, TOrderPrintCardCopy order, int reason,
                                                const TSessionGuard& guard) {
    TPrintService* service = host.PrintService();
    if (!service)
        co_return TOrderPrintResult::PrinterUnavailable;
    if (order.OrderStatus() == 0)
        host.ShowStatusPopup(kMsgWaitingOrder, kPrintPopupTimeout);
    TReceiptContext ctx{order.TranId(), host.MediaName(order.MediaId()), order.OrderDate(),
                        host.ActiveDomain()};
    QCoro::Task<TPrintOutcome> print = service->PrintOrder(order.Json(), std::move(ctx), reason);
    const TPrintOutcome outcome = co_await std::move(print);
    if (!guard.Current())
        co_return TOrderPrintResult::Ended;
    // The failure's tray note and the card's mark come from the service.
    if (outcome.Printed)
        co_return TOrderPrintResult::Printed;
    // Only a real failure shows the popup; Ended above returns silently.
    host.ShowStatusPopup(PrinterStateText(outcome.Reason), kPrintPopupTimeout);
    co_return TOrderPrintResult::Failed;
}

TOrderPrintResult PrintOnPrinter(bool usePrinter, TPrinterHandler* printer,
                                 const std::function<void(const QString& text, int timeout)>& popup,
                                 const std::function<void(TPrinterHandler&)>& compose) {
    // Printing switched off is reported before the printer is looked at, so a null printer with
    // printing off still gives PrintingOff.
    if (!usePrinter) {
        popup(kMsgPrintingOff, kPrintPopupTimeout);
        return TOrderPrintResult::PrintingOff;
    }
    if (!printer || !printer->Open()) {
        popup(kMsgPrinterUnavailable, kPrintPopupTimeout);
        return TOrderPrintResult::PrinterUnavailable;
    }
    // An exception from `compose` leaves through here with the printer closed and no result
    // returned.
    TCloseOnExit closer(*printer);
    compose(*printer);
    return TOrderPrintResult::Printed;
}

} // namespace tav
