#include "desk/DeskWindows.h"

#include "alerts/AlarmConfig.h"
#include "alerts/EmergencyNotice.h"
#include "alerts/MediaInfo.h"
#include "alerts/TrayPopupList.h"
#include "alerts/Tutorial.h"
#include "chat/BranchChat.h"
#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/Launch.h"
#include "core/SystemHelpers.h"
#include "delivery/RiderMain.h"
#include "desk/BlackLayer.h"
#include "desk/ConfirmMessage.h"
#include "desk/ShellWindow.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrdersTab.h"
#include "print/CurrentPrinter.h"
#include "print/PrinterSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <memory>

namespace tav::desk {

using namespace tav::alerts;

// What a tray note asks of the desk when it is clicked.
class DeskWindows::TrayHost : public TTrayPopupHost {
public:
    explicit TrayHost(TFrmTavdeskMain& main) : m_main(main) {}
    void BringDeskToFront() override { m_main.BringToFront(); }
    bool IsOrderPageShown() const override { return m_main.CurrentPage() == TFrmTavdeskMain::MainPage; }
    void ShowNewOrderList() override {
        m_main.SelectTab(TFrmTavdeskMain::OrdersTab);
        m_main.SelectList(TFrmTavdeskMain::ListWaiting);
    }
    void OpenOrderWindow(const QString& orderNo) override {
        orders::TFrmOrderDetail* window = m_main.OrderWindow();
        if (!window->isVisible()) {
            m_main.OrdersFrame()->ShowOrderDetail(orderNo);
            return;
        }
        // The closed window's message is posted: the order opens after it, so that its dim layer stays.
        window->CloseDetail();
        const QPointer<orders::TFrOrdersTab> tab(m_main.OrdersFrame());
        QMetaObject::invokeMethod(
            &m_main,
            [tab, orderNo] {
                if (tab)
                    tab->ShowOrderDetail(orderNo);
            },
            Qt::QueuedConnection);
    }
    void OpenChatChannel(const QString& channel) override {
        if (m_chat)
            m_chat->OpenChatChannel(channel);
    }
    void SetChat(chat::TBranchChat* chat) { m_chat = chat; }

private:
    TFrmTavdeskMain& m_main;
    chat::TBranchChat* m_chat = nullptr;
};

DeskWindows::DeskWindows() : m_main(std::make_unique<TFrmTavdeskMain>()) {
    // The desk ends the program itself when its main window has closed (FormClose), once no wait
    // runs; Qt's own quit on the last window would land inside a nested wait and be lost there.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TFrmTavdeskMain* main = m_main.get();
    m_windows.emplace_back(main);
    // The other windows in the order they are created; the ones of later subsystems are shells here.
    const auto shell = [main](const char* className, const char* caption) {
        return new ShellWindow(QString::fromUtf8(className), QString::fromUtf8(caption), main);
    };
    m_windows.emplace_back(new TfrmBlackLayer(main));
    m_windows.emplace_back(new TFrmBConfirmMessage(main));
    auto* printerSetup = new TfrmPrinterTest(main);
    m_windows.emplace_back(printerSetup);
    m_windows.emplace_back(new TFrmStatusPopup(main));
    auto* mediaInfo = new TFrmMediaInfo(main);
    m_windows.emplace_back(mediaInfo);
    auto* alarmConfig = new TFrmAlarmConfig(main);
    alarmConfig->setObjectName(QStringLiteral("TFrmAlarmConfig"));
    m_windows.emplace_back(alarmConfig);
    m_windows.emplace_back(shell("TForm1", ""));
    m_windows.emplace_back(main->OrderWindow()); // the main window made it for its orders tab
    auto* tutorial = new TFrmTutorial(main);
    m_windows.emplace_back(tutorial);
    auto* notice = new TfrmEmergencyPopup(main);
    notice->setObjectName(QStringLiteral("TfrmEmergencyPopup"));
    m_windows.emplace_back(notice);
    m_windows.emplace_back(shell("TDM", ""));
    LinkAlerts(alarmConfig, notice);
    TDeskLinks& links = main->Links();
    links.ShowMediaInfo = [mediaInfo](QWidget* owner) { mediaInfo->ShowMediaInfo(owner); };
    links.ShowTutorial = [tutorial](QWidget* owner) { return tutorial->ShowTutorial(owner); };
    LinkPrinting(printerSetup);
    LinkFloatingButton();
    LinkChat();
}

void DeskWindows::LinkChat() {
    TFrmTavdeskMain* main = m_main.get();
    TTrayPopupList* tray = m_trayPopups.get();
    m_chat = std::make_unique<chat::TBranchChat>(
        main, [tray](const QString& channel, const QString& lastMessage, int unread) {
            tray->ShowNewMessage(channel, lastMessage, unread);
        });
    chat::TBranchChat* branchChat = m_chat.get();
    m_trayHost->SetChat(branchChat);
    TDeskLinks& links = main->Links();
    links.ChatLogin = [branchChat](const QString& ownerNo, const QString& ownerName) {
        return branchChat->Login(ownerNo, ownerName);
    };
    links.ChatLogout = [branchChat] { branchChat->Logout(); };
    links.CheckNewMessage = [branchChat] { branchChat->CheckNewMessage(); };
    links.OpenChatChannel = [branchChat](const QString& channel) { branchChat->OpenChatChannel(channel); };
    // The delivery-agency tab's "메세지" opens the branch channel, when the chat and the channel exist.
    links.ExecBranchChat = [branchChat](QWidget* owner) { return branchChat->ExecBranchChat(owner); };
}

void DeskWindows::LinkPrinting(TfrmPrinterTest* setup) {
    // The settings object creates the current printer from the stored set-up when it is built.
    InstallPrinterLoader();
    TFrmTavdeskMain* main = m_main.get();
    TPrinterSetupHost host;
    host.ShowStatus = [](QWidget* over, const QString& text, int timeOut) {
        if (FrmStatusPopup)
            FrmStatusPopup->ShowStatus(over, text, timeOut);
    };
    setup->SetHost(std::move(host));

    TDeskLinks& links = main->Links();
    links.ShowPrinterSetup = [setup](QWidget* owner) { return setup->ShowSetup(owner); };
    links.CurrentPrinterPort = [] {
        TPrinterHandler* printer = CurrentPrinter();
        return printer ? printer->PortName() : QString();
    };
    links.SetUsePrinterAsking = [main, setup](bool on) {
        const auto ask = [main](const QString& text, const QString& title) {
            if (!FrmBConfirmMessage)
                return false;
            main->ShowDimLayer();
            const bool ok = FrmBConfirmMessage->ShowConfirm(text, title) == TFrmBConfirmMessage::mrOk;
            main->HideDimLayer();
            return ok;
        };
        const auto showSetup = [main, setup] {
            main->ShowDimLayer();
            const bool ok = setup->ShowSetup(main);
            main->HideDimLayer();
            return ok;
        };
        SetUsePrinterAsking(on, ask, showSetup);
    };
}

void DeskWindows::LinkFloatingButton() {
    TFrmTavdeskMain* main = m_main.get();
    m_floatingLink = std::make_unique<platform::FloatingLinkServer>();
    platform::FloatingLinkServer* link = m_floatingLink.get();
    QObject::connect(link, &platform::FloatingLinkServer::Problem, link,
                     [](const QString& text) { PrintLog(9, QStringLiteral("FloatingLink: ") + text); });
    // Listens under the two numbers the desk starts the button with.
    link->Listen(QCoreApplication::applicationPid(), static_cast<qint64>(main->winId()));
    QObject::connect(link, &platform::FloatingLinkServer::ButtonShown, main, [main](qint64 id) {
        main->OnFloatingWinActivated(id);
        // A button that reports itself after the switch went off was started before: it goes.
        if (AppInfo && !AppInfo->UseFloatingMenu())
            main->CloseFloatingMenu();
    });
    QObject::connect(link, &platform::FloatingLinkServer::SetActiveRequested, main,
                     &TFrmTavdeskMain::OnSetActiveWindow);
    // A button that ends without the desk asking (killed, crashed): started again while the switch is
    // on; one that ends again within a minute turns the switch off, so that it never says "켜짐"
    // with no button on the screen.
    QObject::connect(
        link, &platform::FloatingLinkServer::ButtonGone, main,
        [main, restarted = std::make_shared<QElapsedTimer>()](qint64 id) {
            if (main->FloatingWindowHandle() != id)
                return; // the desk closed it
            main->OnFloatingWinActivated(-1);
            if (!AppInfo || !AppInfo->UseFloatingMenu())
                return;
            if (!restarted->isValid() || restarted->elapsed() > 60000) {
                restarted->start();
                PrintLog(9, QStringLiteral("FloatingLink: the floating button ended; started again"));
                StartFloatingMenu(QCoreApplication::applicationPid(), static_cast<qint64>(main->winId()));
                return;
            }
            PrintLog(9, QStringLiteral("FloatingLink: the floating button ended again; switched off"));
            SetFloatingMenuFlag(false);
            main->LoadConfig();
        });
    main->Links().CloseFloatingWindow = [link](qint64 handle) { link->Close(handle); };
    // The button hides while one of the desk's windows is the active one.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, link,
                     [link](QWindow* focus) { link->SetDeskActive(focus != nullptr); });
    link->SetDeskActive(QGuiApplication::focusWindow() != nullptr);
}

void DeskWindows::LinkAlerts(TFrmAlarmConfig* alarmConfig, TfrmEmergencyPopup* notice) {
    TFrmTavdeskMain* main = m_main.get();
    m_trayHost = std::make_unique<TrayHost>(*main);
    m_trayPopups = std::make_unique<TTrayPopupList>(m_trayHost.get());
    TTrayPopupList* tray = m_trayPopups.get();
    main->SetOrderNotifier(tray);

    TNoticeHost host;
    host.Window = main;
    host.ShowDimLayer = [main] { main->ShowDimLayer(); };
    host.HideDimLayer = [main] { main->HideDimLayer(); };
    host.CloseAllTray = [tray] { tray->CloseAllTray(); };
    host.CloseDeskWithoutQuestion = [main] {
        main->SetSkipCloseQuestion(true);
        main->close();
    };
    m_noticeCheck = std::make_unique<TEmergencyNoticeCheck>(*notice, std::move(host),
                                                            FetchNoticeDocumentKeepingResponsive);
    TEmergencyNoticeCheck* check = m_noticeCheck.get();

    TDeskLinks& links = main->Links();
    links.ShowNewOrder = [tray](const QString& message, int count) { tray->ShowNewOrder(count, message); };
    links.ShowImminentCancelation = [tray](const QString& message) {
        tray->ShowImminentCancelation(message);
    };
    links.CloseAllNewOrder = [tray] { tray->CloseAllNewOrder(); };
    links.CloseAllTrayPopups = [tray] { tray->CloseAllTray(); };
    links.ShowAlarmConfig = [alarmConfig](QWidget* owner) { alarmConfig->ShowConfig(owner); };
    links.CheckEmergencyNotice = [check] { check->CheckEmergencyNotice(); };
    links.NoticeShowing = [check] { return check->IsNoticeShowing(); };
}

DeskWindows::~DeskWindows() = default;

QStringList DeskWindows::classNames() const {
    QStringList names;
    for (const auto& window : m_windows)
        if (window)
            names.append(window->objectName());
    return names;
}

} // namespace tav::desk
