#pragma once

#include "core/SessionGuard.h"
#include "print/PrinterHandler.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

namespace tav {

// The order card as the print handler sees it.
class IOrderPrintCard {
public:
    virtual ~IOrderPrintCard() = default;
    virtual bool IsPrintLinkVisible() const = 0;
    virtual const nlohmann::ordered_json& Json() const = 0;
    virtual int OrderStatus() const = 0;
    virtual QString TranId() const = 0;
    virtual QString DomainName() const = 0;
    virtual QString MediaId() const = 0;
    virtual QDateTime OrderDate() const = 0;
};

// A card's values taken at the click: the card itself may go while the print waits.
class TOrderPrintCardCopy : public IOrderPrintCard {
public:
    explicit TOrderPrintCardCopy(const IOrderPrintCard& card)
        : FLinkVisible(card.IsPrintLinkVisible()), FJson(card.Json()), FOrderStatus(card.OrderStatus()),
          FTranId(card.TranId()), FDomainName(card.DomainName()), FMediaId(card.MediaId()),
          FOrderDate(card.OrderDate()) {}
    bool IsPrintLinkVisible() const override { return FLinkVisible; }
    const nlohmann::ordered_json& Json() const override { return FJson; }
    int OrderStatus() const override { return FOrderStatus; }
    QString TranId() const override { return FTranId; }
    QString DomainName() const override { return FDomainName; }
    QString MediaId() const override { return FMediaId; }
    QDateTime OrderDate() const override { return FOrderDate; }

private:
    bool FLinkVisible;
    nlohmann::ordered_json FJson;
    int FOrderStatus;
    QString FTranId;
    QString FDomainName;
    QString FMediaId;
    QDateTime FOrderDate;
};

// What the print handler needs from the main window and the settings.
class TPrintService;

class IOrderPrintHost {
public:
    virtual ~IOrderPrintHost() = default;
    // The cancellation check; true means stop (also when `guard` ended during the wait).
    virtual QCoro::Task<bool> IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) = 0;
    virtual bool UsePrinter() const = 0;
    // The current printer, or null when none is set up.
    virtual TPrinterHandler* CurrentPrinter() = 0;
    virtual QString MediaName(const QString& mediaId) const = 0;
    virtual QString ActiveDomain() const = 0;
    virtual void ShowStatusPopup(const QString& text, int timeout) = 0;
    // The desk's printing on port printers (journal, status questions); null prints directly on
    // the current printer as before.
    virtual TPrintService* PrintService() { return nullptr; }
};

enum class TOrderPrintResult {
    NotACard,
    LinkHidden,
    CancelledOrder,
    PrintingOff,
    PrinterUnavailable,
    Printed,
    // The login ended or the desk is ending while the check waited: nothing printed.
    Ended,
    // Sent to a port printer that reported a fault: the journal keeps the copy for its retry.
    Failed,
    // Handed to the print queue, which reports its end.
    Queued,
};

inline const QString kMsgPrintingOff =
    QStringLiteral("매장관리의 POS 인쇄설정을 켜짐으로 선택 후 시도해주세요.");
inline const QString kMsgPrinterUnavailable = QStringLiteral("프린터가 사용가능한 상태가 아닙니다.");
inline const QString kMsgWaitingOrder = QStringLiteral("접수대기 주문입니다.\r주문을 접수해주세요.");
inline constexpr int kPrintPopupTimeout = 5;

// Opens the printer, prints the customer copy and the store copy and closes the printer again.
// False, with nothing printed, when the printer cannot be opened.
bool PrintOrderReceipt(TPrinterHandler& printer, const nlohmann::ordered_json& order, const QString& tranId,
                       const QString& shopName, const QDateTime& orderDate, const QString& activeDomain);

// Prints from the desk: printing switched on (else `popup` tells so), a current printer that
// opens (else `popup` tells so); then `compose` on the open printer, which is closed again however
// the print ends.
TOrderPrintResult PrintOnPrinter(bool usePrinter, TPrinterHandler* printer,
                                 const std::function<void(const QString& text, int timeout)>& popup,
                                 const std::function<void(TPrinterHandler&)>& compose);

// Both copies of an order through the print service's journal, with the status popups of a card
// print; `reason` says why (card print, automatic). Ended when `guard`'s login ended meanwhile.
QCoro::Task<TOrderPrintResult> PrintOrderCopies(IOrderPrintHost& host, TOrderPrintCardCopy order, int reason,
                                                const TSessionGuard& guard);

// The card's print handler: its guards in order, then both copies on the current printer, which
// is closed again however the print ends. `card` is null when the sender is no order card; it is
// read only before the cancellation check's wait. After the wait the print goes on only while
// `guard` is current.
QCoro::Task<TOrderPrintResult> OrderPrintClick(IOrderPrintHost& host, const IOrderPrintCard* card,
                                               const TSessionGuard& guard);

} // namespace tav
