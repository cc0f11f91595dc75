// Closing the desk while a cycle, a poll or an order action waits: the application's loop ends,
// every wait stops and no thread is left. A watchdog ends the program if a case hangs instead.
#include "DeskTestSupport.h"
#include "OrderWindowSteps.h"
#include "alerts/EmergencyNotice.h"
#include "core/AsyncStep.h"
#include "core/ProgramExit.h"
#include "desk/orders/OrderChoices.h"
#include "desk/orders/OrderDetailWindow.h"
#include "net/Tokens.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using Main = desk::TFrmTavdeskMain;

namespace {

// Ends the whole test program when it is not disarmed in time: a hang fails instead of blocking.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_lock);
              if (!m_done.wait_for(lock, limit, [this] { return m_disarmed; })) {
                  std::fprintf(stderr, "FAIL: the desk did not end within %lld s (watchdog)\n",
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_lock);
            m_disarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

// Opens the desk, logs the demo owner in (the timers stopped) and polls one new order; its number,
// empty when any step failed.
QString WaitingOrderOfALogin(DeskSession& s) {
    s.Open();
    if (!s.Login())
        return {};
    StopTimers(s.main());
    const std::string tranId = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
    return !tranId.empty() && PollOnce(s.main()) ? QString::fromStdString(tranId) : QString();
}

int ThreadCount() {
    return static_cast<int>(QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestDeskClose : public QObject {
    Q_OBJECT

    // Runs the application's loop until the desk ends it; the time it took.
    static qint64 RunUntilTheDeskEnds() {
        Watchdog watchdog(std::chrono::seconds(60));
        QElapsedTimer clock;
        clock.start();
        QApplication::exec();
        return clock.elapsed();
    }

    // What every case checks after the loop ended: the window is gone, the end banner is written,
    // and once the windows are freed no thread of the desk is left.
    static void CheckEnded(DeskSession& s, int threadsBefore) {
        QVERIFY(ProgramExitRequested());
        QVERIFY(!s.main().isVisible());
        QVERIFY(TodayLogLines().contains(
            u"=========================SYSTEM FINALIZED========================="_s));
        s.windows.reset();
        // Request workers and idle pooled threads end with the program. (The end asked for is over
        // with the desk, so a transfer the server never answered runs on to its answer here.)
        WaitForRequestWorkers(30000);
        QThreadPool::globalInstance()->waitForDone(5000);
        QTRY_COMPARE_WITH_TIMEOUT(ThreadCount(), threadsBefore, 5000);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QDir(LogFolderPath()).removeRecursively(); }
    void cleanup() {
        ClearTokens();
        ResetProgramExit();
    }

    void noticeCloseDuringCycle() {
        DeskSession s;
        QVERIFY(s.started);
        const int threadsBefore = ThreadCount();
        s.Open(true);
        QVERIFY(s.Login());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        Json notice = {{"Title", "긴급 점검"},
                       {"Content", "서비스 점검 중입니다."},
                       {"Unix_Tm_S", std::to_string(now - 60)},
                       {"Unix_Tm_E", std::to_string(now + 3600)},
                       {"Btn_List", Json::array({{{"Btn_Nm", "종료"}, {"Land_Ty", "close"}}})}};
        QVERIFY(s.sim.SetNotice(notice.dump()));
        const long long before = LastSeq(s.sim);

        auto* popup = s.main().findChild<alerts::TfrmEmergencyPopup*>();
        QVERIFY(popup);
        bool shown = false;
        // The owner presses the one button ("close") once the cycle shows the notice.
        RepeatUntil(&s.main(), [popup, &shown] {
            if (!popup->isVisible())
                return false;
            shown = true;
            popup->lbBtn1Click(1);
            return true;
        });
        RunUntilTheDeskEnds();
        QVERIFY(shown);
        // The cycle stopped at the notice: no poll after it.
        QCOMPARE(CountRequests(s.sim, before, "GET", "/cache/info/sb/"), 1);
        QCOMPARE(CountRequests(s.sim, before, "GET", "/api/v2/ord/PC/"), 0);
        CheckEnded(s, threadsBefore);
    }

    // Closing while a poll waits: the end waits briefly for the poll's answer. A document handed
    // out meanwhile is stored in the owner's store; without an answer in time the desk ends anyway
    // and the log names the poll. `asked`: the close button (question, logout); otherwise a close
    // without them, as the notice's "close" does (the simulator refuses a waiting GET once the
    // owner logged out).
    void closeDuringDelayedPoll_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answered");
        QTest::newRow("answer within the wait") << 2000 << false << true;
        QTest::newRow("no answer in time") << 40000 << true << false;
    }
    void closeDuringDelayedPoll() {
        QFETCH(int, delayMs);
        QFETCH(bool, asked);
        QFETCH(bool, answered);
        QDir(TDBHandler::DatabaseFolder(QString::fromLatin1(SimulatorFixture::kDemoOwnerNo)))
            .removeRecursively();
        DeskSession s;
        QVERIFY(s.started);
        const int threadsBefore = ThreadCount();
        s.Open();
        QVERIFY(s.Login());
        const std::string tranId = s.sim.EnqueueOrder(SimulatorFixture::kChickenShop);
        QVERIFY(!tranId.empty());
        // The poll of one shop waits for its answer.
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", delayMs},
                                {"path", std::string("/api/v2/ord/PC/") + SimulatorFixture::kChickenShop},
                                {"method", "GET"},
                                {"count", 1}}));
        const long long before = LastSeq(s.sim);
        RepeatUntil(&s.main(), [&s, before, asked] {
            if (CountRequests(s.sim, before, "GET",
                              std::string("/api/v2/ord/PC/") + SimulatorFixture::kChickenShop) == 0)
                return false;
            s.main().SetSkipCloseQuestion(!asked);
            s.main().close(); // asked (answered yes) and logged out, or not; closed
            return true;
        });
        const qint64 took = RunUntilTheDeskEnds();
        QVERIFY2(took < 30000, qPrintable(u"the loop ended after %1 ms"_s.arg(took)));
        QCOMPARE(CountRequests(s.sim, before, "POST", "/api/v2/auth/PC/"), asked ? 1 : 0); // the logout
        QCOMPARE(TodayLogLines().contains(u"Program exit: no answer in time for CheckNewOrder"_s), !answered);
        CheckEnded(s, threadsBefore);
        if (answered)
            QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, tranId), int(osNew));
    }

    // The owner accepts, and closes the desk while the server has not yet answered the accept. An
    // answer within the desk's 5 s is kept: the order is stored as accepted (seen after a restart);
    // without one the desk ends after its 5 s, names the unanswered accept in the log, and the order
    // stays waiting (the next start polls it again).
    void closeDuringAnAccept_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("answeredInTime");
        QTest::newRow("answer after 3 s") << 3000 << true;
        QTest::newRow("no answer in 20 s") << 20000 << false;
    }
    void closeDuringAnAccept() {
        QFETCH(int, delayMs);
        QFETCH(bool, answeredInTime);
        DeskSession s;
        QVERIFY(s.started);
        const int threadsBefore = ThreadCount();
        const QString order = WaitingOrderOfALogin(s);
        QVERIFY(!order.isEmpty());
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, order.toStdString()), int(osNew));
        QVERIFY(s.sim.AddFault({{"kind", "delay"},
                                {"delay_ms", delayMs},
                                {"path", "/api/v2/ord/rpt"},
                                {"method", "POST"},
                                {"count", 1}}));
        const long long before = LastSeq(s.sim);

        // The owner opens the order from its card and presses "30분".
        s.main().SelectList(Main::ListWaiting);
        orders::TFrOrderItem* card = CardFor(s.main(), order);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 60));
        orders::TFrmOrderDetail& window = *s.main().OrderWindow();
        QTRY_VERIFY(window.isVisible());
        window.btnAcceptClick();
        QPushButton* thirty = nullptr;
        for (int i = 0; i < orders::kTimeButtonCount; ++i)
            if (window.TimeButton(i)->text() == u"30분"_s)
                thirty = window.TimeButton(i);
        QVERIFY(thirty);
        QTest::mouseClick(thirty, Qt::LeftButton);
        // Once the accept reached the server, the owner closes the desk (asked, answered yes).
        RepeatUntil(&s.main(), [&s, before] {
            if (CountRequests(s.sim, before, "POST", "/api/v2/ord/rpt") == 0)
                return false;
            s.main().close();
            return true;
        });
        const qint64 took = RunUntilTheDeskEnds();
        QCOMPARE(CountRequests(s.sim, before, "POST", "/api/v2/ord/rpt"), 1);
        const QString unanswered =
            u"Program exit: no answer in time for ProcessAccecptOrder: TranId - "_s + order;
        if (answeredInTime) {
            QVERIFY2(took < 30000, qPrintable(u"the loop ended after %1 ms"_s.arg(took)));
            QVERIFY(!TodayLogLines().contains(unanswered));
            QVERIFY(TodayLogLines().contains(u"ProcessAccecptOrder: TranId - %1, ETime - 30"_s.arg(order)));
        } else {
            // It waited its 5 s for the answer, and not for the server's 20 s.
            QVERIFY2(took >= 5000 && took < 15000, qPrintable(u"the loop ended after %1 ms"_s.arg(took)));
            QTRY_VERIFY(TodayLogLines().contains(unanswered));
        }
        CheckEnded(s, threadsBefore);
        // The desk's next start finds the order as the server's answer left it.
        QCOMPARE(StoredStatus(SimulatorFixture::kDemoOwnerNo, order.toStdString()),
                 answeredInTime ? int(osAccepted) : int(osNew));
    }

    // An accept, its cancellation check included, waits for the server without a nested loop.
    void acceptWaitsWithoutANestedLoop() {
        DeskSession s;
        QVERIFY(s.started);
        const QString order = WaitingOrderOfALogin(s);
        QVERIFY(!order.isEmpty());
        // Both requests take a moment, so that the desk really waits at each.
        QVERIFY(s.sim.AddFault(
            {{"kind", "delay"}, {"delay_ms", 300}, {"path", "/api/v2/ord/PC/"}, {"count", 2}}));
        QVERIFY(s.sim.AddFault(
            {{"kind", "delay"}, {"delay_ms", 300}, {"path", "/api/v2/ord/rpt"}, {"count", 1}}));
        const long long before = LastSeq(s.sim);
        ResetDeepestWaitLoopLevel();
        // Also sampled from the loop itself: a wait that spins a loop of its own shows here too.
        int deepestSeen = 0;
        QTimer sampler;
        sampler.setInterval(5);
        QObject::connect(&sampler, &QTimer::timeout, &sampler, [&deepestSeen] {
            deepestSeen = std::max(deepestSeen, QThread::currentThread()->loopLevel());
        });
        sampler.start();
        AcceptWithThirtyMinutes(s.main(), order);
        sampler.stop();
        // Two checks (opening the order, then the accept's own) and one accept reached the server.
        QCOMPARE(CountRequests(s.sim, before, "GET", "/cancel/"), 2);
        QCOMPARE(CountRequests(s.sim, before, "POST", "/api/v2/ord/rpt"), 1);
        QCOMPARE(DeepestWaitLoopLevel(), 0);
        QCOMPARE(deepestSeen, 0);
    }
};

QTEST_MAIN(TestDeskClose)
#include "test_deskclose.moc"
