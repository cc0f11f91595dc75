// The running desk's polling against the simulator when something happens in the middle of it: the
// owner's tokens stay with the order server, a logout, another login or an order action during a
// poll, a live check replaced under its worker, a kept connection the server dropped.
#include "DeskTestSupport.h"
#include "TaskOutcome.h"
#include "alerts/EmergencyNotice.h"
#include "core/AsyncStep.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrdersTab.h"
#include "net/Tokens.h"
#include "platform/Paths.h"
#include "store/DBHandler.h"
#include "store/OrderNotifier.h"
#include "store/OrderStatus.h"

#include <QDateTime>
#include <QStandardPaths>
#include <QThread>
#include <optional>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;
using Json = nlohmann::ordered_json;

namespace {

const char* const kTokenHeaders[] = {"X-Auth", "X-MchN", "X-APP-TOKEN"};

bool HasHeader(const Json& request, const char* name) {
    if (!request.contains("headers"))
        return false;
    for (const auto& [key, value] : request["headers"].items())
        if (QString::fromStdString(key).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The deepest event-loop level at which this thread's timers ran while the probe lives: 0 while
// the steps wait in the test's own event handling, 1 or more inside a nested loop (a wait spun in a
// loop, a modal box's exec()).
class LoopLevelProbe {
public:
    LoopLevelProbe() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_deepest = std::max(m_deepest, QThread::currentThread()->loopLevel()); });
        m_timer.start();
    }
    int Deepest() const { return m_deepest; }

private:
    QTimer m_timer;
    int m_deepest = 0;
};

// A notice whose time window is open now, with one button, "확인", that continues.
Json OpenNotice() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {{"Title", "안내"},
            {"Content", "공지"},
            {"Unix_Tm_S", std::to_string(now - 60)},
            {"Unix_Tm_E", std::to_string(now + 3600)},
            {"Btn_List", Json::array({{{"Btn_Nm", "확인"}, {"Land_Ty", "continue"}}})}};
}

// Presses "확인" once the popup is shown; `closeCheck`: its 10-second close check runs once first.
void AnswerWhenShown(desk::TFrmTavdeskMain& main, alerts::TfrmEmergencyPopup* popup, bool* answered,
                     bool closeCheck) {
    RepeatUntil(&main, [popup, answered, closeCheck] {
        if (!popup->isVisible())
            return false;
        if (closeCheck)
            popup->tmCheckCloseTimer();
        popup->lbBtn1Click(1);
        *answered = true;
        return true;
    });
}

const QString kCycleEndedLine = u"tmCheckNewOrderTimer: the login ended during the wait; the step ends"_s;

// The owner's notes, in order.
class NoteRecorder : public TOrderNotifier {
public:
    void ShowStateChange(TMessageType type, const QString& orderNo, const QString& message) override {
        notes.append(u"%1 %2 %3"_s.arg(int(type)).arg(orderNo, message));
    }
    QStringList notes;
};

} // namespace

class TestDeskPoll : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        QDir(LogFolderPath()).removeRecursively();
        QDir(platform::GetLocalAppDataPath() + u"/Tavdesk/DB"_s).removeRecursively();
    }
    void cleanup() { ClearTokens(); }

    // The notice, its close check and the version check carry no login token, while the
    // order server's requests do.
    void tokensOnlyToTheOrderServer() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open(true);
        QVERIFY(s.Login());
        StopTimers(s.main());
        QVERIFY(!AppToken().isEmpty()); // the demo owner has a business number: both tokens are set
        QVERIFY(s.sim.SetNotice(OpenNotice().dump()));
        const long long before = LastSeq(s.sim);
        auto* popup = s.main().findChild<alerts::TfrmEmergencyPopup*>();
        QVERIFY(popup);
        bool answered = false;
        AnswerWhenShown(s.main(), popup, &answered, true);
        QVERIFY(PollOnce(s.main()));
        QVERIFY(answered);
        s.main().SelectTab(Main::ConfigTab); // the version row asks the update source
        // the close check's fetch, answered on its own
        QTRY_COMPARE(MatchingRequests(s.sim, before, "GET", "/cache/info/sb/pcnotice_v1.json").size(),
                     size_t(2));

        const std::vector<Json> notices =
            MatchingRequests(s.sim, before, "GET", "/cache/info/sb/pcnotice_v1.json");
        const std::vector<Json> versions = MatchingRequests(s.sim, before, "GET", "/update/version.json");
        const std::vector<Json> polls = MatchingRequests(s.sim, before, "GET", "/api/v2/ord/PC/");
        QCOMPARE(notices.size(), size_t(2));
        QCOMPARE(notices[0].value("server", ""), std::string("https")); // the notice over https only
        QCOMPARE(versions.size(), size_t(1));
        QVERIFY(!polls.empty());
        const std::pair<const char*, Json> rows[] = {
            {"notice GET of the cycle", notices[0]},
            {"close check GET", notices[1]},
            {"version GET", versions[0]},
        };
        for (const auto& [row, request] : rows)
            for (const char* header : kTokenHeaders)
                QVERIFY2(!HasHeader(request, header),
                         qPrintable(u"%1 carries %2"_s.arg(QLatin1String(row), QLatin1String(header))));
        for (const char* header : kTokenHeaders)
            QVERIFY2(HasHeader(polls.front(), header), header);
    }

    // A logout, or another owner's login, while a poll waits for a document: the document the server
    // handed out is stored once, in the database of the owner whose poll fetched it.
    void handOversGoToThePollingOwner_data() {
        QTest::addColumn<bool>("otherOwnerLogsIn");
        QTest::newRow("logout mid-poll") << false;
        QTest::newRow("another owner's login mid-poll") << true;
    }
    void handOversGoToThePollingOwner() {
        QFETCH(bool, otherOwnerLogsIn);
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        const std::string tranId = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
        QVERIFY(!tranId.empty());
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", 1500},
                                {"path", std::string("/api/v2/ord/PC/") + SimulatorFixture::kChickenShop},
                                {"method", "GET"},
                                {"count", 1}}));
        const long long before = LastSeq(s.sim);
        bool switched = false;
        bool pollRunning = false;
        RepeatUntil(&s.main(), [&] {
            if (MatchingRequests(s.sim, before, "GET",
                                 std::string("/api/v2/ord/PC/") + SimulatorFixture::kChickenShop)
                    .empty())
                return false;
            pollRunning = s.main().PollRunning() && s.main().CycleRunning();
            s.main().LogoutClick();
            if (otherOwnerLogsIn) {
                s.Login(SimulatorFixture::kOtherUid, SimulatorFixture::kOtherPassword);
                StopTimers(s.main());
            }
            switched = true;
            return true;
        });
        QVERIFY(PollOnce(s.main()));
        QVERIFY(switched);
        QVERIFY(pollRunning);
        QVERIFY(!s.main().PollRunning());
        QCOMPARE(s.main().CurrentPage(), otherOwnerLogsIn ? int(Main::MainPage) : int(Main::LoginPage));
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), int(osNew));
        QCOMPARE(StoredStatus(SimulatorFixture::kOtherOwnerNo, tranId), -1);
        if (otherOwnerLogsIn) {
            // The new owner's desk works on its own database.
            QVERIFY(DBHandler);
            QVERIFY(DBHandler->FileName().contains(QLatin1String(SimulatorFixture::kOtherOwnerNo)));
        }
    }

    // A logout while the cycle waits for the server at any of its steps: the cycle ends there with
    // one log line and without touching the closed store, the wait nests no event loop, a document
    // the server handed out is in the store of the owner who polled, and the next login polls
    // normally.
    void logoutWhileTheCycleWaits_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        const QString owner = QString::fromLatin1(SimulatorFixture::kDemoOwnerNo);
        QTest::newRow("server command") << u"GET"_s << u"/api/v2/node/PC/%1/alert"_s.arg(owner);
        QTest::newRow("emergency notice") << u"GET"_s << u"/cache/info/sb/pcnotice_v1.json"_s;
        QTest::newRow("polls") << u"GET"_s
                               << u"/api/v2/ord/PC/%1"_s.arg(QLatin1String(SimulatorFixture::kChickenShop));
        QTest::newRow("live check") << u"PUT"_s << u"/api/v2/node/PC/%1"_s.arg(owner);
    }
    void logoutWhileTheCycleWaits() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        DeskSession s;
        QVERIFY(s.started);
        s.Open(true);
        QVERIFY(s.Login());
        StopTimers(s.main());
        const std::string first = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
        QVERIFY(!first.empty());
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", 1500},
                                {"path", path.toStdString()},
                                {"method", method.toStdString()},
                                {"count", 1}}));
        const long long before = LastSeq(s.sim);
        const qsizetype linesBefore = TodayLogLines().size();
        bool loggedOut = false;
        RepeatUntil(&s.main(), [&] {
            if (MatchingRequests(s.sim, before, method.toStdString(), path.toStdString()).empty())
                return false;
            s.main().LogoutClick();
            loggedOut = true;
            return true;
        });
        ResetDeepestWaitLoopLevel();
        const LoopLevelProbe probe;
        QVERIFY(PollOnce(s.main()));
        QVERIFY(loggedOut);
        QCOMPARE(probe.Deepest(), 0);
        QCOMPARE(DeepestWaitLoopLevel(), 0);
        QCOMPARE(s.main().CurrentPage(), int(Main::LoginPage));
        QCOMPARE(TodayLogLines().mid(linesBefore).count(kCycleEndedLine), 1);

        const std::string second = s.sim.EnqueueOrder(SimulatorFixture::kBunsikShop);
        QVERIFY(!second.empty());
        QVERIFY(s.Login());
        StopTimers(s.main());
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, first), int(osNew));
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, second), int(osNew));
    }

    // A whole cycle (server command, a notice shown and answered, the polls bringing an order, the
    // live check) waits in the application's own loop only: no wait starts, and no handler runs,
    // inside a nested event loop.
    void fullCycleNestsNoLoop() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open(true);
        QVERIFY(s.Login());
        StopTimers(s.main());
        const std::string tranId = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
        QVERIFY(!tranId.empty());
        QVERIFY(s.sim.SetNotice(OpenNotice().dump()));
        auto* popup = s.main().findChild<alerts::TfrmEmergencyPopup*>();
        QVERIFY(popup);
        bool answered = false;
        AnswerWhenShown(s.main(), popup, &answered, false);
        const long long before = LastSeq(s.sim);
        ResetDeepestWaitLoopLevel();
        const LoopLevelProbe probe;
        QVERIFY(PollOnce(s.main()));
        QVERIFY(answered);
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), int(osNew));
        QCOMPARE(CountRequests(s.sim, before, "PUT", "/api/v2/node/PC/"), 1);
        QCOMPARE(probe.Deepest(), 0);
        QCOMPARE(DeepestWaitLoopLevel(), 0);
    }

    // A shop-list refresh the server asked for, answered after the owner logged out and another
    // owner logged in: the answer lists the first owner's shops and does not replace the second's.
    void shopListAnswerAfterAnotherLogin() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        QVERIFY(s.sim.QueueCommand(SimulatorFixture::kDemoOwnerNo, "MDFID"));
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", 1500},
                                {"path", "/api/v2/merchant/info"},
                                {"method", "POST"},
                                {"count", 1}}));
        const long long before = LastSeq(s.sim);
        QStringList otherShops;
        RepeatUntil(&s.main(), [&] {
            if (MatchingRequests(s.sim, before, "POST", "/api/v2/merchant/info").empty())
                return false;
            s.main().LogoutClick();
            if (s.Login(SimulatorFixture::kOtherUid, SimulatorFixture::kOtherPassword)) {
                StopTimers(s.main());
                AppInfo->UserInfo().GetAllMediaIds(otherShops);
            }
            return true;
        });
        QVERIFY(PollOnce(s.main()));
        QVERIFY(otherShops.contains(QString::fromLatin1(SimulatorFixture::kOtherShop)));
        QCOMPARE(AppInfo->UserInfo().UserNumber(), QString::fromLatin1(SimulatorFixture::kOtherOwnerNo));
        QStringList shops;
        AppInfo->UserInfo().GetAllMediaIds(shops);
        QCOMPARE(shops, otherShops);
        QCOMPARE(TodayLogLines().count(kCycleEndedLine), 1);
    }

    // A platform cancellation fetched by a poll that was running when the owner accepted: it is
    // stored after the accept, so the order ends cancelled and the owner is told.
    void pollWaitsForAnAction() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        NoteRecorder recorder;
        s.main().SetOrderNotifier(&recorder);
        QVERIFY(s.Login());
        StopTimers(s.main());
        const std::string tranId = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
        QVERIFY(!tranId.empty());
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), int(osNew));

        const std::string shopPath = std::string("/api/v2/ord/PC/") + SimulatorFixture::kChickenShop;
        QVERIFY(s.sim.AddFault(
            {{"kind", "delay"}, {"delay_ms", 2500}, {"path", shopPath}, {"method", "GET"}, {"count", 1}}));
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", 4000},
                                {"path", "/api/v2/ord/rpt"},
                                {"method", "POST"},
                                {"count", 1}}));
        const long long before = LastSeq(s.sim);
        std::shared_ptr<tav::testing::TTaskOutcome<bool>> accepted;
        bool cancelled = false;
        // The poll runs; the owner accepts, and the accept starts once the poll ended; while it waits
        // for the server the platform cancels the order, and the next poll fetches that cancellation.
        RepeatUntil(&s.main(), [&] {
            if (MatchingRequests(s.sim, before, "GET", shopPath).empty())
                return false;
            RepeatUntil(&s.main(), [&] {
                if (cancelled || MatchingRequests(s.sim, before, "POST", "/api/v2/ord/rpt").empty())
                    return cancelled;
                cancelled = s.sim.CancelOnPlatform(tranId);
                return true;
            });
            // The owner accepts in the order window: the accept waits for the running poll first.
            s.main().OrdersFrame()->ShowOrderDetail(QString::fromStdString(tranId));
            accepted = tav::testing::Started(s.main().OrderWindow()->ProcessAccecptOrder(30));
            return true;
        });
        QVERIFY(PollOnce(s.main()));
        QVERIFY(accepted);
        // The cycle has ended; the accept had not sent anything while the poll ran.
        QCOMPARE(CountRequests(s.sim, before, "POST", "/api/v2/ord/rpt"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(accepted->Done, 15000);
        QVERIFY(*accepted->Value);
        QVERIFY(cancelled);
        QCOMPARE(CountRequests(s.sim, before, "POST", "/api/v2/ord/rpt"), 1);
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), int(osAccepted));
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), int(osCanceledByPlatform));
        QVERIFY(recorder.notes.contains(
            u"%1 %2 주문이 취소되었습니다."_s.arg(int(mtCancelOrder)).arg(QString::fromStdString(tranId))));
    }

    // The live check's request object is replaced by a login while the check waits: the worker keeps
    // its own (this case is meant for the sanitizer build, which reports a use after free).
    void liveCheckOutlivesALogin() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", 1500},
                                {"path", "/api/v2/node/PC/"},
                                {"method", "PUT"},
                                {"count", 1}}));
        const long long before = LastSeq(s.sim);
        bool relogged = false;
        RepeatUntil(&s.main(), [&] {
            if (MatchingRequests(s.sim, before, "PUT", "/api/v2/node/PC/").empty())
                return false;
            s.main().LogoutClick();
            relogged = s.Login();
            StopTimers(s.main());
            return true;
        });
        QVERIFY(PollOnce(s.main()));
        QVERIFY(relogged);
        const long long second = LastSeq(s.sim);
        QVERIFY(PollOnce(s.main())); // the new login's own live check
        QCOMPARE(MatchingRequests(s.sim, second, "PUT", "/api/v2/node/PC/").size(), size_t(1));
        QCOMPARE(s.main().CurrentPage(), int(Main::MainPage));
    }

    // The server closed a kept connection: the next poll's first GET on it breaks before any byte of
    // its answer; it is sent again on a new connection, the order is stored and no error is shown.
    void pollSurvivesADroppedKeptConnection() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        QVERIFY(PollOnce(s.main())); // the shop's client now keeps a connection
        const std::string tranId = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
        QVERIFY(!tranId.empty());
        const std::string shopPath = std::string("/api/v2/ord/PC/") + SimulatorFixture::kChickenShop;
        QVERIFY(s.sim.AddFault({{"kind", "drop"}, {"path", shopPath}, {"method", "GET"}, {"count", 1}}));
        const int linesBefore = TodayLogLines().size();
        QVERIFY(PollOnce(s.main()));
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), int(osNew));
        const QStringList lines = TodayLogLines().mid(linesBefore);
        for (const QString& line : lines)
            QVERIFY2(!line.startsWith(u"TGetRequest.Execute Error"_s), qPrintable(line));
        QVERIFY(!desk::FrmStatusPopup || !desk::FrmStatusPopup->isVisible());
    }

    // The notice check awaits its fetch on a worker: the call returns at once, the window's timers
    // run during a slow answer, and no event loop is nested.
    void noticeFetchWaitsWithoutANestedLoop() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open(true);
        QVERIFY(s.sim.SetNotice(R"({"Title":"t"})"));
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", 1000},
                                {"path", "/cache/info/sb/"},
                                {"method", "GET"},
                                {"count", 1}}));
        QTimer tick;
        int ticks = 0;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(50);
        const long long before = LastSeq(s.sim);
        ResetDeepestWaitLoopLevel();
        const LoopLevelProbe probe;
        // A check still running (the auto-login tick's) makes a second one return at once.
        std::optional<QCoro::Task<>> check;
        QVERIFY(QTest::qWaitFor(
            [&] {
                check.emplace(s.main().Links().CheckEmergencyNotice());
                return !check->isReady();
            },
            5000));
        QVERIFY(QTest::qWaitFor([&check] { return check->isReady(); }, 10000));
        QCOMPARE(CountRequests(s.sim, before, "GET", "/cache/info/sb/pcnotice_v1.json"), 1);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QCOMPARE(probe.Deepest(), 0);
        QCOMPARE(DeepestWaitLoopLevel(), 0);
    }
};

QTEST_MAIN(TestDeskPoll)
#include "test_deskpoll.moc"
