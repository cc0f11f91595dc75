#pragma once

// The main window's side of the order lists and the order window without a server or a screen
// around them: no order is cancelled, no action reaches anyone, nothing is recorded. For programs
// that only measure or exercise the lists and the window (benchmarks, fuzz targets).

#include "desk/orders/OrderDeskHost.h"

namespace tav::testing {

class TQuietOrderDeskHost : public orders::IOrderDeskHost {
public:
    bool IsCancelOrder(const QString&, const QString&) override { return false; }
    TActionPostResult PostOrderAction(const nlohmann::ordered_json&) override { return {}; }
    void ShowStatusPopup(const QString&, int) override {}
    void ShowDimLayer() override {}
    void HideDimLayer() override {}
    void ArrangeLayout() override {}
    void CloseAllNewOrder() override {}
    void OrderPrintClick(orders::TFrOrderItem*) override {}
    void OpenRiderChat(const QString&) override {}
};

} // namespace tav::testing
