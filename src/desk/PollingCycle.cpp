// The polling cycle of the main window: its timers, server commands, disk and live checks, and the
// reaction to new orders.
#include "alerts/NewOrderAlarm.h"
#include "controls/QvPageControl.h"
#include "controls/VirtualButtonGroup.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/KeepResponsive.h"
#include "core/ProgramExit.h"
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

int TFrmTavdeskMain::PollStoringInto(TDBHandler* store) {
    FPollStore = store;
    struct TEnd {
        TFrmTavdeskMain& main;
        ~TEnd() {
            main.FPollStore = nullptr;
            main.FRetiredStore.reset();
        }
    } end{*this};
    return FRestHandler ? FRestHandler->CheckNewOrder() : 0;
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
    return result;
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
    const int session = FLogin.Number();
    // A close of the desk during any wait of the cycle ends the cycle at the next step.
    const auto stillLoggedIn = [this, session] {
        return FLogin.Number() == session && FDBHandler && !ProgramExitRequested();
    };

    CheckServerCommand();
    const bool diskRoom = stillLoggedIn() && CheckDiskSpace();
    if (diskRoom && FLinks.CheckEmergencyNotice)
        FLinks.CheckEmergencyNotice();
    // The notice check waits for its answer too: a logout meanwhile has closed the store.
    if (diskRoom && stillLoggedIn()) {
        if (!tmIminentCancelation.isActive())
            tmIminentCancelation.start();
        const int kept = StoreKeptOrders();
        const int f = kept | PollStoringInto(FDBHandler.get());
        if (stillLoggedIn() && f != 0) {
            int waiting = 0;
            UpdateCounters(&waiting);
            ArrangeLayout();
            if ((f & kNewOrderBit) && waiting > 0)
                ShowOrdersOnNewOrder();
            RebuildShownList(f);
            if ((f & kNewOrderBit) && waiting > 0)
                Q_EMIT NewOrdersArrived(waiting);
        }
        if (stillLoggedIn())
            RunLiveCheck();
    }
    FCycleRunning = false;
    Q_EMIT CycleFinished();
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
    FOrdersTab->ListButtons().SetActiveIndex(ListWaiting);
    if (FAlarm->Ring() && FLinks.ShowNewOrder)
        FLinks.ShowNewOrder(QStringLiteral("새로운 주문이 있습니다."), 0);
}

void TFrmTavdeskMain::RebuildShownList(int changeFlags) {
    const int index = ListIndex();
    const bool rebuild = index == ListWaiting ||
                         (index >= ListProcessing && index <= ListDone && (changeFlags & kListChangeBits));
    if (rebuild)
        FOrdersTab->daDurarChange();
}

void TFrmTavdeskMain::UpdateCounters(int* waiting) {
    int n = 0;
    FOrdersTab->UpdateCounters(n);
    if (waiting)
        *waiting = n;
}

bool TFrmTavdeskMain::NewBadgeShown() const {
    return FOrdersTab->ListButtons().IsNewBadgeVisible();
}

QString TFrmTavdeskMain::CountText(int listIndex) const {
    return FOrdersTab->ListButtons().CountText(listIndex);
}

void TFrmTavdeskMain::RunLiveCheck() {
    if (!FSingleRequest)
        return;
    // The worker holds its own reference: a login during the wait replaces the window's.
    const QString answer =
        RunKeepingResponsive([shared = FSingleRequest] { return RequestLiveCheck(*shared); });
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

void TFrmTavdeskMain::CheckServerCommand() {
    const int session = FLogin.Number();
    const QString answer = RunKeepingResponsive([] { return RequestServerCommand(); });
    if (session != FLogin.Number()) {
        PrintLog(7, QStringLiteral(
                        "CheckServerCommand: the login changed during the wait; the answer is dropped"));
        return;
    }
    const TServerCommand command = ReadServerCommand(answer);
    switch (command.Kind) {
    case TServerCommand::TKind::RefreshShopList:
        UpdateStoreList();
        break;
    case TServerCommand::TKind::UploadLogs:
        RequestLogUpload(command.Load);
        break;
    case TServerCommand::TKind::None:
        break;
    }
}

void TFrmTavdeskMain::UpdateStoreList() {
    const int session = FLogin.Number();
    const QString answer = RunKeepingResponsive([] { return RequestShopList(); });
    // Another owner may have logged in meanwhile: this answer lists the shops of the one who asked.
    if (session != FLogin.Number()) {
        PrintLog(7,
                 QStringLiteral("UpdateStoreList: the login changed during the wait; the answer is dropped"));
        return;
    }
    ApplyShopListAnswer(answer);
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
