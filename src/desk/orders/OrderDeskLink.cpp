#include "desk/orders/OrderDeskLink.h"

#include "store/DBHandler.h"

namespace tav::orders {

namespace {
template <typename F, typename... A>
void Call(const F& hook, A&&... args) {
    if (hook)
        hook(std::forward<A>(args)...);
}
} // namespace

bool TOrderDeskLink::IsCancelOrder(const QString& tranId, const QString& domain) {
    return tav::IsCancelOrder(tranId, domain, *this);
}

TActionPostResult TOrderDeskLink::PostOrderAction(const nlohmann::ordered_json& request) {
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
    Call(FHooks.PrintOrder, card);
}
void TOrderDeskLink::ShowOrderSearch(QWidget* listArea) {
    Call(FHooks.ShowOrderSearch, listArea);
}
void TOrderDeskLink::FreeOrderSearch() {
    Call(FHooks.FreeOrderSearch);
}
void TOrderDeskLink::OpenRiderChat(const QString& messageUrl) {
    Call(FHooks.OpenRiderChat, messageUrl);
}

} // namespace tav::orders
