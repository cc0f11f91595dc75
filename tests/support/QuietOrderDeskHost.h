#pragma once

// The main window's side of the order lists and the order window without a server or a screen
// around them: no order is cancelled, no action reaches anyone, nothing is recorded. For programs
// that only measure or exercise the lists and the window (benchmarks, fuzz targets).

#include "desk/orders/OrderDeskHost.h"

#include <memory>

namespace tav::testing {

class TQuietOrderDeskHost : public orders::IOrderDeskHost {
public:
    TSessionGuard Guard(const QString& step) const override { return FLogin.Guard(step); }
    QCoro::Task<orders::TOrderTurn> TakeOrderTurn(const TSessionGuard&) override {
        co_return std::make_shared<const orders::TOrderTurnMark>();
    }
    QCoro::Task<bool> IsCancelOrder(QString, QString, const TSessionGuard&) override { co_return false; }
    QCoro::Task<TActionPostResult> PostOrderAction(nlohmann::ordered_json) override { co_return {}; }
    void ShowStatusPopup(const QString&, int) override {}
    void ShowDimLayer() override {}
    void HideDimLayer() override {}
    void ArrangeLayout() override {}
    void CloseAllNewOrder() override {}
    QCoro::Task<> OrderPrintClick(orders::TFrOrderItem*) override { co_return; }
    void OpenRiderChat(const QString&) override {}

private:
    TSessionKeeper FLogin;
};

} // namespace tav::testing
