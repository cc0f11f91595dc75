#pragma once

#include "core/AppInfo.h"
#include "core/SessionGuard.h"
#include "desk/DeskLinks.h"
#include "desk/orders/ListButtonColumn.h"
#include "net/PollInterfaces.h"

#include <QCoroTask>
#include <QFrame>
#include <QFuture>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
class QLabel;
class QLineEdit;
class QWheelEvent;

namespace tav {
namespace alerts {
class TNewOrderAlarm;
}
class TDBHandler;
class TRestHandler;
class TSingleRequest;
class TOrderNotifier;
namespace orders {
class TFrOrdersTab;
class TFrmOrderDetail;
class TOrderDeskLink;
} // namespace orders
namespace delivery {
class TFrRiderMain;
}
namespace controls {
class TQvPageControl;
class TQvShape;
class TVirtualButtonGroup;
} // namespace controls
} // namespace tav

namespace tav::desk {

class TPasswordVault;

// The desk's main window: its own caption bar, the login page and the main page with the orders,
// delivery-agency and settings tabs; the owner and delivery-agency logins; the polling cycle.
class TFrmTavdeskMain : public QWidget, public IOrderDocumentSink, public IPollEvents {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 52;
    enum TPage { LoginPage = 0, MainPage = 1 };
    enum TTab { OrdersTab = 0, DeliveryTab = 1, ConfigTab = 2 };
    // The orders tab's list buttons, top to bottom.
    enum TListIndex {
        ListWaiting = orders::liWaiting,
        ListProcessing = orders::liProcessing,
        ListDelivery = orders::liDelivering,
        ListDone = orders::liDone,
        ListSearch = orders::liSearch,
        ListReport = orders::liReport
    };

    explicit TFrmTavdeskMain(QWidget* parent = nullptr);
    ~TFrmTavdeskMain() override;

    // Close without asking (an update took over, or the owner closed from the emergency notice).
    void SetSkipCloseQuestion(bool skip) { FSkipCloseQuestion = skip; }
    bool SkipCloseQuestion() const { return FSkipCloseQuestion; }

    // The question asked before closing; returns true on OK. By default the shared question box
    // over the dim layer; tests answer themselves.
    using AskFunction = std::function<bool(const QString& text, const QString& title)>;
    void SetAskFunction(AskFunction ask) { FAsk = std::move(ask); }
    // Sends the logout request as the desk closes; by default SendLogout.
    void SetLogoutFunction(std::function<QCoro::Task<>()> logout) { FLogout = std::move(logout); }
    // Links into the subsystems that live elsewhere.
    TDeskLinks& Links() { return FLinks; }
    // Free space lookup used by the poll cycle (replaceable for tests).
    void SetFreeDiskFunction(std::function<qint64(const QString&)> f) { FFreeDisk = std::move(f); }
    // The store's tray notes go here; set before the first login.
    void SetOrderNotifier(TOrderNotifier* notifier) { FNotifier = notifier; }
    // The orders tab's lists, the one order window, and their link to the server and the printer.
    // The lists are made after the login page's first paint (DeskWindows), or now when asked for
    // before; OrdersFrameBuilt tells when.
    orders::TFrOrdersTab* OrdersFrame();
    orders::TFrOrdersTab* OrdersFrameIfBuilt() const { return FOrdersTab; }
    // Made now when it was not yet.
    orders::TFrmOrderDetail* OrderWindow();
    orders::TOrderDeskLink& OrderLink() { return *FOrderLink; }
    // The delivery-agency tab's frame; made the first time the tab is opened (SelectTab), null before.
    delivery::TFrRiderMain* DeliveryFrame() const { return FRiderMain; }
    // The auto-login's remembered password (keychain, or the settings file where none answers).
    TPasswordVault& PasswordVault() const { return *FPasswordVault; }

    // Brings the window to the front in its normal state (a second start or the floating button).
    void BringToFront();
    bool IsShownOnce() const { return FShownOnce; }

    // Dim layer over this window's client area while a modal dialog is open.
    void ShowDimLayer();
    void HideDimLayer();
    void ArrangeLayout();
    void ShowStatus(const QString& message, int timeOut);

    // Window messages.
    void OrderWindowClosed(bool reload);        // $07EC
    void ShowTutorialOnce();                    // $07ED
    void GraveNetworkError(int kind);           // $07EE
    void OnFloatingWinActivated(qint64 handle); // $07F2
    void OnSetActiveWindow();                   // $07F3
    // Starts the floating button (through the link, which first makes the desk's end of their link
    // listen) and closes it.
    void StartFloatingButton();
    void CloseFloatingMenu();
    qint64 FloatingWindowHandle() const { return FFloatingWindowHandle; }
    // The handler of errors nothing else caught on the user-interface thread.
    void aeMouseDownException(const QString& message, bool divisionByZero = false);

    // Login page.
    // Starts a login unless one runs; LoginEnded() tells when it is over, either way.
    void lbOkClick();
    bool LoginRunning() const { return FLoginRunning; }
    QCoro::Task<bool> ProcessLoginProcess(QString answer, bool refresh);
    // The shop list the server sent again ("MDFID"), taken in like a login's.
    QCoro::Task<> ApplyShopListAnswer(QString answer);
    QCoro::Task<bool> CheckCrowdUser(QString businessNo);
    QCoro::Task<bool> LoginCrowd();
    void LogoutClick();
    QCoro::Task<> SendLogout();
    void tmAutoLoginTimer();
    QString LoginMessage() const;
    bool AutoLogin() const { return FAutoLogin; }
    void SetAutoLogin(bool on);
    QLineEdit* IdEdit() const { return edId; }
    QLineEdit* PasswordEdit() const { return edPassword; }
    QWidget* OkButton() const { return pnOk; }
    int CurrentPage() const;
    int CurrentTab() const;
    int ListIndex() const;
    void SelectTab(int index);
    void SelectList(int index);

    // Settings tab.
    void LoadConfig();
    // The settings tab's printer row: the printer's state as the print service last heard it.
    void SetPrinterStateText(const QString& text);
    QWidget* ConfigPage() const;
    QString ConfigText(const QString& labelName) const;

    // Polling cycle. A tick starts a cycle (RunPollCycle) and returns; CycleFinished says it ended.
    void tmCheckNewOrderTimer();
    void tmAutoCommitTimer();
    void tmIminentCancelationTimer();
    // Steps of the cycle, each bound to the login the cycle started in.
    QCoro::Task<> CheckServerCommand(const TSessionGuard& guard);
    QCoro::Task<> UpdateStoreList(const TSessionGuard& guard);
    void RequestLogUpload(const nlohmann::ordered_json& load);
    void UpdateCounters(int* waiting = nullptr);
    QTimer& PollTimer() { return tmCheckNewOrder; }
    QTimer& AutoCommitTimer() { return tmAutoCommit; }
    QTimer& ImminentTimer() { return tmIminentCancelation; }
    // The chat tick: refreshes the chat rooms through the links (runs only while a chat client exists).
    void tmCheckNewMessageTimer();
    QTimer& MessageTimer() { return tmCheckNewMessage; }
    int PollCountdown() const { return FPollCountdown; }
    int CyclesRun() const { return FCyclesRun; }
    // From the tick that starts a cycle until its end, also while the cycle of a login that ended
    // meanwhile finishes its wait; no second cycle starts meanwhile.
    bool CycleRunning() const { return FCycleRunning; }
    // While the poll's threads run: documents may still come and change orders.
    bool PollRunning() const;
    bool RingUntilClick() const;
    // The status line and the ready-for-service check: the new-order alarm; the ring again of orders
    // left waiting (sound, note `message`, window to the front; false when the new-order alarm is
    // switched off); the free bytes on the database's drive (-1 before a login); the line under the
    // order lists, which the layout keeps room for.
    alerts::TNewOrderAlarm& Alarm() { return *FAlarm; }
    bool RingAgain(const QString& message);
    qint64 FreeDiskBytes() const;
    void SetStatusLine(QWidget* line) { FStatusLine = line; }
    QWidget* OrdersPage() const { return FOrdersPage; }
    bool NewBadgeShown();
    QString CountText(int listIndex);

    // IOrderDocumentSink / IPollEvents
    int InsertNewOrder(const QString& json) override;
    void PollEnded() override;
    void OnGraveNetworkError(int kind) override;

Q_SIGNALS:
    void FirstShown();
    void LoginSucceeded();
    void LoginEnded();
    void CycleFinished();
    // A cycle's server command and polls ended: `reached` when the server answered every one.
    void ServerCycleEnded(bool reached);
    // "영업 준비 점검" was pressed in the settings tab.
    void ReadyCheckRequested();
    // The orders tab's lists were made (OrdersFrame).
    void OrdersFrameBuilt(orders::TFrOrdersTab* frame);
    void NewOrdersArrived(int waiting);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window.
    void BuildCaption();
    void BuildLoginPage(QWidget* page);
    void BuildMainPage(QWidget* page);
    void BuildOrdersFrame();
    void BuildOrdersTab(QWidget* page);
    void BuildDeliveryTab(QWidget* page);
    void BuildConfigTab(QWidget* page);
    QFrame* AddConfigRow(QWidget* tab, const QString& name, const QString& title, int top);
    QFrame* AddOnOffPair(QFrame* row, const QString& name, int left);
    QLabel* AddLink(QWidget* parent, const QString& name, const QString& text);
    void SelectLoginKind(int serviceType);
    void PlaceShopAndRiderRows();
    void PlaceShopCount();
    void SetCaptionPicture(QLabel* button, bool pressed);
    void ToggleMaximize();
    bool ScrollListByWheel(const QWheelEvent* event);
    void SetEditFrame(QLineEdit* edit, bool focused);

    void FormShow();
    bool FormCloseQuery();
    // The close's logout while an order action waits for the server's answer: sent once that
    // answer is in (the end of the desk waits for both, briefly), so that the server takes the
    // action within the owner's login.
    void FormClose();
    QCoro::Task<> FinishClose();
    QCoro::Task<> ShowTutorialAwaited();
    void FormDestroy();

    QCoro::Task<> RunAutoLogin();
    QCoro::Task<> RunLogin();
    QCoro::Task<bool> LoginOwner();
    void daDurarChange();
    void RebuildShownList(int changeFlags);
    void ShowOrdersOnNewOrder();
    void StopNewOrderAlarm();
    QCoro::Task<> RunPollCycle();
    void EndCycle();
    QCoro::Task<> RunLiveCheck(const TSessionGuard& guard);
    bool CheckDiskSpace();
    QFuture<int> PollStoringInto(TDBHandler* store);
    void RetireStore();
    void StartChat();
    void StopChat();
    // The chat's registration, awaited apart from the login: the chat tick starts once it succeeded,
    // while the login it started in is still the current one.
    QCoro::Task<> StartChatTick(QString ownerNo, QString ownerName);
    int StoreKeptOrders();
    void TellKeptLimit(TDBHandler* store);
    void LogConfigClick(const QObject* control);
    void RunModal(const std::function<void()>& dialog);
    QCoro::Task<> RunUpdateButton();
    QCoro::Task<> CheckVersionRow();
    void OpenUrl(const QString& path);

    std::unique_ptr<TAppInfo> FAppInfo;
    std::unique_ptr<TDBHandler> FDBHandler;
    // The store of the owner whose poll is running: its documents go there even when a logout or
    // another owner's login came during the poll. A store closed meanwhile is kept until it ends.
    TDBHandler* FPollStore = nullptr;
    std::unique_ptr<TDBHandler> FRetiredStore;
    std::unique_ptr<TRestHandler> FRestHandler;
    // Shared with the worker of a running live check, which keeps it alive past a new login.
    std::shared_ptr<TSingleRequest> FSingleRequest;
    std::unique_ptr<controls::TVirtualButtonGroup> FTabGroup;
    std::unique_ptr<orders::TOrderDeskLink> FOrderLink;
    alerts::TNewOrderAlarm* FAlarm = nullptr;
    TOrderNotifier* FNotifier = nullptr;
    TDeskLinks FLinks;

    bool FSkipCloseQuestion = false;
    bool FShownOnce = false;
    bool FAutoLogin = false;
    bool FCycleRunning = false;
    bool FCycleReached = false;
    bool FModalOpen = false;
    bool FLoginRunning = false;
    bool FVersionCheckRunning = false;
    bool FUpdateRunning = false;
    int FPollCountdown = 0;
    int FAutoCommitCountdown = 0;
    int FCyclesRun = 0;
    // The current login: a waiting step holds a guard of it and ends when it changed.
    TSessionKeeper FLogin;
    qint64 FFloatingWindowHandle = -1;
    Qt::WindowState FFakeState = Qt::WindowNoState;
    QRect FNormalRect;
    AskFunction FAsk;
    std::function<QCoro::Task<>()> FLogout;
    bool FLogoutOnClose = false;
    std::function<qint64(const QString&)> FFreeDisk;

    QTimer tmAutoLogin;
    QTimer tmCheckNewOrder;
    QTimer tmAutoCommit;
    QTimer tmIminentCancelation;
    QTimer tmCheckNewMessage;

    // Controls.
    QFrame* pnCaption = nullptr;
    QLabel* imgTitle = nullptr;
    QLabel* btnMinimize = nullptr;
    QLabel* btnMaximize = nullptr;
    QLabel* btnClose = nullptr;
    controls::TQvPageControl* pcMain = nullptr;
    controls::TQvPageControl* pcContent = nullptr;
    QFrame* pnLoginBox = nullptr;
    QLineEdit* edId = nullptr;
    QLineEdit* edPassword = nullptr;
    controls::TQvShape* shpId = nullptr;
    controls::TQvShape* shpPassword = nullptr;
    QLabel* imgAutoLogin = nullptr;
    QFrame* pnOk = nullptr;
    QLabel* lbLoginMessage = nullptr;
    QFrame* pnKindOwner = nullptr;
    QFrame* pnKindCrowd = nullptr;
    QLabel* lbCallCenter = nullptr;
    QFrame* pnTabBar = nullptr;
    QFrame* pnTabButtons[3] = {};
    QWidget* FOrdersPage = nullptr; // the orders tab's page, which holds the lists once made
    orders::TFrOrdersTab* FOrdersTab = nullptr;
    delivery::TFrRiderMain* FRiderMain = nullptr;
    QWidget* tsDelivery = nullptr;
    QWidget* tsConfig = nullptr;
    QFrame* pnOwnerRow = nullptr;
    QFrame* pnShopRow = nullptr;
    QFrame* pnRiderRow = nullptr;
    QLabel* lbOwnerName = nullptr;
    QFrame* btnLogout = nullptr;
    QFrame* pnUpdate = nullptr;
    // The remembered password, and the settings tab's note while it stays in the settings file.
    TPasswordVault* FPasswordVault = nullptr;
    QLabel* lbPasswordNote = nullptr;
    QFrame* pnNoticeTest = nullptr;
    QWidget* FStatusLine = nullptr;
};

} // namespace tav::desk
