/*
 * Drives the desk window through DeskSession against the order server simulator to check the owner
 * and delivery-agency logins end to end. Each slot builds its own DeskSession, opens the desk,
 * logs in through the login page, and then checks the window's pages and timers, the global
 * AppInfo and DBHandler objects, the tokens, the day's log lines and the files left on disk. init
 * empties the log folder before each test and cleanup clears the tokens after it, so no test sees
 * another's log lines or login. The data-driven slots pair a _data function that adds rows with a
 * test that fetches its columns.
 */
#include "DeskTestSupport.h"
#include "KeychainSteps.h"
#include "core/AsyncStep.h"
#include "core/Cipher.h"
#include "desk/BlackLayer.h"
#include "desk/PasswordVault.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrdersTab.h"
#include "net/Tokens.h"
#include "platform/Paths.h"
#include "platform/UserSettings.h"
#include "store/DBHandler.h"

#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <qplatformdefs.h>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;

// The owner and delivery-agency logins against the order server simulator over real HTTPS.
class TestDeskLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends QStandardPaths to test-specific locations, so the settings, data and log
    // files the desk writes stay out of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Emptying the log folder before every test leaves TodayLogLines with this test's lines alone;
    // the contains and filter-count checks below depend on that.
    void init() { QDir(LogFolderPath()).removeRecursively(); }
    // Clearing the tokens after every test keeps one test's login from carrying into the next
    // one's token checks.
    void cleanup() { ClearTokens(); }

    void ownerLoginStartsPolling() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QCOMPARE(s.main().CurrentPage(), int(Main::LoginPage));
        QVERIFY(s.main().IdEdit()->text().isEmpty());
        // Auto-login is switched on before the login, so AppInfo keeps the id, the password and
        // the auto-login flag checked below.
        s.main().SetAutoLogin(true);
        QVERIFY(s.Login());
        // A successful owner login lands on the orders tab with the waiting list shown, polling
        // and auto-commit running and the imminent timer idle.
        QCOMPARE(s.main().CurrentTab(), int(Main::OrdersTab));
        QCOMPARE(s.main().ListIndex(), int(Main::ListWaiting));
        QVERIFY(s.main().PollTimer().isActive());
        QVERIFY(s.main().AutoCommitTimer().isActive());
        QVERIFY(!s.main().ImminentTimer().isActive());
        QVERIFY(!XAuthToken().isEmpty());
        QVERIFY(DBHandler);
        QCOMPARE(AppInfo->UserInfo().UserNumber(), QString::fromLatin1(SimulatorFixture::kDemoOwnerNo));
        QCOMPARE(AppInfo->UserInfo().ActiveMediaCount(), 3);
        QVERIFY(AppInfo->IsAutoLogin());
        QCOMPARE(AppInfo->UserId(), u"demo"_s);
        QCOMPARE(AppInfo->Password(), u"demo1234!"_s);
        // the demo owner has a business number: the delivery-agency token came with it
        QVERIFY(!AppToken().isEmpty());
        // This log line shows the delivery-agency check that comes with an owner who has a
        // business number.
        QVERIFY(TodayLogLines().contains(u"LoginCrowd: Check Crowd User Check Succeeded."_s));
        QVERIFY(s.main().OkButton()->isEnabled());
        // the settings tab shows the owner and his shops
        s.main().SelectTab(Main::ConfigTab);
        QCOMPARE(s.main().ConfigText(u"lbOwnerName"_s), u"홍길동사장님"_s);
        QCOMPARE(s.main().ConfigText(u"lbShopCount"_s), u"3개 업소 주문접수 중"_s);
        QCOMPARE(s.main().ConfigText(u"lbPrinterPort"_s), u"미설정"_s);
        // QTRY is needed because the version text comes from a separate request that ends after
        // the login has returned.
        QTRY_VERIFY(!s.main().ConfigText(u"lbVersionText"_s).isEmpty()); // asked on its own
    }

    // What the desk writes holds orders, answers and the stored password: the owner's alone.
    void filesAfterLoginAreTheOwnersAlone() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        s.main().SetAutoLogin(true);
        QVERIFY(s.Login());
        // Returns only the permission bits of the path, so a regular file with st_mode 0100600
        // gives 0600; a failed stat gives -1, which matches no expected mode.
        const auto mode = [](const QString& path) {
            QT_STATBUF st;
            return QT_STAT(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        const QString folder =
            TDBHandler::DatabaseFolder(QString::fromLatin1(SimulatorFixture::kDemoOwnerNo));
        // Every folder must be 0700 and every file 0600, so only the desk's own user can read
        // orders, answers, logs or the settings.
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(platform::DeskDataFolder()), 0700);
        QCOMPARE(mode(platform::DeskDataFolder() + u"/DB"_s), 0700);
        QCOMPARE(mode(DBHandler->FileName()), 0600);
        QCOMPARE(mode(LogFolderPath()), 0700);
        // The log file is named after today's date as platform::Now gives it.
        QCOMPARE(mode(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date()))), 0600);
        const auto settings = platform::OpenUserSettings();
        QVERIFY(settings);
        QCOMPARE(mode(settings->fileName()), 0600);
    }

    // An order file that cannot be read is kept aside, a new one is made, and the owner is told.
    void damagedOrderFileIsReported() {
        DeskSession s;
        QVERIFY(s.started);
        const QString folder =
            TDBHandler::DatabaseFolder(QString::fromLatin1(SimulatorFixture::kDemoOwnerNo));
        QVERIFY(QDir().mkpath(folder));
        // Eight kilobytes of the letter x, written where the order file goes before any login
        // opens it, make an order file the handler cannot read.
        QFile damaged(folder + TDBHandler::DatabaseFileName());
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(8192, 'x'));
        damaged.close();
        s.Open();
        QVERIFY(s.Login());
        // DamagedFileKept names where the unreadable file was put aside; it must be set and the
        // file must still exist there.
        QVERIFY(!DBHandler->DamagedFileKept().isEmpty());
        QVERIFY(QFileInfo::exists(DBHandler->DamagedFileKept()));
        QVERIFY(desk::FrmStatusPopup->isVisible());
        QCOMPARE(desk::FrmStatusPopup->Text(),
                 u"주문 저장 파일이 손상되어 새로 만들었습니다.\n손상된 파일은 따로 보관했습니다."_s);
    }

    void loginFailures_data() {
        // case_ picks the failure to cause, message is the text the login page must show, and
        // popup is the status popup's text, empty when no popup may show.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("popup");
        QTest::newRow("wrong password")
            << u"password"_s << u"* 아이디와 비밀번호를 확인해주세요."_s << QString();
        QTest::newRow("refused connection")
            << u"refused"_s << u"로그인 실패(10061)"_s << u"네트워크 연결을 확인해주세요."_s;
        QTest::newRow("non-JSON answer")
            << u"nonjson"_s << u"비정상적인 결과를 받았습니다. 잠시 후 다시 시도해주세요."_s << QString();
        QTest::newRow("empty id") << u"noid"_s << u"* 아이디를 입력해주세요."_s << QString();
        QTest::newRow("empty password") << u"nopassword"_s << u"* 비밀번호를 입력해주세요."_s << QString();
    }
    void loginFailures() {
        QFETCH(QString, case_);
        QFETCH(QString, message);
        QFETCH(QString, popup);
        DeskSession s;
        QVERIFY(s.started);
        if (case_ == u"refused"_s) {
            // a port nothing listens on: the simulator is stopped after writing Pref.ini
            s.sim.Stop();
        } else if (case_ == u"nonjson"_s) {
            // This fault makes the simulator answer the login path with an HTML body instead of
            // JSON.
            QVERIFY(s.sim.AddFault(
                {{"kind", "non_json"}, {"path", "/api/v2/auth/PC"}, {"body", "<html>busy</html>"}}));
        }
        s.Open();
        // Only "noid" sends an empty id; "password" sends "wrong", "nopassword" sends an empty
        // password, and every other case sends the demo password.
        const char* uid = case_ == u"noid"_s ? "" : SimulatorFixture::kDemoUid;
        const char* pwd = case_ == u"password"_s     ? "wrong"
                          : case_ == u"nopassword"_s ? ""
                                                     : SimulatorFixture::kDemoPassword;
        // Whatever the failure, the desk stays on the login page with no polling, no database
        // handler and the OK button usable again.
        QVERIFY(!s.Login(uid, pwd));
        QCOMPARE(s.main().LoginMessage(), message);
        QCOMPARE(s.main().CurrentPage(), int(Main::LoginPage));
        QVERIFY(!s.main().PollTimer().isActive());
        QVERIFY(!DBHandler);
        QVERIFY(s.main().OkButton()->isEnabled());
        // The status popup must show exactly when the row names a popup text.
        QCOMPARE(desk::FrmStatusPopup->isVisible(), !popup.isEmpty());
        if (!popup.isEmpty())
            QCOMPARE(desk::FrmStatusPopup->Text(), popup);
        // typing clears the message
        QTest::keyClick(s.main().IdEdit(), Qt::Key_A);
        QVERIFY(s.main().LoginMessage().isEmpty());
    }

    // The owner number names a folder: one that could leave the database folder refuses the login.
    void ownerNumberMustBeLettersAndDigits_data() {
        // ownerNo replaces the first account's Owner_No in the simulator; accepted says whether
        // that login must succeed.
        QTest::addColumn<QString>("ownerNo");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("../x") << u"../x"_s << false;
        QTest::newRow("a/b") << u"a/b"_s << false;
        QTest::newRow("..") << u".."_s << false;
        // A single space is refused as well, not only values with dots or slashes.
        QTest::newRow("blank") << u" "_s << false;
        QTest::newRow("valid") << u"1000234"_s << true;
    }
    void ownerNumberMustBeLettersAndDigits() {
        QFETCH(QString, ownerNo);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QFile source(qEnvironmentVariable("TAV_SOURCE_DIR") + u"/tools/simulator/simulator-accounts.json"_s);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // ordered_json keeps the file's key order when the edited accounts are dumped back out.
        auto accounts = nlohmann::ordered_json::parse(source.readAll().toStdString());
        accounts["accounts"][0]["Owner_No"] = ownerNo.toStdString();
        QFile file(dir.filePath(u"accounts.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(accounts.dump()));
        file.close();
        SimulatorFixture::Options options;
        options.AccountsFile = file.fileName();
        // The simulator is started with the edited accounts file instead of the one in the source
        // folder.
        DeskSession s({}, options);
        QVERIFY(s.started);
        s.Open();
        QCOMPARE(s.Login(), accepted);
        QCOMPARE(s.main().PollTimer().isActive(), accepted);
        QCOMPARE(DBHandler != nullptr, accepted);
        // An accepted number needs only the login, polling and database checks above; the rest
        // checks how a refusal looks.
        if (accepted)
            return;
        QCOMPARE(s.main().CurrentPage(), int(Main::LoginPage));
        QCOMPARE(s.main().LoginMessage(), u"비정상적인 결과를 받았습니다. 잠시 후 다시 시도해주세요."_s);
        QVERIFY(TodayLogLines().contains(
            u"ProcessLoginProcess: refused, Owner_No is not letters and digits - "_s + ownerNo));
        // A refused number must not become the current owner number.
        QVERIFY(AppInfo->UserInfo().UserNumber() != ownerNo);
    }

    void allShopsInactive() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QString alert;
        // Clicks OK on the confirm message as soon as it shows and keeps its text in alert for the
        // check below.
        AnswerWhenShown(
            *desk::FrmBConfirmMessage,
            [] { QTest::mouseClick(desk::FrmBConfirmMessage->OkButton(), Qt::LeftButton); }, &alert);
        QVERIFY(!s.Login(SimulatorFixture::kInactiveUid, SimulatorFixture::kInactivePassword));
        QCOMPARE(alert, u"PC접수는 바로결제 승인 후\n이용이 가능합니다.\n승인시까지\n조금만 기다려주세요."_s);
        QCOMPARE(s.main().CurrentPage(), int(Main::LoginPage));
        QVERIFY(!s.main().PollTimer().isActive());
        // Every shop of this account is inactive, so the active count is zero and no database is
        // opened.
        QCOMPARE(AppInfo->UserInfo().ActiveMediaCount(), 0);
        QVERIFY(!DBHandler);
    }

    void autoLoginAfterFirstShow() {
        DeskSession s;
        QVERIFY(s.started);
        {
            // remembered from an earlier run
            auto info = s.env.makeAppInfo();
            info->SetUserId(u"demo"_s);
            info->SetPassword(u"demo1234!"_s);
            info->SetIsAutoLogin(true);
        }
        // The windows are built by hand instead of through Open, so the notice-check link can be
        // replaced before the window is first shown.
        s.windows = std::make_unique<desk::DeskWindows>();
        int checksBeforeLogin = -1;
        s.main().Links().CheckEmergencyNotice = [&]() -> QCoro::Task<> {
            ++s.counters.noticeChecks;
            co_return;
        };
        // Notes how many notice checks had run at the moment the login succeeded; one proves the
        // check came before the login.
        connect(&s.main(), &Main::LoginSucceeded, this, [&] { checksBeforeLogin = s.counters.noticeChecks; });
        s.main().show();
        // Showing the window starts the auto-login from the remembered id and password.
        QTRY_COMPARE(s.main().CurrentPage(), int(Main::MainPage));
        QCOMPARE(checksBeforeLogin, 1); // the notice check ran first
        QVERIFY(s.main().AutoLogin());
        QCOMPARE(s.main().IdEdit()->text(), u"demo"_s);
    }

    // No session bus here, so no keychain: asked again once after the retry delay, then the password
    // is kept in its enciphered stored form and the settings tab says so.
    void rememberedPasswordWithoutKeychain() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        // A short retry delay makes the second keychain attempt come soon, so the fallback is
        // reached well within the timeout.
        s.main().PasswordVault().SetRetryDelay(std::chrono::milliseconds(300));
        s.main().SetAutoLogin(true);
        QVERIFY(s.Login());
        QTRY_VERIFY_WITH_TIMEOUT(s.main().PasswordVault().KeptInSettingsFile(), 20000);
        const QString password = QString::fromLatin1(SimulatorFixture::kDemoPassword);
        // The cipher key is AuthKeyPrefix followed by the user id; deciphering the stored value
        // with it must give back the password.
        const QString key = AppInfo->AuthKeyPrefix() + u"demo"_s;
        QTRY_COMPARE(DecryptString(StoredPasswordValue(s.env), key), password);
        // The stored form must not hold the password as plain text.
        QVERIFY(!StoredPasswordValue(s.env).contains(password));
        const QStringList lines = TodayLogLines();
        // Each of these log lines appears exactly once: one failed storing attempt and one switch
        // to the settings file.
        QCOMPARE(lines.filter(u"PasswordVault: storing: no keychain answered"_s).size(), 1);
        QCOMPARE(lines.filter(u"the password is kept in the settings file, enciphered"_s).size(), 1);
        s.main().SelectTab(Main::ConfigTab);
        const auto* note = s.main().ConfigPage()->findChild<QLabel*>(u"lbPasswordNote"_s);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), u"이 PC에는 암호 보관함이 없어 설정 파일에 저장합니다"_s);

        // the logout forgets it, and the note goes with it
        s.main().LogoutClick();
        // The note hides at once, while the stored value is removed later, hence QTRY on the next
        // check.
        QVERIFY(note->isHidden());
        QTRY_COMPARE(StoredPasswordValue(s.env), QString());
    }

    void firstStartEmptyRegistry() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        // With empty settings the service type is 1, auto-login is off and both edits are empty.
        QCOMPARE(AppInfo->ServiceType(), 1);
        QVERIFY(!s.main().AutoLogin());
        QVERIFY(s.main().IdEdit()->text().isEmpty());
        QVERIFY(s.main().PasswordEdit()->text().isEmpty());
        // The id edit must hold the focus, unless the window never became active, as may happen in
        // a headless run.
        QCOMPARE(QApplication::focusWidget() == s.main().IdEdit() || !s.main().isActiveWindow(), true);
    }

    // The login's requests (login, cancel codes, update check) wait in the application's own loop.
    void loginWaitsWithoutNestedLoop() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        // Delays one POST to the login path by 300 ms, so the login is still waiting when the
        // checks below run.
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", 300},
                                {"path", "/api/v2/auth/PC/"},
                                {"method", "POST"},
                                {"count", 1}}));
        // Resets the deepest event-loop level seen while waiting, so the later check covers this
        // login alone.
        ResetDeepestWaitLoopLevel();
        s.main().IdEdit()->setText(QString::fromLatin1(SimulatorFixture::kDemoUid));
        s.main().PasswordEdit()->setText(QString::fromLatin1(SimulatorFixture::kDemoPassword));
        // The click handler returns while the delayed request is still open, so the login counts
        // as running right after it.
        s.main().lbOkClick();
        QVERIFY(s.main().LoginRunning());
        QVERIFY(!s.main().OkButton()->isEnabled()); // a second press does nothing meanwhile
        QTRY_VERIFY(!s.main().LoginRunning());
        QCOMPARE(s.main().CurrentPage(), int(Main::MainPage));
        // Zero means no nested event loop was entered while the login's requests were answered.
        QCOMPARE(DeepestWaitLoopLevel(), 0);
        QVERIFY(s.main().OkButton()->isEnabled());
    }

    void logoutAndSecondLogin() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        // An order open at the logout closes with it: the next owner does not see it.
        const QString tranId = QString::fromStdString(s.sim.EnqueueOrder(SimulatorFixture::kChickenShop));
        QVERIFY(PollOnce(s.main()));
        s.main().OrdersFrame()->ShowOrderDetail(tranId);
        orders::TFrmOrderDetail& window = *s.main().OrderWindow();
        QTRY_VERIFY(window.isVisible());
        QCOMPARE(window.TranId(), tranId);
        // The tray-closed count is taken before the logout, which must raise it by exactly one.
        const int closedBefore = s.counters.trayClosed;
        s.main().LogoutClick();
        QVERIFY(window.isHidden());
        QCOMPARE(s.main().CurrentPage(), int(Main::LoginPage));
        QVERIFY(!s.main().PollTimer().isActive());
        QVERIFY(!s.main().AutoCommitTimer().isActive());
        QVERIFY(!DBHandler);
        // The logout also forgets the auto-login flag and the user id.
        QVERIFY(!AppInfo->IsAutoLogin());
        QVERIFY(AppInfo->UserId().isEmpty());
        QCOMPARE(s.counters.trayClosed, closedBefore + 1);
        QVERIFY(TodayLogLines().contains(u"btnLogout is Clicked"_s));
        // the next owner: the polling list is renewed
        QVERIFY(s.Login(SimulatorFixture::kOtherUid, SimulatorFixture::kOtherPassword));
        QCOMPARE(AppInfo->UserInfo().UserNumber(), QString::fromLatin1(SimulatorFixture::kOtherOwnerNo));
        QVERIFY(s.main().PollTimer().isActive());
    }

    // The next login writes the order file anew without the orders older than 90 days, through the
    // desk's own login; what the owner has now stays, in the same private file.
    void nextLoginLeavesOldOrdersOut() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        const QString tranId = QString::fromStdString(s.sim.EnqueueOrder(SimulatorFixture::kChickenShop));
        QVERIFY(PollOnce(s.main()));
        QVERIFY(DBHandler->GetItem(tranId));
        const QString fileName = DBHandler->FileName();
        // A row dated 91 days back is written straight into OrderList, one day past the 90-day
        // limit, so the next login must leave it out.
        auto old = DBHandler->Database().Prepare(
            "INSERT INTO OrderList (TranId, MediaId, OrderDateTime, OrderStatus, JSON) VALUES ('OLD1', 'M1', "
            ":At, 4, '')");
        old->Bind(":At", platform::Now().addDays(-91).toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(old->Execute(), 1);
        // The prepared statement is released before the logout takes the database handler away.
        old.reset();
        s.main().LogoutClick();
        QVERIFY(!DBHandler);

        QVERIFY(s.Login());
        // The rewritten order file keeps the same name, the current order and mode 0600, and no
        // .rewrite file is left beside it.
        QCOMPARE(DBHandler->FileName(), fileName);
        QVERIFY(DBHandler->GetItem(tranId));
        QVERIFY(!DBHandler->GetItem(u"OLD1"_s));
        QVERIFY(!QFileInfo::exists(fileName + u".rewrite"_s));
        QT_STATBUF st;
        QCOMPARE(QT_STAT(QFile::encodeName(fileName).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void crowdLogin() {
        DeskSession s;
        QVERIFY(s.started);
        {
            auto info = s.env.makeAppInfo();
            // Service type 2, written to the settings before the desk opens, makes the login a
            // delivery-agency login.
            info->SetServiceType(2);
        }
        s.Open();
        QVERIFY(s.Login(SimulatorFixture::kCrowdUser, SimulatorFixture::kCrowdPassword));
        // A delivery-agency login shows the delivery tab, gets the agency token, and neither polls
        // orders nor opens a database.
        QCOMPARE(s.main().CurrentTab(), int(Main::DeliveryTab));
        QVERIFY(!AppToken().isEmpty());
        QVERIFY(!s.main().PollTimer().isActive());
        QVERIFY(!DBHandler);
    }

    void settingsDialogOpensOnce() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        s.main().SelectTab(Main::ConfigTab);
        QWidget* button = s.main().ConfigPage()->findChild<QWidget*>(u"btnShopSetting"_s);
        QVERIFY(button);
        int opened = 0;
        bool dimmed = false;
        // The dialog link is replaced; the second click inside it happens while the first is still
        // being handled, and opened must stay at one.
        s.main().Links().ShowMediaInfo = [&](QWidget*) {
            ++opened;
            dimmed = desk::frmBlackLayer->isVisible();
            // a second click while the dialog is open opens nothing
            QTest::mouseClick(button, Qt::LeftButton);
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(dimmed);
        QVERIFY(!desk::frmBlackLayer->isVisible());
        QVERIFY(TodayLogLines().contains(u"btnShopSetting is Clicked"_s));
    }

    void floatingSwitchStartsOnce() {
        DeskSession s;
        QVERIFY(s.started);
        // a stand-in Tavfloat that counts its starts
        const QString count = QDir(s.env.programFolder()).filePath(u"tavfloat-starts.txt"_s);
        // A shell script is written where the desk looks for Tavfloat; each start of it appends
        // one line to the count file.
        QFile script(platform::SiblingProgramPath(u"Tavfloat"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started >> \"" + count.toUtf8() + "\"\n");
        script.close();
        // Owner-only execute permission lets the desk start the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        s.Open();
        QVERIFY(s.Login());
        s.main().SelectTab(Main::ConfigTab);
        QWidget* on = s.main().ConfigPage()->findChild<QWidget*>(u"pnFloatingOn"_s);
        QTest::mouseClick(on, Qt::LeftButton);
        QVERIFY(AppInfo->UseFloatingMenu());
        QTest::mouseClick(on, Qt::LeftButton); // already on: no second start
        // After two clicks on the "on" panel, its tag property holds 1.
        QCOMPARE(on->property("tag").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(count), 10000);
        // The extra wait after the first line appears gives any second start time to write its own
        // line.
        QTest::qWait(500);
        QFile starts(count);
        QVERIFY(starts.open(QIODevice::ReadOnly));
        QCOMPARE(starts.readAll().count("started"), 1);
    }

    void destroyOrder() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        // the tray popups go after the database and before the settings object
        bool databaseGone = false, settingsAlive = false;
        // The hook runs while the windows are destroyed and records which globals still exist at
        // that moment.
        s.main().Links().CloseAllTrayPopups = [&] {
            databaseGone = DBHandler == nullptr;
            settingsAlive = AppInfo != nullptr;
        };
        s.windows.reset();
        QVERIFY(databaseGone);
        QVERIFY(settingsAlive);
        // Once the windows are gone, the settings object is gone too.
        QVERIFY(!AppInfo);
    }

    void closeSendsLogout() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        // The logout function sends the real logout request, so closing the window has to wait for
        // its answer.
        s.main().SetLogoutFunction([&s] { return s.main().SendLogout(); });
        QVERIFY(s.main().close());
        // The token is cleared as soon as the window closes, before the logout is answered.
        QVERIFY(XAuthToken().isEmpty());
        // the desk ends once the logout is answered
        QTRY_VERIFY(TodayLogLines().contains(
            u"=========================SYSTEM FINALIZED========================="_s));
        const QStringList lines = TodayLogLines();
        const auto logout = std::find_if(lines.begin(), lines.end(),
                                         [](const QString& l) { return l.startsWith(u"Logout Result: "_s); });
        QVERIFY(logout != lines.end());
        // The finalized line must come after the logout result line; this compares its index with
        // the logout line's offset.
        QVERIFY(lines.indexOf(u"=========================SYSTEM FINALIZED========================="_s) >
                logout - lines.begin());
    }
};

// QTEST_MAIN builds the application and runs each private slot in turn, with init before and
// cleanup after every test.
QTEST_MAIN(TestDeskLogin)
#include "test_desklogin.moc"
