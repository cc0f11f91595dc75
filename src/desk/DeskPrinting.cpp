/*
 * Wires the print service into the desk's main window, tray and printer setup. On each successful
 * login the print journal is opened in the database file's folder. Copies left by an earlier run
 * are then resumed, and any question goes to the owner through one confirm dialog over a dimmed
 * window. Print failures become tray notes, ended order prints refresh the orders tab's mark, and
 * the printer monitor's state text goes to the main window. The setup host is pointed at the
 * service's printer thread, which forgets a port before asking it and after a save.
 */
#include "desk/DeskPrinting.h"

#include "alerts/TrayPopupList.h"
#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "desk/ConfirmMessage.h"
#include "desk/MainWindow.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrdersTab.h"
#include "print/PrintService.h"
#include "print/PrinterSetup.h"
#include "print/StandardPosHandler.h"
#include "store/DBHandler.h"

#include <QFileInfo>
#include <QPointer>

namespace tav::desk {

namespace {

// Resolves true only for an OK answer. The QPointer lets the main window close while the question
// is open without leaving a dangling pointer.
QCoro::Task<bool> AskOwner(QPointer<TFrmTavdeskMain> main, int count) {
    // With no window or no confirm form, the owner cannot be asked, so the answer counts as a
    // refusal.
    if (!main || !FrmBConfirmMessage)
        co_return false;
    main->ShowDimLayer();
    QCoro::Task<int> question =
        FrmBConfirmMessage->AwaitConfirm(QString::fromUtf16(kAskLeftoverPrints).arg(count));
    // The main window may be destroyed during this wait, so it is checked again before the dim
    // layer is removed.
    const int answer = co_await std::move(question);
    if (main)
        main->HideDimLayer();
    co_return answer == TFrmBConfirmMessage::mrOk;
}

} // namespace

// Started without being awaited at login. Every exception is logged at level 1 and swallowed, so
// nothing escapes the coroutine. A service destroyed before the start means nothing is resumed.
QCoro::Task<> ResumeLeftoverPrints(QPointer<TFrmTavdeskMain> main, QPointer<TPrintService> service) {
    try {
        if (!service)
            co_return;
        QCoro::Task<int> resume =
            service->Queue().ResumeUnfinished([main](int count) { return AskOwner(main, count); });
        const int queued = co_await std::move(resume);
        PrintLog(3, QStringLiteral("ResumeLeftovers: %1 copies queued again").arg(queued));
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("ResumeLeftovers: ") + QString::fromLocal8Bit(e.what()));
    }
}

void LinkPrintService(TFrmTavdeskMain& main, TPrintService& service, alerts::TTrayPopupList& tray) {
    main.OrderLink().SetPrintService(&service);
    // Receipts for a spooler printer are drawn as today and handed to the spooler as PDF documents.
    service.SetSpoolerCompose(&SpoolerDocuments);
    // Raw pointers are captured below; each connection uses a context object, so a lambda stops
    // running once that object is destroyed.
    TFrmTavdeskMain* desk = &main;
    TPrintService* printing = &service;
    // For example, a database at C:/shop/data/tav.db opens its journal in C:/shop/data. No
    // database handler means no journal and no resume.
    QObject::connect(desk, &TFrmTavdeskMain::LoginSucceeded, printing, [desk, printing] {
        if (!DBHandler)
            return;
        // The owner's journal; another owner's login opens that owner's instead.
        printing->OpenJournal(QFileInfo(DBHandler->FileName()).absolutePath());
        // Not awaited: the resume runs on its own while the login continues.
        ResumeLeftoverPrints(desk, printing);
    });
    QObject::connect(printing, &TPrintService::PrintFailure, &tray,
                     [&tray](const QString& tranId, const QString& reason) {
                         tray.ShowStateChange(mtActionFailed, tranId, reason);
                     });
    QObject::connect(printing, &TPrintService::OrderPrintEnded, desk, [desk](const QString& tranId) {
        // Only a tab that was already built gets its mark refreshed; an unbuilt tab has nothing to
        // refresh.
        if (orders::TFrOrdersTab* tab = desk->OrdersFrameIfBuilt())
            tab->RefreshPrintMark(tranId);
    });
    QObject::connect(&printing->Monitor(), &TPrinterMonitor::PrinterStateChanged, desk,
                     [desk](EPrinterState, const QString& text) { desk->SetPrinterStateText(text); });
    // The predicate is read at each idle ask, so switching printer use off stops the asks without
    // reconnecting.
    printing->Monitor().StartIdleAsks([] { return AppInfo && AppInfo->UsePrinter(); });
}

// Returns a fixed message when the settings cannot be read or no port is stored; otherwise it
// returns the test page's own result.
QCoro::Task<QString> TestPrintStored(TPrinterThread& thread) {
    TPrintSetting setting;
    if (!AppInfo || !AppInfo->GetPrintSetting(setting) || setting.Port.isEmpty())
        co_return TfrmPrinterTest::kMsgCannotTestPrint;
    QCoro::Task<QString> print = PrintTestPage(setting, thread);
    co_return co_await std::move(print);
}

void LinkPrinterSetup(TPrinterSetupHost& host, TPrintService& service) {
    // The host keeps a raw pointer into the service, so the service must outlive the host's use of
    // it.
    TPrinterThread* thread = &service.Thread();
    host.Printer = thread;
    host.AskPortState = [thread](const TPortTarget& target) {
        // The cached knowledge of the port is dropped first, so the state answer comes from the
        // printer itself.
        thread->ForgetPrinter(target.Port);
        return thread->AskState(target);
    };
    host.Saved = [thread](const TPrintSetting& saved) { thread->ForgetPrinter(saved.Port); };
}

} // namespace tav::desk
