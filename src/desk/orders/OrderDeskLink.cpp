#include "desk/orders/OrderDeskLink.h"

#include "core/AppInfo.h"
#include "core/Messages.h"
#include "desk/orders/OrderItemFrame.h"
#include "print/CurrentPrinter.h"
#include "store/DBHandler.h"

#include <QApplication>
#include <QEvent>

namespace tav::orders {

namespace {
template <typename F, typename... A>
void Call(const F& hook, A&&... args) {
    if (hook)
        hook(std::forward<A>(args)...);
}
// The card as the print handler reads it.
class TCardPrintView : public IOrderPrintCard {
public:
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

// Holds the owner's clicks, keys and wheel turns while a request to the server runs: the desk keeps
// painting and ticking, but no second action starts on top of the first.
class TInputHold : public QObject {
public:
    explicit TInputHold(int& running) : FRunning(running) {
        ++FRunning;
        qApp->installEventFilter(this);
    }
    ~TInputHold() override {
        qApp->removeEventFilter(this);
        --FRunning;
    }
    TInputHold(const TInputHold&) = delete;
    TInputHold& operator=(const TInputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    int& FRunning;
};
} // namespace

// Both requests wait for the server off the user-interface thread, which runs on meanwhile.
bool TOrderDeskLink::IsCancelOrder(const QString& tranId, const QString& domain) {
    const TInputHold hold(FRequestsRunning);
    return tav::IsCancelOrder(tranId, domain, *this);
}

TActionPostResult TOrderDeskLink::PostOrderAction(const nlohmann::ordered_json& request) {
    const TInputHold hold(FRequestsRunning);
    return tav::PostOrderAction(request);
}

bool TOrderDeskLink::MoveToOrderStatus(int status, const QString& tranId,
                                       const nlohmann::ordered_json& record) {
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
void TOrderDeskLink::OrderPrintClick(TFrOrderItem* card) {
    if (!card) {
        FLastPrintResult = tav::OrderPrintClick(*this, nullptr);
        return;
    }
    const TCardPrintView view(*card);
    FLastPrintResult = tav::OrderPrintClick(*this, &view);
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
