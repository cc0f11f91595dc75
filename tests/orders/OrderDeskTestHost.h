#pragma once

// The main window's side of the order lists and the order window, recorded for tests. The
// cancellation check runs the desk's own decision on a canned server answer, so that a cancelled
// order is really moved in the store. The check and the action request each wait a little, as the
// server's would, without a nested loop: tests await the flows' ends.

#include "core/AsyncStep.h"
#include "desk/orders/OrderDeskHost.h"
#include "desk/orders/OrderItemFrame.h"
#include "net/CancelCheck.h"
#include "store/DBHandler.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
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
    // How long the check and the action request wait for their "server".
    std::chrono::milliseconds ServerDelay{20};
    // The login the flows hold; Renew() ends it.
    TSessionKeeper Login;

    QStringList Popups;
    std::vector<nlohmann::ordered_json> Posted;
    QStringList CancelChecks;
    QStringList Printed;
    int DimShown = 0;
    int DimHidden = 0;
    int TrayPopupsClosed = 0;

    TSessionGuard Guard(const QString& step) const override { return Login.Guard(step); }
    QCoro::Task<orders::TOrderTurn> TakeOrderTurn(const TSessionGuard&) override {
        if (!Turn.expired())
            co_return orders::TOrderTurn();
        auto turn = std::make_shared<const orders::TOrderTurnMark>();
        Turn = turn;
        co_return turn;
    }
    bool TurnHeld() const { return !Turn.expired(); }
    QCoro::Task<bool> IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) override {
        CancelChecks << tranId + QLatin1Char('/') + domain;
        if (WhileChecking)
            QTimer::singleShot(0, QCoreApplication::instance(), WhileChecking);
        co_await Pause(ServerDelay);
        if (!guard.Current())
            co_return true;
        co_return JudgeCancelCheckAnswer(tranId, CancelCheckAnswer, *this);
    }
    QCoro::Task<TActionPostResult> PostOrderAction(nlohmann::ordered_json request) override {
        Posted.push_back(request);
        co_await Pause(ServerDelay);
        TActionPostResult result;
        result.Sent = PostSucceeds;
        if (!PostSucceeds) {
            result.ErrorText = QStringLiteral("Couldn't connect to server");
            result.ErrorCode = 7;
        }
        co_return result;
    }
    void ShowStatusPopup(const QString& text, int) override { Popups << text; }
    bool MoveToOrderStatus(int status, const QString& tranId, const nlohmann::ordered_json& record) override {
        return DBHandler && DBHandler->MoveToOrderStatus(status, tranId, record);
    }
    void ShowDimLayer() override { ++DimShown; }
    void HideDimLayer() override { ++DimHidden; }
    void ArrangeLayout() override {}
    void CloseAllNewOrder() override { ++TrayPopupsClosed; }
    QCoro::Task<> OrderPrintClick(orders::TFrOrderItem* card) override {
        Printed << card->TranId();
        co_return;
    }
    void OpenRiderChat(const QString&) override {}

private:
    std::weak_ptr<const orders::TOrderTurnMark> Turn;
};

} // namespace tav::testing
