#include "desk/DeskWindows.h"

#include "alerts/AlarmConfig.h"
#include "alerts/EmergencyNotice.h"
#include "alerts/MediaInfo.h"
#include "alerts/TrayPopupList.h"
#include "alerts/Tutorial.h"
#include "chat/BranchChat.h"
#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/Launch.h"
#include "core/ProgramExit.h"
#include "core/SystemHelpers.h"
#include "delivery/RiderMain.h"
#include "desk/BlackLayer.h"
#include "desk/ConfirmMessage.h"
#include "desk/DeskPrinting.h"
#include "desk/DeskWatch.h"
#include "desk/PrinterLine.h"
#include "desk/SalesReportPage.h"
#include "desk/ShellWindow.h"
#include "desk/StatusLine.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrdersTab.h"
#include "print/CurrentPrinter.h"
#include "print/PrintService.h"
#include "print/PrinterSetup.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <utility>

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

namespace {
// How long the end of the windows waits for requests still running on the request workers.
constexpr int kRequestWorkersEndMs = 5000;

// How to make a window of class T over `owner` under the object name `name`.
template <class T>
std::function<T*()> MakerNamed(QWidget* owner, const char* name) {
    return [owner, name] {
        auto* window = new T(owner);
        window->setObjectName(QString::fromUtf8(name));
        return window;
    };
}

// Qt polishes every child of a window when the window is first shown, hidden ones too. The main page
// is hidden at start, behind the login page: it is taken out of the page control while the control is
// polished and put back as soon as that is over (before the window lays itself out), so that it is
// polished when it is first shown itself.
class TMainPageAside : public QObject {
public:
    TMainPageAside(QWidget* window, QStackedWidget* pages, int index)
        : QObject(window), m_window(window), m_pages(pages), m_index(index) {
        pages->installEventFilter(this);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_pages && event->type() == QEvent::Polish) {
            m_pages->removeEventFilter(this);
            QWidget* page = m_pages->widget(m_index);
            if (page && m_pages->currentIndex() != m_index && !m_window->isVisible()) {
                m_pages->removeWidget(page);
                page->setParent(nullptr);
                m_page = page;
            }
        } else if (watched == m_window && event->type() == QEvent::ChildPolished &&
                   static_cast<QChildEvent*>(event)->child() == m_pages) {
            m_pages->removeEventFilter(this);
            m_window->removeEventFilter(this);
            if (m_page)
                m_pages->insertWidget(m_index, m_page);
            m_page = nullptr;
        }
        return false;
    }

private:
    QWidget* m_window;
    QStackedWidget* m_pages;
    int m_index;
    QWidget* m_page = nullptr;
};

} // namespace

// The windows made after the start, each by its holder, and the idle-time build after the main
// window's first paint.
struct DeskWindows::Deferred : QObject {
    controls::TLazyWindow<TfrmPrinterTest> PrinterSetup;
    controls::TLazyWindow<TFrmMediaInfo> MediaInfo;
    controls::TLazyWindow<TFrmAlarmConfig> AlarmConfig;
    controls::TLazyWindow<ShellWindow> Form1;
    controls::TLazyWindow<TFrmTutorial> Tutorial;
    controls::TLazyWindow<TfrmEmergencyPopup> Notice;
    controls::TLazyWindow<ShellWindow> DataModule;
    // Every window after the main one, in creation order: whether it is made, and the window (made
    // when it was not yet).
    struct TEntry {
        std::function<bool()> Built;
        std::function<QWidget*()> Get;
    };
    template <class T>
    static TEntry Entry(const controls::TLazyWindow<T>& holder) {
        return {[&holder] { return holder.IsBuilt(); },
                [&holder] { return static_cast<QWidget*>(holder.get()); }};
    }
    std::vector<TEntry> InOrder;
    // Parts of the main window the login page does not show (the orders tab's lists and its report
    // page), made before the windows: the lists are what the owner sees next.
    std::vector<TEntry> Frames;
    QTimer IdleTimer;
    std::function<void()> OnIdle;

    // Starts the building, once.
    void StartIdleBuild() {
        if (IdleStarted)
            return;
        IdleStarted = true;
        for (std::function<void()>& work : std::exchange(AfterPaint, {}))
            work();
        IdleTimer.setInterval(0);
        QObject::connect(&IdleTimer, &QTimer::timeout, this, [this] { OnIdle(); });
        IdleTimer.start();
    }
    bool IdleStarted = false;
    std::vector<std::function<void()>> AfterPaint;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The login page's first paint (watched on its id box, which a shown page always paints: the
        // main window itself is covered by its pages) is done once control is back in the loop; the
        // building starts then, a window per turn of the loop, so that input waits for one window at
        // the most.
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &Deferred::StartIdleBuild, Qt::QueuedConnection);
        }
        return false;
    }
};

DeskWindows::DeskWindows()
    : m_deferred(std::make_unique<Deferred>()), m_main(std::make_unique<TFrmTavdeskMain>()) {
    // The desk ends the program itself when its main window has closed (FormClose), once no wait
    // runs; Qt's own quit on the last window would land inside a nested wait and be lost there.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TFrmTavdeskMain* main = m_main.get();
    Deferred& d = *m_deferred;
    // How each window is made, in the order they are made; the ones of later subsystems are shells.
    const auto shell = [main](const char* className) {
        return [main, className] { return new ShellWindow(QString::fromUtf8(className), QString(), main); };
    };
    frmBlackLayer.SetMaker([main] { return new TfrmBlackLayer(main); });
    FrmBConfirmMessage.SetMaker([main] { return new TFrmBConfirmMessage(main); });
    FrmStatusPopup.SetMaker([main] { return new TFrmStatusPopup(main); });
    d.MediaInfo.SetMaker([main] { return new TFrmMediaInfo(main); });
    d.AlarmConfig.SetMaker(MakerNamed<TFrmAlarmConfig>(main, "TFrmAlarmConfig"));
    d.Form1.SetMaker(shell("TForm1"));
    d.Tutorial.SetMaker([main] { return new TFrmTutorial(main); });
    d.Notice.SetMaker(MakerNamed<TfrmEmergencyPopup>(main, "TfrmEmergencyPopup"));
    d.DataModule.SetMaker(shell("TDM"));
    // The orders tab's lists and the order window are the main window's own.
    const Deferred::TEntry ordersFrame{[main] { return main->OrdersFrameIfBuilt() != nullptr; },
                                       [main] { return static_cast<QWidget*>(main->OrdersFrame()); }};
    const Deferred::TEntry orderWindow{
        [main] { return main->OrdersFrameIfBuilt() && main->OrdersFrameIfBuilt()->OrderWindowIfBuilt(); },
        [main] { return static_cast<QWidget*>(main->OrderWindow()); }};
    d.InOrder = {Deferred::Entry(frmBlackLayer),  Deferred::Entry(FrmBConfirmMessage),
                 Deferred::Entry(d.PrinterSetup), Deferred::Entry(FrmStatusPopup),
                 Deferred::Entry(d.MediaInfo),    Deferred::Entry(d.AlarmConfig),
                 Deferred::Entry(d.Form1),        orderWindow,
                 Deferred::Entry(d.Tutorial),     Deferred::Entry(d.Notice),
                 Deferred::Entry(d.DataModule)};
    d.Frames = {
        ordersFrame,
        {[main] { return main->OrdersFrameIfBuilt() && main->OrdersFrameIfBuilt()->ReportPageBuilt(); },
         [main] { return main->OrdersFrame()->ReportPage(); }}};
    // The orders tab's "매출 요약" page; its messages go to the status popup over the main window.
    QObject::connect(main, &TFrmTavdeskMain::OrdersFrameBuilt, &d, [this, main](orders::TFrOrdersTab* frame) {
        frame->SetReportPageMaker([main, service = m_printService.get(), frame] {
            auto* page = new TFrSalesReport(
                [main](const QString& text, int timeOut) { main->ShowStatus(text, timeOut); }, frame);
            page->SetPrintService(service);
            return page;
        });
    });
    d.OnIdle = [this] {
        if (!BuildNextDeferred())
            m_deferred->IdleTimer.stop();
    };
    main->IdEdit()->installEventFilter(&d);
    if (auto* pages = main->findChild<QStackedWidget*>(QStringLiteral("pcMain"), Qt::FindDirectChildrenOnly))
        new TMainPageAside(main, pages, TFrmTavdeskMain::MainPage);
    // A main window shown but never painted on its login page (switched to its main page at once)
    // gets the rest a second after its first show.
    QObject::connect(main, &TFrmTavdeskMain::FirstShown, &d,
                     [&d] { QTimer::singleShot(1000, &d, &Deferred::StartIdleBuild); });

    LinkAlerts();
    TDeskLinks& links = main->Links();
    links.ShowMediaInfo = [&d](QWidget* owner) { d.MediaInfo->ShowMediaInfo(owner); };
    links.ShowTutorial = [&d](QWidget* owner) { return d.Tutorial->ShowTutorial(owner); };
    LinkPrinting();
    LinkFloatingButton();
    LinkChat();
    LinkStatus();
}

void DeskWindows::LinkStatus() {
    TFrmTavdeskMain* main = m_main.get();
    TTrayPopupList* tray = m_trayPopups.get();
    TDeskLinks& links = main->Links();
    links.ShowServerNote = [tray](const QString& message) { tray->ShowServerState(message); };
    // A printer in use is asked off the user-interface thread (a port printer on the printer
    // thread, a print queue on the spooler's); otherwise the stored set-up tells.
    TPrinterMonitor* monitor = &m_printService->Monitor();
    links.PrinterLine = [monitor]() -> QCoro::Task<TPrinterLine> {
        const TPrinterChoice choice = monitor->Choice();
        if (!AppInfo || !AppInfo->UsePrinter() || (!choice.Port && choice.Spooler.isEmpty()))
            co_return ConfiguredPrinterLine();
        QCoro::Task<EPrinterState> asked = monitor->AskPrinterState();
        const EPrinterState state = co_await std::move(asked);
        co_return PrinterLineOf(state);
    };
    TPrinterThread* printerThread = &m_printService->Thread();
    links.TestPrint = [printerThread] { return TestPrintStored(*printerThread); };
    m_watch = new TDeskWatch(*main, main);
    // The status line lies under the order lists and is made with them.
    QObject::connect(main, &TFrmTavdeskMain::OrdersFrameBuilt, m_watch,
                     [main, watch = m_watch](orders::TFrOrdersTab* lists) {
                         auto* line = new TFrDeskStatusLine(main->OrdersPage());
                         line->show();
                         main->SetStatusLine(line);
                         watch->AttachLists(*lists, line);
                     });
    QObject::connect(monitor, &TPrinterMonitor::PrinterStateChanged, m_watch,
                     [watch = m_watch](EPrinterState state) { watch->ShowPrinter(PrinterLineOf(state)); });
    QObject::connect(main, &TFrmTavdeskMain::ReadyCheckRequested, m_watch, &TDeskWatch::ShowReadyCheck);
    main->ArrangeLayout();
}

bool DeskWindows::BuildNextDeferred() const {
    for (const auto* list : {&m_deferred->Frames, &m_deferred->InOrder}) {
        for (const Deferred::TEntry& entry : *list) {
            if (!entry.Built()) {
                entry.Get();
                return true;
            }
        }
    }
    return false;
}

void DeskWindows::AfterFirstPaint(std::function<void()> work) {
    if (m_deferred->IdleStarted)
        work();
    else
        m_deferred->AfterPaint.push_back(std::move(work));
}

int DeskWindows::deferredLeft() const {
    const auto notBuilt = [](const std::vector<Deferred::TEntry>& list) {
        return std::count_if(list.begin(), list.end(), [](const auto& entry) { return !entry.Built(); });
    };
    return static_cast<int>(notBuilt(m_deferred->InOrder) + notBuilt(m_deferred->Frames));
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
    links.OpenBranchChat = [branchChat](QWidget* owner) { return branchChat->OpenBranchChat(owner); };
    links.HasChat = [branchChat] { return branchChat->HasChat(); };
    // The tab's "메세지" counter follows the chat tick (a tab built later reads it when built).
    links.BranchUnread = [branchChat] { return branchChat->BranchUnread(); };
    QObject::connect(branchChat, &chat::TBranchChat::BranchUnreadChanged, main, [main](int count) {
        if (delivery::TFrRiderMain* frame = main->DeliveryFrame())
            frame->SetUnreadCount(count);
    });
}

void DeskWindows::LinkPrinting() {
    // The settings object creates the current printer from the stored set-up when it is built.
    InstallPrinterLoader();
    TFrmTavdeskMain* main = m_main.get();
    m_printService = std::make_unique<TPrintService>();
    LinkPrintService(*main, *m_printService, *m_trayPopups);
    controls::TLazyWindow<TfrmPrinterTest>* setup = &m_deferred->PrinterSetup;
    TPrintService* printService = m_printService.get();
    setup->SetMaker([main, printService] {
        auto* made = new TfrmPrinterTest(main);
        TPrinterSetupHost host;
        host.ShowStatus = [](QWidget* over, const QString& text, int timeOut) {
            if (FrmStatusPopup)
                FrmStatusPopup->ShowStatus(over, text, timeOut);
        };
        LinkPrinterSetup(host, *printService);
        made->SetHost(std::move(host));
        return made;
    });

    TDeskLinks& links = main->Links();
    links.ShowPrinterSetup = [setup](QWidget* owner) { return setup->get()->ShowSetup(owner); };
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
            const bool ok = setup->get()->ShowSetup(main);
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
    // Listens under the two numbers the desk starts the button with: once the login page is painted,
    // or before the button is started if that comes first.
    const auto listen = [link, main] {
        link->Listen(QCoreApplication::applicationPid(), static_cast<qint64>(main->winId()));
    };
    AfterFirstPaint(listen);
    main->Links().StartFloatingButton = [listen, main] {
        listen();
        StartFloatingMenu(QCoreApplication::applicationPid(), static_cast<qint64>(main->winId()));
    };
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
                main->StartFloatingButton();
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

void DeskWindows::LinkAlerts() {
    TFrmTavdeskMain* main = m_main.get();
    controls::TLazyWindow<TFrmAlarmConfig>* alarmConfig = &m_deferred->AlarmConfig;
    controls::TLazyWindow<TfrmEmergencyPopup>* notice = &m_deferred->Notice;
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
    m_noticeCheck = std::make_unique<TEmergencyNoticeCheck>(
        [notice]() -> TfrmEmergencyPopup& { return **notice; }, std::move(host));
    TEmergencyNoticeCheck* check = m_noticeCheck.get();

    TDeskLinks& links = main->Links();
    links.ShowNewOrder = [tray](const QString& message, int count) { tray->ShowNewOrder(count, message); };
    links.ShowImminentCancelation = [tray](const QString& message) {
        tray->ShowImminentCancelation(message);
    };
    links.CloseAllNewOrder = [tray] { tray->CloseAllNewOrder(); };
    links.CloseAllTrayPopups = [tray] { tray->CloseAllTray(); };
    links.ShowAlarmConfig = [alarmConfig](QWidget* owner) { alarmConfig->get()->ShowConfig(owner); };
    links.CheckEmergencyNotice = [check] { return check->CheckEmergencyNotice(); };
    links.NoticeShowing = [check] { return check->IsNoticeShowing(); };
}

DeskWindows::~DeskWindows() {
    // The shared windows not made yet are not made for a main window that is going.
    frmBlackLayer.SetMaker({});
    FrmBConfirmMessage.SetMaker({});
    FrmStatusPopup.SetMaker({});
    // The desk's requests that still run end now, and the request workers with them, before the
    // windows and the settings they read go: no thread of the desk outlives its windows.
    StopTransfers();
    WaitForRequestWorkers(kRequestWorkersEndMs);
    m_main.reset();
}

QStringList DeskWindows::classNames() const {
    QStringList names{m_main->objectName()};
    for (const Deferred::TEntry& entry : m_deferred->InOrder)
        if (const QWidget* window = entry.Get())
            names.append(window->objectName());
    return names;
}

} // namespace tav::desk
