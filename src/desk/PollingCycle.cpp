// The polling cycle of the main window: its timers, server commands, disk and live checks, and the
// reaction to new orders.
#include "alerts/NewOrderAlarm.h"
#include "controls/QvPageControl.h"
#include "controls/VirtualButtonGroup.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/SystemHelpers.h"
#include "desk/MainWindow.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrdersTab.h"
#include "net/RestHandler.h"
#include "net/ServerApi.h"
#include "net/SingleRequest.h"
#include "platform/Paths.h"
#include "store/DBHandler.h"

#include <QLabel>
#include <QProcess>
#include <QScopeGuard>

namespace tav::desk {

namespace {
constexpr int kNewOrderBit = 1;
constexpr int kListChangeBits = 2 | 4 | 8 | 16;
constexpr int kKeptFailuresShown = 3;
} // namespace

int TFrmTavdeskMain::InsertNewOrder(const QString& json) {
    TDBHandler* store = FPollStore ? FPollStore : FDBHandler.get();
    return store ? store->InsertNewOrder(json) : 0;
}

QFuture<int> TFrmTavdeskMain::PollStoringInto(TDBHandler* store) {
    if (!FRestHandler)
        return QtFuture::makeReadyFuture(0);
    QFuture<int> poll = FRestHandler->CheckNewOrder();
    // Its documents go to this store until PollEnded, whatever login comes meanwhile.
    if (FRestHandler->IsPolling())
        FPollStore = store;
    return poll;
}

bool TFrmTavdeskMain::PollRunning() const {
    return FRestHandler && FRestHandler->IsPolling();
}

void TFrmTavdeskMain::PollEnded() {
    FPollStore = nullptr;
    FRetiredStore.reset();
}

void TFrmTavdeskMain::RetireStore() {
    if (!FDBHandler || FDBHandler.get() != FPollStore) {
        FDBHandler.reset();
        return;
    }
    // The running poll still hands this owner's documents over: the store closes when it ends.
    if (DBHandler == FDBHandler.get())
        DBHandler = nullptr;
    FRetiredStore = std::move(FDBHandler);
}

// Documents the store could not write earlier are stored before the poll brings newer ones; the
// owner is told when the store keeps failing.
int TFrmTavdeskMain::StoreKeptOrders() {
    const int result = FDBHandler->StoreKept();
    if (FDBHandler->KeptFailures() >= kKeptFailuresShown)
        ShowStatus(QStringLiteral("주문을 저장하지 못했습니다.\r받은 주문은 보관 중이며 다시 저장합니다."),
                   AppInfo ? AppInfo->OrderCheckTerm() : 30);
    TellKeptLimit(FDBHandler.get());
    return result;
}

// Once, when the documents kept unstored pass their limits: they are all kept all the same.
void TFrmTavdeskMain::TellKeptLimit(TDBHandler* store) {
    if (store && store->TakeKeptLimitNotice())
        ShowStatus(QStringLiteral("저장하지 못한 주문이 너무 많이 쌓였습니다.\r받은 주문은 버리지 않고 모두 "
                                  "보관합니다.\r고객센터로 연락해주세요."),
                   AppInfo ? AppInfo->OrderCheckTerm() : 30);
}

void TFrmTavdeskMain::tmCheckNewOrderTimer() {
    if (FLinks.NoticeShowing && FLinks.NoticeShowing())
        return;
    // An order action or check on its way to the server finishes first.
    if (FOrderLink->RequestRunning())
        return;
    // A cycle that still waits for the server lets the ticks pass without starting a second one.
    if (FCycleRunning)
        return;
    if (FPollCountdown > 0) {
        --FPollCountdown;
        return;
    }
    FPollCountdown = AppInfo ? AppInfo->OrderCheckTerm() : 30;
    FCycleRunning = true;
    ++FCyclesRun;
    // Runs to its first wait and goes on from the event loop; it marks its own end.
    RunPollCycle();
}

void TFrmTavdeskMain::EndCycle() {
    FCycleRunning = false;
    Q_EMIT CycleFinished();
}

// One cycle: server command, disk, emergency notice, kept orders, the polls of all shops at once,
// the reaction to what they brought, and the live check. After each wait it goes on only in the
// login it started in (a logout, another login or the desk's end meanwhile ends it there).
QCoro::Task<> TFrmTavdeskMain::RunPollCycle() {
    // The cycle's end is marked also when it ends early; not on a window that went meanwhile.
    const QPointer<TFrmTavdeskMain> window(this);
    const auto end = qScopeGuard([window] {
        if (window)
            window->EndCycle();
    });
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("tmCheckNewOrderTimer"));
    try {
        co_await CheckServerCommand(guard);
        if (!guard.Current() || !FDBHandler || !CheckDiskSpace())
            co_return;
        if (FLinks.CheckEmergencyNotice) {
            co_await FLinks.CheckEmergencyNotice();
            if (!guard.Current())
                co_return;
        }
        if (!tmIminentCancelation.isActive())
            tmIminentCancelation.start();
        const int kept = StoreKeptOrders();
        const int polled = co_await PollStoringInto(FDBHandler.get());
        // What the poll brought is stored already, in the store of the owner whose poll it was, also
        // when the login ended meanwhile.
        if (!guard.Current())
            co_return;
        if (FRestHandler && FRestHandler->UnansweredIds() > 0)
            FCycleReached = false;
        Q_EMIT ServerCycleEnded(FCycleReached);
        TellKeptLimit(FDBHandler.get());
        const int f = kept | polled;
        if (f != 0) {
            int waiting = 0;
            UpdateCounters(&waiting);
            ArrangeLayout();
            if ((f & kNewOrderBit) && waiting > 0)
                ShowOrdersOnNewOrder();
            RebuildShownList(f);
            if ((f & kNewOrderBit) && waiting > 0)
                Q_EMIT NewOrdersArrived(waiting);
        }
        co_await RunLiveCheck(guard);
    } catch (const std::exception& e) {
        // Only the log here: the window may have gone during the wait that threw.
        PrintLog(13, QStringLiteral("tmCheckNewOrderTimer Failed. ") + QString::fromUtf8(e.what()));
    }
}

bool TFrmTavdeskMain::CheckDiskSpace() {
    const qint64 bytes = FFreeDisk(FDBHandler->FileName());
    const qint64 mb = bytes < 0 ? 0 : bytes / 1024 / 1024;
    const int term = AppInfo ? AppInfo->OrderCheckTerm() : 30;
    if (mb < 100) {
        PrintLog(
            23,
            QStringLiteral(
                "Disk Warning Under 100MB - 데이터 디스크의 빈공간이 없습니다. 주문을 받을 수 없습니다."));
        ShowStatus(QStringLiteral("데이터 디스크의 빈공간이 없습니다.\r주문을 받을 수 없습니다."), term);
        return false;
    }
    if (mb < 200) {
        PrintLog(7, QStringLiteral(
                        "Disk Warning Under 200MB - 데이터 디스크가 거의 찼습니다. 데이터 디스크에서 파일을 "
                        "지워 사용 가능한 공간을 늘리십시오."));
        ShowStatus(QStringLiteral("데이터 디스크가 거의 찼습니다.\r데이터 디스크에서 파일을 지워\r사용 "
                                  "가능한 공간을 늘리십시오."),
                   5);
    }
    return true;
}

void TFrmTavdeskMain::ShowOrdersOnNewOrder() {
    if (FTabGroup->ActiveIndex() != OrdersTab || pcContent->ActivePageIndex() != OrdersTab) {
        FTabGroup->SetActiveIndex(OrdersTab);
        pcContent->SetActivePageIndex(OrdersTab);
    }
    OrdersFrame()->ListButtons().SetActiveIndex(ListWaiting);
    if (FAlarm->Ring() && FLinks.ShowNewOrder)
        FLinks.ShowNewOrder(QStringLiteral("새로운 주문이 있습니다."), 0);
}

bool TFrmTavdeskMain::RingAgain(const QString& message) {
    if (!FAlarm->Ring())
        return false;
    if (FLinks.ShowNewOrder)
        FLinks.ShowNewOrder(message, 0);
    BringToFront();
    return true;
}

qint64 TFrmTavdeskMain::FreeDiskBytes() const {
    return FDBHandler ? FFreeDisk(FDBHandler->FileName()) : -1;
}

void TFrmTavdeskMain::RebuildShownList(int changeFlags) {
    const int index = ListIndex();
    const bool rebuild = index == ListWaiting ||
                         (index >= ListProcessing && index <= ListDone && (changeFlags & kListChangeBits));
    if (rebuild)
        OrdersFrame()->daDurarChange();
}

void TFrmTavdeskMain::UpdateCounters(int* waiting) {
    int n = 0;
    OrdersFrame()->UpdateCounters(n);
    if (waiting)
        *waiting = n;
}

bool TFrmTavdeskMain::NewBadgeShown() {
    return OrdersFrame()->ListButtons().IsNewBadgeVisible();
}

QString TFrmTavdeskMain::CountText(int listIndex) {
    return OrdersFrame()->ListButtons().CountText(listIndex);
}

QCoro::Task<> TFrmTavdeskMain::RunLiveCheck(const TSessionGuard& guard) {
    if (!FSingleRequest)
        co_return;
    // The worker holds its own reference: a login during the wait replaces the window's.
    QFuture<QString> check = RunOnWorker([shared = FSingleRequest] { return RequestLiveCheck(*shared); });
    const QString answer = co_await check;
    if (!guard.Current())
        co_return;
    const TLiveCheckVerdict verdict = JudgeLiveCheckAnswer(answer, AppInfo ? AppInfo->OrderCheckTerm() : 30);
    if (verdict.InvalidJson)
        PrintLog(1, QStringLiteral("tmCheckNewOrderTimer Failed. Invalid Json String - ") + LogQuote(answer));
    else if (!verdict.Text.isEmpty())
        ShowStatus(verdict.Text, verdict.Seconds);
}

void TFrmTavdeskMain::tmAutoCommitTimer() {
    if (FOrderLink->RequestRunning())
        return;
    if (FAutoCommitCountdown <= 0) {
        FAutoCommitCountdown = 60;
        if (FDBHandler && FDBHandler->LastProcessingCount() != 0 && FDBHandler->GetToBeDoneItemCount() != 0) {
            FDBHandler->AutoCommit();
            UpdateCounters();
            if (ListIndex() == ListProcessing || ListIndex() == ListDelivery)
                RebuildShownList(kListChangeBits);
        }
    }
    --FAutoCommitCountdown;
}

void TFrmTavdeskMain::tmCheckNewMessageTimer() {
    if (FLinks.NoticeShowing && FLinks.NoticeShowing())
        return;
    if (FLinks.CheckNewMessage)
        FLinks.CheckNewMessage();
}

void TFrmTavdeskMain::tmIminentCancelationTimer() {
    if (FLinks.NoticeShowing && FLinks.NoticeShowing())
        return;
    if (FDBHandler && FDBHandler->GetImminentCancelationCount() > 0 && FLinks.ShowImminentCancelation)
        FLinks.ShowImminentCancelation(QStringLiteral("접수하지 않은 주문이 있습니다."));
}

QCoro::Task<> TFrmTavdeskMain::CheckServerCommand(const TSessionGuard& guard) {
    QFuture<std::pair<QString, bool>> request = RunOnWorker([] {
        bool answered = false;
        QString answer = RequestServerCommand(&answered);
        return std::make_pair(answer, answered);
    });
    const auto [answer, answered] = co_await request;
    if (!guard.Current())
        co_return;
    FCycleReached = answered;
    const TServerCommand command = ReadServerCommand(answer);
    switch (command.Kind) {
    case TServerCommand::TKind::RefreshShopList:
        co_await UpdateStoreList(guard);
        break;
    case TServerCommand::TKind::UploadLogs:
        RequestLogUpload(command.Load);
        break;
    case TServerCommand::TKind::None:
        break;
    }
}

QCoro::Task<> TFrmTavdeskMain::UpdateStoreList(const TSessionGuard& guard) {
    QFuture<QString> request = RunOnWorker([] { return RequestShopList(); });
    const QString answer = co_await request;
    // Another owner may have logged in meanwhile: this answer lists the shops of the one who asked.
    if (!guard.Current())
        co_return;
    QCoro::Task<> applied = ApplyShopListAnswer(answer);
    co_await std::move(applied);
}

void TFrmTavdeskMain::RequestLogUpload(const nlohmann::ordered_json& load) {
    PrintLog(7,
             QStringLiteral("Request Upload System Log - ") + LogQuote(QString::fromStdString(load.dump())));
    PrintLog(7, QStringLiteral("AppInfo: "));
    PrintLog(7, QStringLiteral("\tUserId: ") + AppInfo->UserId());
    PrintLog(7, QStringLiteral("\tUseSoundAlert: %1").arg(AppInfo->UseSoundAlert()));
    PrintLog(7, QStringLiteral("\tVolume: %1").arg(AppInfo->Volume()));
    PrintLog(7, QStringLiteral("\tServerTimeGap: %1").arg(AppInfo->ServerTimeGap()));
    PrintLog(7, QStringLiteral("\tUsePrinter: ") +
                    (AppInfo->UsePrinter() ? QStringLiteral("True") : QStringLiteral("False")));
    TPrintSetting setting;
    if (AppInfo->UsePrinter() && AppInfo->GetPrintSetting(setting)) {
        PrintLog(7, QStringLiteral("\t%1(%2) : %3, %4, %5, %6, %7")
                        .arg(setting.Port)
                        .arg(setting.PrintType)
                        .arg(setting.BaudRate)
                        .arg(setting.ByteSize)
                        .arg(setting.ParityBit)
                        .arg(setting.StopBit)
                        .arg(setting.LineFeed));
    }
    // An argument list, never a command line: the values come from the server.
    const QStringList arguments{AppInfo->BaseLogAnalysisURL(), JsonPairText(load, "From"),
                                JsonPairText(load, "To"), AppInfo->UserInfo().UserNumber(),
                                JsonPairText(load, "requestid")};
    const QString program = platform::SiblingProgramPath(QStringLiteral("Tavlogs"));
    if (!QProcess::startDetached(program, arguments))
        PrintLog(7, QStringLiteral("RequestLogUpload: cannot start ") + program);
}

} // namespace tav::desk
