#include "desk/orders/OrderActions.h"

#include "core/DiagnosticLog.h"
#include "platform/Clock.h"

namespace tav::orders {

namespace {
struct TFlowTexts {
    QString First;
    QString Success;
    QString Failure;
    bool Busy;
    bool ReloadOnStop;
};

TFlowTexts FlowTexts(TOrderAction action, const QString& tranId, int detail) {
    const QString code = ReasonCodeText(detail);
    switch (action) {
    case TOrderAction::Accept:
        return {QStringLiteral("ProcessAccecptOrder: %1(%2)").arg(tranId).arg(detail),
                QStringLiteral("ProcessAccecptOrder: TranId - %1, ETime - %2").arg(tranId).arg(detail),
                QStringLiteral("ProcessAccecptOrder Error: "), true, true};
    case TOrderAction::Deny:
        return {QStringLiteral("ProcessDenyOrder: %1(%2)").arg(tranId, code),
                QStringLiteral("ProcessDenyOrder: TranId - %1, Reason - %2").arg(tranId).arg(detail),
                QStringLiteral("ProcessDenyOrder Error: "), true, true};
    case TOrderAction::Cancel:
        return {QStringLiteral("ProcessCancelOrder: %1(%2)").arg(tranId, code),
                QStringLiteral("ProcessCancelOrder: TranId - %1, Reason - %2").arg(tranId).arg(detail),
                QStringLiteral("ProcessCancelOrder Error: "), false, false};
    case TOrderAction::Done:
        break;
    }
    return {QStringLiteral("ProcessDoneOrder: ") + tranId,
            QStringLiteral("ProcessDoneOrder: TranId - ") + tranId,
            QStringLiteral("ProcessDoneOrder Error: "), false, true};
}

// Restores the cursor on every way out of a flow that set it.
class TFlowCursor {
public:
    TFlowCursor(IOrderActionHost& host, bool busy) : FHost(host), FBusy(busy) {
        if (FBusy)
            FHost.SetBusyCursor(true);
    }
    ~TFlowCursor() {
        if (FBusy)
            FHost.SetBusyCursor(false);
    }
    TFlowCursor(const TFlowCursor&) = delete;
    TFlowCursor& operator=(const TFlowCursor&) = delete;

private:
    IOrderActionHost& FHost;
    bool FBusy;
};
} // namespace

bool RunOrderAction(IOrderActionHost& host, TOrderAction action, const TActionTarget& target, int detail,
                    const QString& userId) {
    const TFlowTexts texts = FlowTexts(action, target.TranId, detail);
    PrintLog(3, texts.First);
    TFlowCursor cursor(host, texts.Busy);

    if (host.IsCancelOrder(target.TranId, target.Domain)) {
        host.CloseWindow();
        if (texts.ReloadOnStop)
            host.RequestListReload();
        return false;
    }

    const nlohmann::ordered_json request =
        BuildActionRequest(action, target, detail, userId, platform::Now());
    const TActionPostResult result = host.PostOrderAction(request);
    if (!result.Sent) {
        host.ShowStatusPopup(kMsgNetworkCheck, kActionPopupTimeout);
        PrintLog(3, texts.Failure + result.ErrorText + QStringLiteral("(%1)").arg(result.ErrorCode));
        return false;
    }
    PrintLog(3, texts.Success);
    host.MoveToOrderStatus(ActionOrderStatus(action), target.TranId, request);
    host.RequestListReload();
    host.CloseWindow();
    return true;
}

} // namespace tav::orders
