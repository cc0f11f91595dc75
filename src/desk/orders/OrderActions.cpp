#include "desk/orders/OrderActions.h"

#include "core/DiagnosticLog.h"
#include "core/ProgramExit.h"
#include "platform/Clock.h"

#include <optional>

namespace tav::orders {

namespace {
struct TFlowTexts {
    QString First;
    QString Success;
    QString Failure;
    bool ReloadOnStop;
};

TFlowTexts FlowTexts(TOrderAction action, const QString& tranId, int detail) {
    const QString step = ActionStepName(action);
    const QString code = ReasonCodeText(detail);
    TFlowTexts texts{{}, {}, step + QStringLiteral(" Error: "), action != TOrderAction::Cancel};
    switch (action) {
    case TOrderAction::Accept:
        texts.First = QStringLiteral("%1: %2(%3)").arg(step, tranId).arg(detail);
        texts.Success = QStringLiteral("%1: TranId - %2, ETime - %3").arg(step, tranId).arg(detail);
        break;
    case TOrderAction::Deny:
    case TOrderAction::Cancel:
        texts.First = QStringLiteral("%1: %2(%3)").arg(step, tranId, code);
        texts.Success = QStringLiteral("%1: TranId - %2, Reason - %3").arg(step, tranId).arg(detail);
        break;
    case TOrderAction::Done:
        texts.First = step + QStringLiteral(": ") + tranId;
        texts.Success = step + QStringLiteral(": TranId - ") + tranId;
        break;
    }
    return texts;
}
} // namespace

QString ActionStepName(TOrderAction action) {
    switch (action) {
    case TOrderAction::Accept:
        return QStringLiteral("ProcessAccecptOrder");
    case TOrderAction::Deny:
        return QStringLiteral("ProcessDenyOrder");
    case TOrderAction::Cancel:
        return QStringLiteral("ProcessCancelOrder");
    case TOrderAction::Done:
        break;
    }
    return QStringLiteral("ProcessDoneOrder");
}

QString ActionHoldName(TOrderAction action, const QString& tranId) {
    return ActionStepName(action) + QStringLiteral(": TranId - ") + tranId;
}

QCoro::Task<bool> RunOrderAction(IOrderActionHost& host, TOrderAction action, TActionTarget target,
                                 int detail, QString userId) {
    const TFlowTexts texts = FlowTexts(action, target.TranId, detail);
    PrintLog(3, texts.First);
    const TSessionGuard guard = host.Guard(ActionStepName(action));

    // One order flow at a time, never beside a poll: a poll running now ends first.
    const TOrderTurn turn = co_await host.TakeOrderTurn(guard);
    if (!guard.Current())
        co_return false;
    if (!turn) {
        PrintLog(3, ActionStepName(action) +
                        QStringLiteral(": another order step or a poll still runs; nothing was sent"));
        co_return false;
    }

    // Each awaited task is made in a statement of its own: GCC 12 destroys temporaries of a
    // co_await's full expression twice.
    QCoro::Task<bool> check = host.IsCancelOrder(target.TranId, target.Domain, guard);
    const bool stop = co_await std::move(check);
    if (!guard.Current())
        co_return false;
    if (stop) {
        host.CloseWindow();
        if (texts.ReloadOnStop)
            host.RequestListReload();
        co_return false;
    }

    const nlohmann::ordered_json request =
        BuildActionRequest(action, target, detail, userId, platform::Now());
    // From here the server may take the action: the desk's end waits briefly for its answer.
    std::optional<TExitHold> answerHold(std::in_place, ActionHoldName(action, target.TranId));
    QCoro::Task<TActionPostResult> post = host.PostOrderAction(request);
    const TActionPostResult result = co_await std::move(post);
    if (!guard.SessionAlive()) {
        // Another login (or none) owns the store now: the order is left as it was here.
        (void)guard.Current(); // logs the end of the step
        co_return false;
    }
    if (!result.Sent) {
        if (guard.Current())
            host.ShowStatusPopup(kMsgNetworkCheck, kActionPopupTimeout);
        PrintLog(3, texts.Failure + result.ErrorText + QStringLiteral("(%1)").arg(result.ErrorCode));
        co_return false;
    }
    // The server took it: kept as taken even while the desk ends.
    PrintLog(3, texts.Success);
    host.MoveToOrderStatus(ActionOrderStatus(action), target.TranId, request);
    answerHold.reset();
    if (!guard.Current())
        co_return true;
    host.RequestListReload();
    host.CloseWindow();
    co_return true;
}

} // namespace tav::orders
