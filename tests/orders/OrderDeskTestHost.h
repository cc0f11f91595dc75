#pragma once

// The main window's side of the order lists and the order window, recorded for tests. The
// cancellation check runs the desk's own decision on a canned server answer, so that a cancelled
// order is really moved in the store.

#include "desk/orders/OrderDeskHost.h"
#include "desk/orders/OrderItemFrame.h"
#include "net/CancelCheck.h"
#include "store/DBHandler.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace tav::testing {

class TOrderDeskTestHost : public orders::IOrderDeskHost, public ICancelCheckReporter {
public:
    // Server answer of the cancellation check; an order that still stands by default.
    QString CancelCheckAnswer = QStringLiteral(R"({"trancode":"1","cancode":""})");
    // Whether the action request reaches the server.
    bool PostSucceeds = true;

    // Runs while the cancellation check waits for the server.
    std::function<void()> WhileChecking;

    QStringList Popups;
    std::vector<nlohmann::ordered_json> Posted;
    QStringList CancelChecks;
    QStringList Printed;
    int DimShown = 0;
    int DimHidden = 0;
    int TrayPopupsClosed = 0;

    bool IsCancelOrder(const QString& tranId, const QString& domain) override {
        CancelChecks << tranId + QLatin1Char('/') + domain;
        if (WhileChecking)
            WhileChecking();
        return JudgeCancelCheckAnswer(tranId, CancelCheckAnswer, *this);
    }
    TActionPostResult PostOrderAction(const nlohmann::ordered_json& request) override {
        Posted.push_back(request);
        TActionPostResult result;
        result.Sent = PostSucceeds;
        if (!PostSucceeds) {
            result.ErrorText = QStringLiteral("Couldn't connect to server");
            result.ErrorCode = 7;
        }
        return result;
    }
    void ShowStatusPopup(const QString& text, int) override { Popups << text; }
    bool MoveToOrderStatus(int status, const QString& tranId, const nlohmann::ordered_json& record) override {
        return DBHandler && DBHandler->MoveToOrderStatus(status, tranId, record);
    }
    void ShowDimLayer() override { ++DimShown; }
    void HideDimLayer() override { ++DimHidden; }
    void ArrangeLayout() override {}
    void CloseAllNewOrder() override { ++TrayPopupsClosed; }
    void OrderPrintClick(orders::TFrOrderItem* card) override { Printed << card->TranId(); }
    void OpenRiderChat(const QString&) override {}
};

} // namespace tav::testing
