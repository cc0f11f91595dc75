#include "desk/MainWindow.h"

#include "alerts/NewOrderAlarm.h"
#include "controls/ControlResources.h"
#include "controls/QvPageControl.h"
#include "controls/QvShape.h"
#include "controls/VirtualButtonGroup.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/Launch.h"
#include "core/ProgramExit.h"
#include "core/SystemHelpers.h"
#include "desk/BlackLayer.h"
#include "desk/ConfirmMessage.h"
#include "desk/DeskUi.h"
#include "desk/PasswordVault.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrdersTab.h"
#include "net/RestHandler.h"
#include "net/SingleRequest.h"
#include "platform/Machine.h"
#include "platform/Paths.h"
#include "print/CurrentPrinter.h"
#include "store/DBHandler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>

namespace tav::desk {

namespace {
constexpr std::chrono::milliseconds kCloseWait{5000};
const QColor kCaptionColor(0x22, 0x22, 0x22);
} // namespace

TFrmTavdeskMain::TFrmTavdeskMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TFrmTavdeskMain"));
    ResetProgramExit(); // a new desk in this process has not been asked to end
    setWindowTitle(QStringLiteral("모락 PC접수"));
    resize(1024, 768);
    controls::SetBackgroundColor(this, Qt::white);
    FAsk = [this](const QString& text, const QString& title) {
        if (!FrmBConfirmMessage)
            return false;
        ShowDimLayer();
        const int answer = FrmBConfirmMessage->ShowConfirm(text, title);
        HideDimLayer();
        return answer == TFrmBConfirmMessage::mrOk;
    };
    FLogout = [this] { return SendLogout(); };
    FFreeDisk = [](const QString& path) { return GetFreeDiskSpace(path); };
    FPasswordVault = new TPasswordVault(this);

    BuildCaption();
    pcMain = new controls::TQvPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto* loginPage = new QWidget;
    auto* mainPage = new QWidget;
    pcMain->AddPage(loginPage, QStringLiteral("tsLogin"));
    pcMain->AddPage(mainPage, QStringLiteral("tsMain"));
    BuildLoginPage(loginPage);
    BuildMainPage(mainPage);

    // FormCreate: login page and orders tab, the two button groups, the tray list, the flags.
    FTabGroup = std::make_unique<controls::TVirtualButtonGroup>(
        QColor(0x36, 0x36, 0x36), QColor(0x49, 0xBA, 0xB2), Qt::white, Qt::white, Qt::black, Qt::black);
    for (QFrame* button : pnTabButtons)
        FTabGroup->AddButton(button);
    // The delivery-agency tab button is shown only by the delivery-agency logins.
    pnTabButtons[DeliveryTab]->hide();
    pcMain->SetActivePageIndex(LoginPage);
    pcContent->SetActivePageIndex(OrdersTab);
    FTabGroup->SetActiveIndex(OrdersTab);
    FSkipCloseQuestion = false;

    // Flashes this window and rings until a click anywhere in the desk; the note goes through the links.
    FAlarm = new alerts::TNewOrderAlarm(this, nullptr, this);

    tmAutoLogin.setSingleShot(true);
    tmAutoLogin.setInterval(1);
    connect(&tmAutoLogin, &QTimer::timeout, this, &TFrmTavdeskMain::tmAutoLoginTimer);
    tmCheckNewOrder.setInterval(1000);
    connect(&tmCheckNewOrder, &QTimer::timeout, this, &TFrmTavdeskMain::tmCheckNewOrderTimer);
    tmAutoCommit.setInterval(1000);
    connect(&tmAutoCommit, &QTimer::timeout, this, &TFrmTavdeskMain::tmAutoCommitTimer);
    tmIminentCancelation.setInterval(10000);
    connect(&tmIminentCancelation, &QTimer::timeout, this, &TFrmTavdeskMain::tmIminentCancelationTimer);
    tmCheckNewMessage.setInterval(5000); // the chat tick: runs while the owner has a chat client
    connect(&tmCheckNewMessage, &QTimer::timeout, this, &TFrmTavdeskMain::tmCheckNewMessageTimer);
}

TFrmTavdeskMain::~TFrmTavdeskMain() {
    // Children that call back into this window while they go (the orders tab and the order window
    // through the order link, the login edits on losing focus) go while it is still whole.
    if (FOrdersTab)
        delete FOrdersTab->OrderWindowIfBuilt();
    delete FOrdersTab;
    delete edId;
    delete edPassword;
    FOrdersTab = nullptr;
    edId = nullptr;
    edPassword = nullptr;
    FormDestroy();
    ResetProgramExit(); // the end this desk asked for is over with it
}

void TFrmTavdeskMain::FormDestroy() {
    // Fixed order; the settings object goes last so that every step before it can still log.
    FDBHandler.reset();
    FRetiredStore.reset();
    StopChat();
    if (FLinks.CloseAllTrayPopups)
        FLinks.CloseAllTrayPopups();
    FreeCurrentPrinter();
    FRestHandler.reset();
    FSingleRequest.reset();
    FTabGroup.reset();
    FAppInfo.reset();
}

void TFrmTavdeskMain::BuildCaption() {
    pnCaption = new QFrame(this);
    pnCaption->setObjectName(QStringLiteral("pnCaption"));
    controls::SetBackgroundColor(pnCaption, kCaptionColor);
    imgTitle = new QLabel(pnCaption);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    if (!controls::LoadResourcePicture(imgTitle, QStringLiteral("title.png"))) {
        imgTitle->setText(windowTitle());
        controls::SetTextColor(imgTitle, Qt::white);
    }
    imgTitle->adjustSize();
    imgTitle->installEventFilter(this);
    pnCaption->installEventFilter(this);
    const auto makeButton = [this](const QString& name) {
        auto* button = new QLabel(pnCaption);
        button->setObjectName(name);
        button->resize(kCaptionHeight, kCaptionHeight);
        button->setAlignment(Qt::AlignCenter);
        button->setCursor(Qt::PointingHandCursor);
        SetCaptionPicture(button, false);
        button->installEventFilter(this);
        return button;
    };
    btnMinimize = makeButton(QStringLiteral("btnMinimize"));
    btnMaximize = makeButton(QStringLiteral("btnMaximize"));
    btnClose = makeButton(QStringLiteral("btnClose"));
}

void TFrmTavdeskMain::SetCaptionPicture(QLabel* button, bool pressed) {
    controls::LoadResourcePicture(button, button->objectName() + (pressed ? QStringLiteral("_press.png")
                                                                          : QStringLiteral("_normal.png")));
}

void TFrmTavdeskMain::ToggleMaximize() {
    if (FFakeState == Qt::WindowNoState) {
        FNormalRect = geometry();
        if (const QScreen* s = screen())
            setGeometry(s->availableGeometry());
        FFakeState = Qt::WindowMaximized;
    } else {
        setGeometry(FNormalRect);
        FFakeState = Qt::WindowNoState;
    }
}

void TFrmTavdeskMain::BringToFront() {
    show();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TFrmTavdeskMain::OnSetActiveWindow() {
    // Stay on top for a moment, then normal again: that brings the window to the front.
    BringToFront();
    if (QWindow* handle = windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, true);
        handle->setFlag(Qt::WindowStaysOnTopHint, false);
    }
}

void TFrmTavdeskMain::OnFloatingWinActivated(qint64 handle) {
    FFloatingWindowHandle = handle;
}

void TFrmTavdeskMain::StartFloatingButton() {
    if (FLinks.StartFloatingButton)
        FLinks.StartFloatingButton();
    else
        StartFloatingMenu(QCoreApplication::applicationPid(), static_cast<qint64>(winId()));
}

void TFrmTavdeskMain::CloseFloatingMenu() {
    if (FFloatingWindowHandle == -1)
        return;
    if (FLinks.CloseFloatingWindow)
        FLinks.CloseFloatingWindow(FFloatingWindowHandle);
    FFloatingWindowHandle = -1;
}

void TFrmTavdeskMain::ShowDimLayer() {
    if (frmBlackLayer)
        frmBlackLayer->ShowOver(this);
}

void TFrmTavdeskMain::HideDimLayer() {
    if (frmBlackLayer)
        frmBlackLayer->hide();
}

void TFrmTavdeskMain::ShowStatus(const QString& message, int timeOut) {
    if (FrmStatusPopup)
        FrmStatusPopup->ShowStatus(this, message, timeOut);
}

orders::TFrmOrderDetail* TFrmTavdeskMain::OrderWindow() {
    return OrdersFrame()->OrderWindow();
}

void TFrmTavdeskMain::OrderWindowClosed(bool reload) {
    OrdersFrame()->OrderWindowClosed(reload);
}

void TFrmTavdeskMain::ShowTutorialOnce() {
    ShowTutorialAwaited();
}

QCoro::Task<> TFrmTavdeskMain::ShowTutorialAwaited() {
    if (!AppInfo || !AppInfo->TutorialVersion().isEmpty() || !FLinks.ShowTutorial || FModalOpen)
        co_return;
    // One dialog at a time, over the dim layer, as RunModal shows the others; the desk's loop runs on.
    const QPointer<TFrmTavdeskMain> self(this);
    FModalOpen = true;
    ShowDimLayer();
    const bool shown = co_await FLinks.ShowTutorial(this);
    if (!self)
        co_return;
    HideDimLayer();
    FModalOpen = false;
    // The version is recorded only once the owner has seen the tutorial and closed it.
    if (shown && AppInfo)
        AppInfo->SetTutorialVersion(ProgramVersionText());
}

void TFrmTavdeskMain::GraveNetworkError(int kind) {
    if (kind == GraveAccessViolation || kind == GraveTlsFailure)
        ShowStatus(QStringLiteral("메세지가 사라지지 않으면\r프로그램을 재시작 하세요."),
                   AppInfo ? AppInfo->OrderCheckTerm() : 30);
}

void TFrmTavdeskMain::OnGraveNetworkError(int kind) {
    GraveNetworkError(kind);
}

void TFrmTavdeskMain::aeMouseDownException(const QString& message, bool divisionByZero) {
    PrintLog(24, QStringLiteral("Application Exception: ") + message);
    if (!divisionByZero)
        ShowStatus(message, 5);
}

void TFrmTavdeskMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
        Q_EMIT FirstShown();
    }
}

void TFrmTavdeskMain::FormShow() {
    FAppInfo =
        std::make_unique<TAppInfo>(QDir(platform::ProgramFolder()).filePath(QStringLiteral("Pref.ini")));
    FAppInfo->PrintLog(
        1, QStringLiteral("=========================SYSTEM INITIALIZED========================="));
    // The running program's own version is the one its file carries; reading the file for it would
    // go through the whole program at every start.
    FAppInfo->PrintLog(1, QStringLiteral("File Version: ") + ProgramVersionText());
    FAppInfo->PrintLog(1, QStringLiteral("OS Info     : ") + platform::OsDescription());
    SelectLoginKind(FAppInfo->ServiceType() == 1 ? 1 : 2);
    if (FAppInfo->Width() > 0 && FAppInfo->Height() > 0)
        resize(FAppInfo->Width(), FAppInfo->Height());
    pcMain->SetActivePageIndex(LoginPage);
    ArrangeLayout();
    if (FAppInfo->UseFloatingMenu())
        StartFloatingButton();
    tmAutoLogin.start();
}

void TFrmTavdeskMain::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FinishClose();
}

// The window is gone at once; an order action on its way is answered first (so that the server takes
// it within this login), then the logout is sent, then the desk ends. All of it waits at most
// kCloseWait in all: what is still unanswered then is named in the log and left.
QCoro::Task<> TFrmTavdeskMain::FinishClose() {
    const QPointer<TFrmTavdeskMain> self(this);
    QElapsedTimer closing;
    closing.start();
    if (FLogoutOnClose && FLogout) {
        FLogoutOnClose = false;
        tmCheckNewOrder.stop();
        tmAutoCommit.stop();
        if (FOrderLink && FOrderLink->ActionPostRunning()) {
            // Held here: the awaited step keeps a reference to it.
            const TSessionGuard guard = FLogin.Guard(QStringLiteral("Logout"));
            QCoro::Task<> answered = FOrderLink->AwaitActionAnswer(guard, kCloseWait);
            co_await std::move(answered);
            if (!self)
                co_return;
        }
        QCoro::Task<> logout = FLogout();
        co_await std::move(logout);
        if (!self)
            co_return;
    }
    const auto left = kCloseWait - std::chrono::milliseconds(closing.elapsed());
    SetExitHoldLimit(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    FormClose();
}

bool TFrmTavdeskMain::FormCloseQuery() {
    if (FSkipCloseQuestion)
        return true;
    if (!FAsk || !FAsk(QStringLiteral("PC 접수를 종료하시겠습니까?"), QStringLiteral("PC 접수")))
        return false;
    // Sent once the window has closed.
    FLogoutOnClose = AppInfo && !AppInfo->UserId().isEmpty() && FLogout;
    return true;
}

void TFrmTavdeskMain::FormClose() {
    StopNewOrderAlarm();
    tmCheckNewOrder.stop();
    tmAutoCommit.stop();
    tmIminentCancelation.stop();
    StopChat();
    if (FFloatingWindowHandle != -1)
        CloseFloatingMenu();
    if (AppInfo)
        AppInfo->PrintLog(
            1, QStringLiteral("=========================SYSTEM FINALIZED========================="));
    // The desk ends here, also when the close came during a wait of a cycle, a login or an action:
    // those waits stop, and the application's loop ends once control is back in it.
    RequestProgramExit(0);
}

void TFrmTavdeskMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeLayout();
}

bool TFrmTavdeskMain::ScrollListByWheel(const QWheelEvent* event) {
    if (pcMain->ActivePageIndex() != MainPage || pcContent->ActivePageIndex() != OrdersTab)
        return false;
    OrdersFrame()->WheelScroll(event->angleDelta().y());
    return true;
}

void TFrmTavdeskMain::wheelEvent(QWheelEvent* event) {
    if (ScrollListByWheel(event))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

bool TFrmTavdeskMain::RingUntilClick() const {
    return FAlarm->RingUntilClick();
}

void TFrmTavdeskMain::StopNewOrderAlarm() {
    FAlarm->ClearRingUntilClick();
    FAlarm->Player().Close();
}

bool TFrmTavdeskMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* label = qobject_cast<QLabel*>(watched);
    const bool captionButton = label && (label == btnMinimize || label == btnMaximize || label == btnClose);
    if (captionButton && type == QEvent::MouseButtonPress) {
        SetCaptionPicture(label, true);
        return true;
    }
    if (captionButton && type == QEvent::MouseButtonRelease) {
        SetCaptionPicture(label, false);
        if (!label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            return true;
        if (label == btnMinimize) {
            showMinimized();
        } else if (label == btnMaximize) {
            ToggleMaximize();
        } else {
            PrintLog(3, btnClose->objectName() + QStringLiteral(" is Clicked"));
            close();
        }
        return true;
    }
    if ((watched == pnCaption || watched == imgTitle) && type == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && FFakeState == Qt::WindowNoState) {
        if (QWindow* handle = windowHandle())
            handle->startSystemMove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmTavdeskMain::ArrangeLayout() {
    if (!pcMain)
        return;
    pnCaption->setGeometry(0, 0, width(), kCaptionHeight);
    imgTitle->move(16, (kCaptionHeight - imgTitle->height()) / 2);
    btnClose->move(width() - kCaptionHeight, 0);
    btnMaximize->move(width() - 2 * kCaptionHeight, 0);
    btnMinimize->move(width() - 3 * kCaptionHeight, 0);
    pcMain->setGeometry(0, kCaptionHeight, width(), height() - kCaptionHeight);

    // Login page: the box centred, the message right under it.
    QWidget* login = pcMain->widget(LoginPage);
    pnLoginBox->move((login->width() - pnLoginBox->width()) / 2,
                     (login->height() - pnLoginBox->height()) / 2);
    lbLoginMessage->setGeometry(pnLoginBox->x(), pnLoginBox->y() + pnLoginBox->height(), pnLoginBox->width(),
                                30);
    lbCallCenter->adjustSize();
    lbCallCenter->move(login->width() - lbCallCenter->width() - 20,
                       login->height() - lbCallCenter->height() - 16);

    // Main page.
    QWidget* main = pcMain->widget(MainPage);
    pnTabBar->setGeometry(0, 0, main->width(), 50);
    int left = 0;
    for (QFrame* tab : pnTabButtons) {
        if (tab->isHidden())
            continue;
        tab->setGeometry(left, 0, 140, 50);
        PanelLabel(tab)->setGeometry(tab->rect());
        left += 141;
    }
    pcContent->setGeometry(0, 50, main->width(), main->height() - 50);

    // The status line takes the bottom of the orders page; the lists shrink by its height.
    const int lineHeight = FStatusLine ? FStatusLine->height() : 0;
    if (FOrdersTab) {
        FOrdersTab->setGeometry(0, 0, pcContent->width(), pcContent->height() - lineHeight);
        FOrdersTab->LayoutArea();
    }
    if (FStatusLine)
        FStatusLine->setGeometry(0, pcContent->height() - lineHeight, pcContent->width(), lineHeight);
}

} // namespace tav::desk
