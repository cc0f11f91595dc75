// Login page handlers: the auto-login timer, "확인", the owner and delivery-agency logins, logout.
#include "controls/QvPageControl.h"
#include "controls/VirtualButtonGroup.h"
#include "controls/WaitCursor.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/Launch.h"
#include "core/Messages.h"
#include "core/ProgramExit.h"
#include "core/SystemHelpers.h"
#include "core/TimeText.h"
#include "desk/ConfirmMessage.h"
#include "desk/DeskUi.h"
#include "desk/MainWindow.h"
#include "desk/PasswordVault.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrdersTab.h"
#include "net/RestHandler.h"
#include "net/ServerApi.h"
#include "net/SingleRequest.h"
#include "net/Tokens.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/Sqlite.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace tav::desk {

namespace {

using controls::TWaitCursor;

// Upper bound on how long SendLogout waits for the logout answer through AwaitWithin; once it
// passes, a line is logged and the close goes on without the answer.
constexpr std::chrono::seconds kLogoutWait{5};
// Shared by the owner and the delivery-agency paths: shown when a login answer does not parse as
// JSON, or when its owner number is refused.
const QString kAbnormalAnswer = QStringLiteral("비정상적인 결과를 받았습니다. 잠시 후 다시 시도해주세요.");

} // namespace

QString TFrmTavdeskMain::LoginMessage() const {
    return lbLoginMessage->text();
}

// Slot of the single-shot auto-login timer that FormShow starts after the first show; it starts
// RunAutoLogin without awaiting it, and the coroutine then goes on by itself.
void TFrmTavdeskMain::tmAutoLoginTimer() {
    RunAutoLogin();
}

QCoro::Task<> TFrmTavdeskMain::RunAutoLogin() {
    // Taken before any wait, so that after the notice and the keychain answer the coroutine can
    // tell whether the desk was closed meanwhile.
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("tmAutoLoginTimer"));
    // The emergency-notice link is optional; the wait cursor lasts only while the notice is
    // awaited, because it goes out of scope with this block.
    if (FLinks.CheckEmergencyNotice) {
        TWaitCursor cursor;
        QCoro::Task<> notice = FLinks.CheckEmergencyNotice();
        co_await std::move(notice);
    }
    // The notice's "close" ends the desk: no login after it.
    if (!guard.Current())
        co_return;
    // Auto-login fills the id and ticks the box, so that a successful login keeps the password
    // remembered. Without auto-login both fields are cleared and the id takes the focus.
    if (AppInfo && AppInfo->IsAutoLogin()) {
        edId->setText(AppInfo->UserId());
        SetAutoLogin(true);
        // The keychain is asked now, after the first show, while the login page already takes keys.
        QCoro::Task<QString> recalled = FPasswordVault->Recall(guard, AppInfo->UserId());
        const QString password = co_await std::move(recalled);
        if (!guard.Current())
            co_return;
        // The owner typed or logged in meanwhile: his hand goes first.
        if (FLoginRunning || CurrentPage() != LoginPage || !edPassword->text().isEmpty())
            co_return;
        // An empty answer means the vault gave nothing back, so the owner types the password
        // himself.
        if (password.isEmpty()) {
            edPassword->setFocus();
            co_return;
        }
        edPassword->setText(password);
        // Goes through the same checks as a click; with both fields filled it starts RunLogin.
        lbOkClick();
    } else {
        edId->clear();
        edPassword->clear();
        edId->setFocus();
    }
}

// Called from the "확인" panel and from Enter in the password edit. It returns quietly while the
// button is disabled or a login runs. It then checks the id before the password, shows the message
// for the first empty field, and otherwise starts RunLogin without awaiting it.
void TFrmTavdeskMain::lbOkClick() {
    if (!pnOk->isEnabled() || FLoginRunning)
        return;
    if (edId->text().isEmpty()) {
        lbLoginMessage->setText(QStringLiteral("* 아이디를 입력해주세요."));
        return;
    }
    if (edPassword->text().isEmpty()) {
        lbLoginMessage->setText(QStringLiteral("* 비밀번호를 입력해주세요."));
        return;
    }
    RunLogin();
}

// Service type 1 takes the owner path; any other value, including a missing AppInfo, takes the
// delivery-agency path. The owner path switches pages inside LoginOwner, while the delivery-agency
// path switches here only on success.
QCoro::Task<> TFrmTavdeskMain::RunLogin() {
    // The window may be gone when a wait ends (the desk closed meanwhile).
    const QPointer<TFrmTavdeskMain> self(this);
    // Disabled until the login ends, so a second press during the wait does nothing.
    pnOk->setEnabled(false);
    // Checked by lbOkClick and by RunAutoLogin, so neither starts a second login while this one
    // waits.
    FLoginRunning = true;
    // An exception from either path is only logged; the reset below still runs, so the button does
    // not stay disabled.
    try {
        if (AppInfo && AppInfo->ServiceType() == 1) {
            QCoro::Task<bool> owner = LoginOwner();
            co_await std::move(owner);
        } else {
            QCoro::Task<bool> crowd = LoginCrowd();
            const bool loggedIn = co_await std::move(crowd);
            // The window may have been destroyed during the wait, so the pages are switched only
            // while self still points to it.
            if (loggedIn && self) {
                pnTabButtons[DeliveryTab]->show();
                pcMain->SetActivePageIndex(MainPage);
                SelectTab(DeliveryTab);
            }
        }
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("Login failed: ") + QString::fromUtf8(e.what()));
    }
    // With the window gone, no member may be touched, so the flag, the button and LoginEnded are
    // all skipped.
    if (!self)
        co_return;
    FLoginRunning = false;
    if (pnOk)
        pnOk->setEnabled(true);
    // Emitted after every finished attempt, successful or not, as long as the window still exists.
    Q_EMIT LoginEnded();
}

// Runs in order: the server login on a worker, the token, the answer checks, the update check, the
// settings, a new order store, the keychain, then the main page, chat and polls. It returns true
// only when every step passed, and false as soon as the guard is no longer current.
QCoro::Task<bool> TFrmTavdeskMain::LoginOwner() {
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("LoginOwner"));
    // The wait cursor lives until the coroutine ends, so it covers every wait below.
    TWaitCursor cursor;
    // The id, password and version are copied here, so that the worker lambda reads no widgets off
    // the GUI thread.
    const QString uid = edId->text();
    const QString pwd = edPassword->text();
    const QString version = ProgramVersionText();
    // RequestLogin returns the answer text and fills the auth key through its out parameter; both
    // come back as one pair.
    auto asked = RunOnWorker([uid, pwd, version] {
        QString key;
        QString text = RequestLogin(uid, pwd, version, GetMacAddress(), key);
        return std::pair{text, key};
    });
    const auto [answer, authKey] = co_await asked;
    // The desk was closed while the login waited: nothing of it is taken in.
    if (!guard.Current())
        co_return false;
    // The token is set before the answer is checked, so it is kept even when ProcessLoginProcess
    // refuses the answer.
    SetXAuthToken(authKey);
    if (AppInfo)
        AppInfo->SetAuthKey(authKey);
    // With refresh false, the owner number is checked and the owner's name and number are stored.
    QCoro::Task<bool> processed = ProcessLoginProcess(answer, false);
    const bool taken = co_await std::move(processed);
    // When the answer is refused, the login page stays with the message that ProcessLoginProcess
    // set.
    if (!taken || !guard.Current())
        co_return false;
    // The updater runs on a worker, waited for at most its limit.
    auto updating = RunOnWorker([] { return CheckForUpdate(); });
    const int update = co_await updating;
    if (!guard.Current())
        co_return false;
    // A positive result closes the desk without asking. FormCloseQuery returns before it sets
    // FLogoutOnClose, so no logout is sent on this close.
    if (update > 0) {
        FSkipCloseQuestion = true;
        close();
        co_return false;
    }
    // Read before SetUserId overwrites it, so the vault gets both the old id and the new one. For
    // example, a desk that remembered "a" and now logs in as "b" calls Remember(…, "a", "b", pwd),
    // or, without auto-login, Forget({"a", "b"}).
    const QString previousUserId = AppInfo->UserId();
    // Only a desk that remembered a password has an entry in the keychain to take out.
    const bool remembered = AppInfo->IsAutoLogin();
    AppInfo->SetIsAutoLogin(FAutoLogin);
    AppInfo->SetUserId(uid);
    // Remembered in the keychain below, once this login is the current one; never in the clear.
    if (FAutoLogin)
        AppInfo->SetPasswordInMemory(pwd);
    else
        AppInfo->SetPassword(QString());

    // Only owner logins show the orders tab button; ArrangeLayout below places it.
    pnTabButtons[OrdersTab]->show();
    // The previous login's store is retired first, then a new store is made and the shared
    // DBHandler pointer is set to it.
    RetireStore();
    try {
        FDBHandler = std::make_unique<TDBHandler>(FNotifier);
        DBHandler = FDBHandler.get(); // also while a retired store finishes a running poll
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("LoginOwner: database failed - ") + QString::fromUtf8(e.what()));
        ShowStatus(QStringLiteral("주문 저장소를 열 수 없습니다."), 5);
        co_return false;
    }
    // Renewed only after the store exists; the guard taken just below belongs to this renewed
    // login.
    FLogin.Renew();
    // Not awaited: the keychain answers while the polls already run.
    if (FAutoLogin)
        FPasswordVault->Remember(FLogin.Guard(QStringLiteral("RememberPassword")), previousUserId, uid, pwd);
    else if (remembered)
        FPasswordVault->Forget({previousUserId, uid});
    // Switches to the main page with the orders tab and the waiting list, then lays out the new
    // tab button and refreshes the counters.
    pcMain->SetActivePageIndex(MainPage);
    SelectTab(OrdersTab);
    SelectList(ListWaiting);
    ArrangeLayout();
    UpdateCounters();
    // The store could not read its file and started a new one; the old file is kept for support.
    if (!FDBHandler->DamagedFileKept().isEmpty())
        ShowStatus(
            QStringLiteral("주문 저장 파일이 손상되어 새로 만들었습니다.\r손상된 파일은 따로 보관했습니다."),
            AppInfo->OrderCheckTerm());
    // Chat and the two polls start only after everything above, so a poll always finds the new
    // store.
    StartChat();
    tmCheckNewOrder.start();
    tmAutoCommit.start();
    Q_EMIT LoginSucceeded();
    // Queued, so the tutorial runs from the event loop after this coroutine has returned.
    // ShowTutorialAwaited shows it only while no tutorial version is recorded.
    QMetaObject::invokeMethod(this, &TFrmTavdeskMain::ShowTutorialOnce, Qt::QueuedConnection); // $07ED
    co_return true;
}

// Runs a later shop-list answer through ProcessLoginProcess with refresh true, which skips the
// owner checks and the delivery-agency check; the log line is written only when the answer was
// applied.
QCoro::Task<> TFrmTavdeskMain::ApplyShopListAnswer(QString answer) {
    QCoro::Task<bool> processed = ProcessLoginProcess(answer, true);
    const bool applied = co_await std::move(processed);
    if (applied)
        PrintLog(7, QStringLiteral("Update Store List"));
}

// Returns false to keep the login page: for a non-JSON answer, a non-object, a refusal, a refused
// owner number, a closed desk, or no active shop. It returns true for an answer without data or
// without a shop list, and after a full shop update.
QCoro::Task<bool> TFrmTavdeskMain::ProcessLoginProcess(QString answer, bool refresh) {
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("ProcessLoginProcess"));
    const TLoginAnswer login = ReadLoginAnswer(answer);
    // Only answers that parse as objects reach the level-5 log line below; a non-JSON answer shows
    // the message without being logged.
    if (login.Kind == TLoginAnswer::TKind::NotJson) {
        lbLoginMessage->setText(kAbnormalAnswer);
        co_return false;
    }
    if (login.Kind == TLoginAnswer::TKind::NotObject)
        co_return false;
    PrintLog(5, QStringLiteral("ProcessLoginProcess: ") + LogQuote(answer));

    // ResultCd wins when present. Otherwise RspCode is read as a number, and a non-number counts
    // as 0. Below 10001 the code is mapped to a message. At 10001 or above a network status shows
    // and the code is put in the message. For example, "10002" shows "로그인 실패(10002)", and "E1"
    // counts as 0, so it is mapped.
    if (login.Kind == TLoginAnswer::TKind::Refused) {
        if (!login.ResultCd.isEmpty()) {
            lbLoginMessage->setText(ResultCodeToMessage(login.ResultCd));
        } else {
            bool isNumber = false;
            const qlonglong code = login.RspCode.toLongLong(&isNumber);
            if ((isNumber ? code : 0) < 10001) {
                lbLoginMessage->setText(ResultCodeToMessage(login.RspCode));
            } else {
                ShowStatus(QStringLiteral("네트워크 연결을 확인해주세요."), 5);
                lbLoginMessage->setText(QStringLiteral("로그인 실패(%1)").arg(login.RspCode));
            }
        }
        co_return false;
    }

    // An answer without data changes nothing and still counts as taken.
    if (!login.HasData)
        co_return true;
    const QDateTime now = platform::Now();
    QDateTime server = now;
    // Without a server time, the gap is cleared to nullopt, and the server time equals now only
    // for the log line.
    if (login.ServerTime)
        server = *login.ServerTime;
    else
        PrintLog(5, QStringLiteral("ProcessLoginProcess: bad Server_Time - ") + login.ServerTimeError);
    AppInfo->SetServerTimeGap(login.ServerTime ? std::optional<qint64>(SecondsBetween(now, server))
                                               : std::nullopt);
    const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    PrintLog(5, QStringLiteral("AppInfo.ServerTimeGap: [%1] %2, %3")
                    .arg(AppInfo->ServerTimeGap())
                    .arg(server.toString(timeFormat), now.toString(timeFormat)));
    // A reference: every change below goes into the stored user info.
    TUserInfo& user = AppInfo->UserInfo();
    // The owner number and name are set only at login; a refresh keeps the ones that login stored.
    if (!refresh) {
        // The number names the owner's database folder: anything but letters and digits is refused.
        if (!TDBHandler::IsValidOwnerNumber(login.OwnerNo)) {
            PrintLog(5,
                     QStringLiteral("ProcessLoginProcess: refused, Owner_No is not letters and digits - ") +
                         LogQuote(login.OwnerNo));
            lbLoginMessage->setText(kAbnormalAnswer);
            co_return false;
        }
        user.SetUserName(login.OwnerName);
        user.SetUserNumber(login.OwnerNo);
        pnShopRow->show();
        // The delivery-agency check runs only with a business number. Its result is ignored, so a
        // failed check does not fail the login; only a closed desk stops it.
        if (!login.BusinessNo.isEmpty()) {
            co_await CheckCrowdUser(login.BusinessNo);
            if (!guard.Current())
                co_return false;
        }
    }
    // Placed after the check, which may have shown the rider row.
    PlaceShopAndRiderRows();

    // Without a shop list the previous shops stay as they were.
    if (!login.HasShopList)
        co_return true;
    // Cleared first, so the answer's shops replace the list instead of being appended to it.
    user.ClearInfo();
    for (const TLoginShop& shop : login.Shops)
        user.AddMediaInfo(shop.ShopNo, shop.ShopName, shop.TakeType, shop.Domain, shop.TakesOrders);
    // With no active shop, the alert is awaited over the dim layer. The info is then cleared again
    // and false returned, so the login page stays. Without a confirm window, the info is only
    // cleared.
    if (user.ActiveMediaCount() == 0) {
        if (FrmBConfirmMessage) {
            ShowDimLayer();
            co_await FrmBConfirmMessage->AwaitAlert(
                QStringLiteral(
                    "PC접수는 바로결제 승인 후\r이용이 가능합니다.\r승인시까지\r조금만 기다려주세요."),
                QStringLiteral("PC 접수"));
            if (!guard.Current())
                co_return false;
            HideDimLayer();
        }
        user.ClearInfo();
        co_return false;
    }
    // The list holds the active shop ids with the owner number appended last; the rest handler
    // receives this list.
    QStringList ids;
    user.GetActiveMediaIds(ids);
    ids.append(user.UserNumber());
    // Only this domain gets the warning value 7, the cancel-reason list and the estimated-time
    // processing; every other domain gets 3.
    if (user.ActiveDomain() == QLatin1String("qveatout")) {
        AppInfo->SetAutoCancelWarn(7);
        // Only the request runs on the worker: an open order window reads the reason list meanwhile.
        auto asked = RunOnWorker([] { return RequestCancelCodes(); });
        const QString codes = co_await asked;
        if (!guard.Current())
            co_return false;
        ApplyCancelCodes(codes);
        AppInfo->ProcessEstimatedTime();
    } else {
        AppInfo->SetAutoCancelWarn(3);
    }
    // The rest handler is made at the first applied shop list; later answers only replace its
    // store list. Its hand-over hold asks whether an order request is running.
    if (FRestHandler) {
        FRestHandler->SetStoreList(ids);
    } else {
        FRestHandler = std::make_unique<TRestHandler>(ids, *this);
        FRestHandler->SetEvents(this);
        FRestHandler->SetHandOverHold([this] { return FOrderLink->RequestRunning(); });
    }
    // The live check's shared request carries the tokens of this login.
    FSingleRequest = std::make_shared<TSingleRequest>();
    co_return true;
}

// Asks for a delivery-agency token with the business number. On success it stores the token, shows
// the delivery-agency tab button and the rider row, and lays out again. It returns false when the
// desk closed meanwhile or no token could be read.
QCoro::Task<bool> TFrmTavdeskMain::CheckCrowdUser(QString businessNo) {
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("CheckCrowdUser"));
    const QString version = ProgramVersionText();
    auto asked = RunOnWorker([businessNo, version] { return RequestCrowdToken(businessNo, version); });
    const QString answer = co_await asked;
    if (!guard.Current())
        co_return false;
    QString token;
    // Nothing is shown on failure; the owner login goes on without the delivery-agency tab.
    if (!ReadAccessToken(answer, token))
        co_return false;
    SetAppToken(token);
    pnTabButtons[DeliveryTab]->show();
    pnRiderRow->show();
    PlaceShopAndRiderRows();
    ArrangeLayout();
    PrintLog(7, QStringLiteral("LoginCrowd: Check Crowd User Check Succeeded."));
    co_return true;
}

// Delivery-agency login: one request, with no order store, no polls and no chat. On a true result,
// RunLogin switches to the delivery-agency tab.
QCoro::Task<bool> TFrmTavdeskMain::LoginCrowd() {
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("LoginCrowd"));
    TWaitCursor cursor;
    const QString uid = edId->text();
    const QString pwd = edPassword->text();
    const QString version = ProgramVersionText();
    auto asked = RunOnWorker([uid, pwd, version] { return RequestCrowdLogin(uid, pwd, version); });
    const QString answer = co_await asked;
    if (!guard.Current())
        co_return false;
    const nlohmann::ordered_json root = ParseJson(answer);
    if (root.is_discarded()) {
        lbLoginMessage->setText(kAbnormalAnswer);
        PrintLog(9, QStringLiteral("LoginCrowd Failed Invalid Json - ") + LogQuote(answer));
        co_return false;
    }
    // A parsed answer that is not an object fails without a message or a log line.
    if (!root.is_object())
        co_return false;
    const QString rspCode = JsonPairText(root, "rspCode");
    // Any non-empty rspCode counts as a refusal here, with no numeric threshold as in
    // ProcessLoginProcess.
    if (!rspCode.isEmpty()) {
        lbLoginMessage->setText(ResultCodeToMessage(rspCode));
        PrintLog(9, QStringLiteral("LoginCrowd Failed - ") + LogQuote(answer));
        co_return false;
    }
    // The token is stored as read, so an answer without accessToken still counts as a success.
    SetAppToken(JsonPairText(root, "accessToken"));
    pnTabButtons[DeliveryTab]->show();
    // Hiding the shop row lets the rider row take the full width in PlaceShopAndRiderRows.
    pnShopRow->hide();
    pnRiderRow->show();
    PlaceShopAndRiderRows();
    PrintLog(7, QStringLiteral("LoginCrowd: Check Crowd User Check Succeeded."));
    co_return true;
}

void TFrmTavdeskMain::PlaceShopAndRiderRows() {
    // The two rows share one line: the shop row takes the full width while the rider row is hidden;
    // the rider row sits 11 pixels right of a shown shop row, or at the row's start without it.
    const int left = pnOwnerRow->x();
    const int width = pnOwnerRow->width();
    if (pnRiderRow->isHidden()) {
        pnShopRow->setGeometry(left, pnShopRow->y(), width, pnShopRow->height());
    } else if (pnShopRow->isHidden()) {
        pnRiderRow->setGeometry(left, pnRiderRow->y(), width, pnRiderRow->height());
    } else {
        // For example, with a width of 500: half = (500 - 11) / 2 = 244. The shop row is 244 wide,
        // and the rider row starts 255 to the right and is 500 - 244 - 11 = 245 wide.
        const int half = (width - 11) / 2;
        pnShopRow->setGeometry(left, pnShopRow->y(), half, pnShopRow->height());
        pnRiderRow->setGeometry(left + half + 11, pnRiderRow->y(), width - half - 11, pnRiderRow->height());
    }
    // The settings button is found by name and kept 16 pixels from the shop row's new right edge;
    // it is skipped when absent.
    if (auto* button = pnShopRow->findChild<QWidget*>(QStringLiteral("btnShopSetting")))
        button->move(pnShopRow->width() - button->width() - 16, button->y());
    PlaceShopCount();
}

// Sends no logout request; SendLogout runs only when the desk closes. The keychain entry is
// forgotten only when auto-login had remembered one.
void TFrmTavdeskMain::LogoutClick() {
    PrintLog(3, btnLogout->objectName() + QStringLiteral(" is Clicked"));
    if (AppInfo) {
        if (AppInfo->IsAutoLogin())
            FPasswordVault->Forget({AppInfo->UserId()});
        AppInfo->SetIsAutoLogin(false);
        AppInfo->SetUserId(QString());
        AppInfo->SetPassword(QString());
    }
    edId->clear();
    edPassword->clear();
    SetEditFrame(edId, false);
    SetEditFrame(edPassword, false);
    // All polls and the chat tick stop before the page switches, so nothing keeps running for the
    // old login.
    tmCheckNewOrder.stop();
    tmAutoCommit.stop();
    tmIminentCancelation.stop();
    StopChat();
    StopNewOrderAlarm();
    pcMain->SetActivePageIndex(LoginPage);
    if (FLinks.CloseAllTrayPopups)
        FLinks.CloseAllTrayPopups();
    // The owner's order must not stay on screen for whoever comes to the counter next.
    if (orders::TFrmOrderDetail* window = FOrdersTab ? FOrdersTab->OrderWindowIfBuilt() : nullptr;
        window && window->isVisible())
        window->CloseDetail();
    // The login is renewed before the store is retired, in the same order as a successful owner
    // login.
    FLogin.Renew();
    RetireStore();
}

// StopChat runs first, so a repeated login never leaves an earlier tick running; without a chat
// link, nothing starts.
void TFrmTavdeskMain::StartChat() {
    StopChat();
    if (!AppInfo || !FLinks.ChatLogin)
        return;
    const TUserInfo& owner = AppInfo->UserInfo();
    // Not awaited: the polls start at once, whatever the chat service does.
    StartChatTick(owner.UserNumber(), owner.UserName());
}

// The tick timer starts only if registration succeeded and the login that asked for it is still
// current.
QCoro::Task<> TFrmTavdeskMain::StartChatTick(QString ownerNo, QString ownerName) {
    const TSessionGuard login = FLogin.Guard(QStringLiteral("StartChat"));
    // True only when the installation names a chat service and the owner could be registered.
    const bool registered = co_await FLinks.ChatLogin(ownerNo, ownerName);
    if (registered && login.Current())
        tmCheckNewMessage.start();
}

// Called from StartChat, LogoutClick, FormClose and FormDestroy. It stops the tick before the
// link's logout.
void TFrmTavdeskMain::StopChat() {
    tmCheckNewMessage.stop();
    if (FLinks.ChatLogout)
        FLinks.ChatLogout();
}

// Used as FLogout by FinishClose. It clears the tokens, closes the tray popups, then sends the
// request from a worker.
QCoro::Task<> TFrmTavdeskMain::SendLogout() {
    ClearTokens();
    if (FLinks.CloseAllTrayPopups)
        FLinks.CloseAllTrayPopups();
    // Sent as the desk closes: the close waits for the answer, but only briefly.
    // RequestLogout writes "Logout Result: " with the answer.
    auto asked = RunOnWorker([] { return RequestLogout(GetMacAddress()); });
    const std::optional<QString> answer = co_await AwaitWithin(asked, kLogoutWait);
    if (!answer)
        PrintLog(1, QStringLiteral("Logout: no answer in time; the desk closes"));
}

int TFrmTavdeskMain::CurrentPage() const {
    return pcMain->ActivePageIndex();
}

int TFrmTavdeskMain::CurrentTab() const {
    return pcContent->ActivePageIndex();
}

// Returns 0 before the orders frame exists, without building it.
int TFrmTavdeskMain::ListIndex() const {
    return FOrdersTab ? FOrdersTab->ListIndex() : 0;
}

// The delivery-agency frame is built on its first selection; BuildDeliveryTab returns at once
// after that. The same index selects the button and the page.
void TFrmTavdeskMain::SelectTab(int index) {
    if (index == DeliveryTab)
        BuildDeliveryTab(tsDelivery);
    FTabGroup->SetActiveIndex(index);
    pcContent->SetActivePageIndex(index);
    daDurarChange();
}

// OrdersFrame builds the orders frame if it is still missing.
void TFrmTavdeskMain::SelectList(int index) {
    OrdersFrame()->ListButtons().SetActiveIndex(index);
    daDurarChange();
}

// Always lays out first. The orders tab then refreshes its lists and the config tab reloads its
// settings; the delivery-agency tab gets only the layout.
void TFrmTavdeskMain::daDurarChange() {
    ArrangeLayout();
    if (pcContent->ActivePageIndex() == OrdersTab)
        OrdersFrame()->daDurarChange();
    else if (pcContent->ActivePageIndex() == ConfigTab)
        LoadConfig();
}

} // namespace tav::desk
