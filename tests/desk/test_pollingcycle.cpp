/*
 * Each test logs in to the simulator through a DeskSession, stops the window's timers and then
 * checks what hand-made ticks do. The checks cover the cycle schedule, cycles blocked while
 * another cycle or an order request runs, free disk space, the shop-refresh and log-upload
 * commands, notices from the live check, search results kept across a poll, orders kept when
 * storing fails, and the reaction to new orders. Request counts come from the simulator's log,
 * starting at the sequence number taken before a tick. init removes the log and the demo owner's
 * database, and cleanup clears tokens.
 */
#include "DeskTestSupport.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "desk/orders/SearchOrderFrame.h"
#include "net/Tokens.h"
#include "platform/Paths.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QFile>
#include <QScrollArea>
#include <QStandardPaths>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;
using Json = nlohmann::ordered_json;

// The polling cycle against the order server simulator. The one-second ticks are driven by the test
// (the real timers are stopped after the login), so the schedule runs on a fixed clock.
class TestPollingCycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        // Every test starts with no log and no stored orders of the demo owner.
        QDir(LogFolderPath()).removeRecursively();
        // With the demo owner's stored orders removed, list counts such as ListWaiting reflect
        // only orders enqueued by the current test.
        QDir(TDBHandler::DatabaseFolder(QString::fromLatin1(SimulatorFixture::kDemoOwnerNo)))
            .removeRecursively();
    }
    // Login tokens are cleared so the next test starts without them.
    void cleanup() { ClearTokens(); }

    void scheduleWithTerm30() {
        DeskSession s("[System Setting]\nOrderCheckTerm=30\n");
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        QCOMPARE(s.main().CyclesRun(), 0);
        QList<int> cycleTicks;
        // 63 ticks fit exactly three cycles spaced 31 apart, so being off by one tick anywhere in
        // the schedule changes the list.
        for (int tick = 1; tick <= 63; ++tick) {
            const int before = s.main().CyclesRun();
            Tick(s.main());
            if (s.main().CyclesRun() > before)
                cycleTicks.append(tick);
        }
        // at the first tick after login, then every 31 ticks
        QCOMPARE(cycleTicks, (QList<int>{1, 32, 63}));
        QVERIFY(s.main().ImminentTimer().isActive());
        // The notice check ran at least once for each of the three cycles.
        QVERIFY(s.counters.noticeChecks >= 3);
    }

    void noSecondCycleInsideTheFirst() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        // the command request of the cycle waits 1.5 s: ticks during the wait start nothing
        QVERIFY(s.sim.AddFault(
            {{"kind", "delay"}, {"path", "/api/v2/node/PC"}, {"method", "GET"}, {"delay_ms", 1500}}));
        // The ticker fires every 100 ms during the 1.5 s delay, which is up to about 15 calls.
        int ticksDuringWait = 0;
        QTimer ticker;
        ticker.setInterval(100);
        // Only while the cycle runs: a tick after its end (before the wait sees it) counts down.
        connect(&ticker, &QTimer::timeout, &s.main(), [&] {
            if (!s.main().CycleRunning())
                return;
            ++ticksDuringWait;
            s.main().tmCheckNewOrderTimer();
        });
        ticker.start();
        // The cycle runs inside Tick, and the ticker fires while its delayed command request
        // waits.
        Tick(s.main());
        ticker.stop();
        QVERIFY(ticksDuringWait >= 5); // the window kept handling its events
        QCOMPARE(s.main().CyclesRun(), 1);
        // The ticks during the run did not count down. After the single cycle, the countdown
        // stands at the full default term of 30.
        QCOMPARE(s.main().PollCountdown(), 30);
    }

    // 150 MB warns for 5 ticks and still polls. 50 MB, or a failed query given as -1, stops both
    // the live check and the poll, shows a 60-tick notice and writes the log line. 5 GB shows
    // nothing.
    void diskSpace_data() {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("polled");
        QTest::newRow("150 MB: warning, poll goes on")
            << qint64(150) * 1024 * 1024
            << u"데이터 디스크가 거의 찼습니다.\n데이터 디스크에서 파일을 지워\n사용 가능한 공간을 늘리십시오."_s
            << true;
        QTest::newRow("50 MB: no poll, no live check")
            << qint64(50) * 1024 * 1024 << u"데이터 디스크의 빈공간이 없습니다.\n주문을 받을 수 없습니다."_s
            << false;
        QTest::newRow("failed query counts as full")
            << qint64(-1) << u"데이터 디스크의 빈공간이 없습니다.\n주문을 받을 수 없습니다."_s << false;
        QTest::newRow("plenty") << qint64(5) * 1024 * 1024 * 1024 << QString() << true;
    }
    void diskSpace() {
        QFETCH(qint64, freeBytes);
        QFETCH(QString, popup);
        QFETCH(bool, polled);
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        // Sets the free space the session reports to the desk for this tick.
        s.freeBytes = freeBytes;
        // Only requests after this sequence number are counted, so only those made by this tick
        // count.
        const long long since = LastSeq(s.sim);
        Tick(s.main());
        // The live check is the PUT to /node/PC/, and the order poll is the GET on /ord/.
        QCOMPARE(CountRequests(s.sim, since, "PUT", "/node/PC/") > 0, polled);
        QCOMPARE(CountRequests(s.sim, since, "GET", "/ord/") > 0, polled);
        QCOMPARE(desk::FrmStatusPopup->isVisible(), !popup.isEmpty());
        if (!popup.isEmpty()) {
            QCOMPARE(desk::FrmStatusPopup->Text(), popup);
            QCOMPARE(desk::FrmStatusPopup->Countdown().Ticks(), polled ? 5 : 60);
        }
        const QStringList lines = TodayLogLines();
        QCOMPARE(
            lines.contains(
                u"Disk Warning Under 100MB - 데이터 디스크의 빈공간이 없습니다. 주문을 받을 수 없습니다."_s),
            !polled);
    }

    void refreshShopsCommand() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        const QString name = AppInfo->UserInfo().UserName();
        // The queued MDFID command is picked up by the next cycle's command request.
        QVERIFY(s.sim.QueueCommand(SimulatorFixture::kDemoOwnerNo, "MDFID"));
        const long long since = LastSeq(s.sim);
        Tick(s.main());
        // The command makes exactly one merchant info request and logs the update. The user name
        // stays unchanged while the active media count becomes the simulator's 3.
        QCOMPARE(CountRequests(s.sim, since, "POST", "merchant/info"), 1);
        QVERIFY(TodayLogLines().contains(u"Update Store List"_s));
        QCOMPARE(AppInfo->UserInfo().UserName(), name);
        QCOMPARE(AppInfo->UserInfo().ActiveMediaCount(), 3);
    }

    void uploadLogsCommand_data() {
        QTest::addColumn<bool>("usePrinter");
        QTest::newRow("no printer: seven lines") << false;
        QTest::newRow("printer: eight lines") << true;
    }
    void uploadLogsCommand() {
        QFETCH(bool, usePrinter);
        DeskSession s;
        QVERIFY(s.started);
        // a stand-in Tavlogs that writes its arguments, one a line
        const QString argsFile = QDir(s.env.programFolder()).filePath(u"tavlogs-args.txt"_s);
        const QString fake = platform::SiblingProgramPath(u"Tavlogs"_s);
        {
            QFile script(fake);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes to a .tmp file and then renames it, so the test never reads a
            // half-written file while waiting for it to exist.
            script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + argsFile.toUtf8() + ".tmp\"\nmv \"" +
                         argsFile.toUtf8() + ".tmp\" \"" + argsFile.toUtf8() + "\"\n");
            // Owner execute permission lets the desk launch the script as a program.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        s.Open();
        if (usePrinter) {
            // The printer line expected below is built from these same values.
            AppInfo->SetPrintSetting(u"/dev/ttyS0"_s, 0, 9600, 8, 0, 0, 5);
            AppInfo->SetUsePrinter(true);
        }
        QVERIFY(s.Login());
        StopTimers(s.main());
        const Json load = {{"From", "20261214"}, {"To", "20261215"}, {"requestid", "req-77"}};
        QVERIFY(s.sim.QueueCommand(SimulatorFixture::kDemoOwnerNo, "UPLOG", load));
        Tick(s.main());

        const QStringList lines = TodayLogLines();
        // The logged load must match the dump exactly, key order included, which ordered_json
        // keeps.
        const qsizetype first =
            lines.indexOf(u"Request Upload System Log - "_s + QString::fromStdString(load.dump()));
        QVERIFY(first >= 0);
        // The AppInfo block follows the request line. With the request line that is seven lines,
        // or eight with the printer line.
        QStringList expected{u"AppInfo: "_s,
                             u"\tUserId: demo"_s,
                             u"\tUseSoundAlert: %1"_s.arg(AppInfo->UseSoundAlert()),
                             u"\tVolume: %1"_s.arg(AppInfo->Volume()),
                             u"\tServerTimeGap: %1"_s.arg(AppInfo->ServerTimeGap()),
                             usePrinter ? u"\tUsePrinter: True"_s : u"\tUsePrinter: False"_s};
        if (usePrinter)
            expected.append(u"\t/dev/ttyS0(0) : 9600, 8, 0, 0, 5"_s);
        QCOMPARE(lines.mid(first + 1, expected.size()), expected);
        if (!usePrinter)
            QVERIFY(!lines.value(first + 1 + expected.size()).startsWith(u"\t"_s));

        // The program runs on its own, so the test waits up to 10 s for its output file.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile), 10000);
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The arguments arrive in this order: base analysis URL, the From and To values, the owner
        // number and the request id.
        QCOMPARE(QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{AppInfo->BaseLogAnalysisURL(), u"20261214"_s, u"20261215"_s,
                              QString::fromLatin1(SimulatorFixture::kDemoOwnerNo), u"req-77"_s}));
    }

    // A 500 reply with rspCode 10061 shows the connection notice for 60 ticks. Code 0 and code 401
    // each show their own notice for 5 ticks. 200 and a non-number show nothing.
    void liveCheckNotices_data() {
        QTest::addColumn<QString>("rspCode");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<int>("ticks");
        QTest::newRow("refused connection")
            << u"10061"_s << u"인터넷 연결 후 다시 시도해주세요.\n(10061)"_s << 60;
        QTest::newRow("zero") << u"0"_s << u"네트워크가 불안정 합니다."_s << 5;
        QTest::newRow("server code") << u"401"_s << u"* 아이디와 비밀번호를 확인해주세요."_s << 5;
        QTest::newRow("200 is quiet") << u"200"_s << QString() << 0;
        QTest::newRow("no number is quiet") << u"abc"_s << QString() << 0;
    }
    void liveCheckNotices() {
        QFETCH(QString, rspCode);
        QFETCH(QString, popup);
        QFETCH(int, ticks);
        DeskSession s("[System Setting]\nOrderCheckTerm=30\n");
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        // Only rspCode changes between rows. The fault makes the live-check PUT answer 500 with
        // this JSON body.
        const std::string body = Json{{"rspCode", rspCode.toStdString()}, {"rspMsg", "test"}}.dump();
        QVERIFY(s.sim.AddFault({{"kind", "status"},
                                {"status", 500},
                                {"path", "/api/v2/node/PC/"},
                                {"method", "PUT"},
                                {"body", body}}));
        Tick(s.main());
        QCOMPARE(desk::FrmStatusPopup->isVisible(), !popup.isEmpty());
        if (!popup.isEmpty()) {
            QCOMPARE(desk::FrmStatusPopup->Text(), popup);
            QCOMPARE(desk::FrmStatusPopup->Countdown().Ticks(), ticks);
        }
    }

    // While an order's check waits for the server, the poll waits too: no order may change under it.
    void noPollWhileAnOrderRequestRuns() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        QVERIFY(!s.sim.EnqueueOrder(SimulatorFixture::kBunsikShop).empty());
        Tick(s.main());
        QCOMPARE(s.main().CountText(Main::ListWaiting), u"1"_s);
        const int cycles = s.main().CyclesRun();
        // The fault holds only the next order request, count 1, for 1 s.
        QVERIFY(s.sim.AddFault(
            {{"kind", "delay"}, {"delay_ms", 1000}, {"path", "/api/v2/ord/PC/"}, {"count", 1}}));
        bool requestRunning = false;
        // At 300 ms, inside that hold, the test records that the request is running and fires 32
        // ticks, a whole period. None of those ticks may start a cycle.
        QTimer::singleShot(300, &s.main(), [&] {
            requestRunning = s.main().OrderLink().RequestRunning();
            for (int i = 0; i <= 31; ++i) // a whole polling period of ticks
                s.main().tmCheckNewOrderTimer();
        });
        // Opening the first card's detail sends the held order request.
        s.main().OrdersFrame()->OrderDetailClick(s.main().OrdersFrame()->Cards().front());
        QTRY_VERIFY_WITH_TIMEOUT(s.main().OrderWindow()->isVisible(), 10000);
        QVERIFY(requestRunning);
        QCOMPARE(s.main().CyclesRun(), cycles);
        QVERIFY(!s.main().OrderLink().RequestRunning());
        // Once the answer is in, the ticks count down again.
        for (int i = 0; i <= 31; ++i)
            Tick(s.main());
        // 32 ticks after the answer produce exactly one cycle.
        QCOMPARE(s.main().CyclesRun(), cycles + 1);
    }

    // List index 4 puts the search in place of the cards; a poll while it shows refreshes the
    // counters and leaves the rows found.
    void searchShownDuringAPoll() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        const std::string first = s.sim.EnqueueOrder(SimulatorFixture::kBunsikShop);
        QVERIFY(!first.empty());
        Tick(s.main());
        orders::TFrOrdersTab& tab = *s.main().OrdersFrame();
        QCOMPARE(tab.Cards().size(), size_t(1));

        s.main().SelectList(Main::ListSearch);
        orders::TFrSearchOrder* frame = tab.SearchFrame();
        QVERIFY(frame);
        // A QPointer becomes null if its object is deleted, so checking it later shows the poll
        // did not rebuild the search frame.
        const QPointer<orders::TFrSearchOrder> alive(frame);
        QVERIFY(frame->isVisible());
        QVERIFY(!tab.Cards().front()->isVisible());
        QTest::mouseClick(frame->SearchButton(), Qt::LeftButton);
        const std::vector<orders::TFrSearchItem*> rows = frame->Rows();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front()->TranId().toStdString(), first);

        // The cancel made on the platform shows up at the next poll, moving the order from waiting
        // to done.
        QVERIFY(s.sim.CancelOnPlatform(first));
        const int cycles = s.main().CyclesRun();
        // Ticks until one cycle has run, at most 32 ticks.
        for (int i = 0; i <= 31 && s.main().CyclesRun() == cycles; ++i)
            Tick(s.main());
        QCOMPARE(s.main().CyclesRun(), cycles + 1);
        QCOMPARE(s.main().CountText(Main::ListWaiting), u"0"_s);
        QCOMPARE(s.main().CountText(Main::ListDone), u"1"_s);
        QCOMPARE(s.main().ListIndex(), int(Main::ListSearch));
        QVERIFY(alive);
        QCOMPARE(tab.SearchFrame(), frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->Rows(), rows);
        QCOMPARE(rows.front()->OrderStatus(), int(osNew)); // as found, until searched again

        // Leaving the search removes its frame and shows the list box again. The waiting list is
        // now empty, so it has no cards.
        s.main().SelectList(Main::ListWaiting);
        QVERIFY(!tab.SearchFrame());
        QVERIFY(tab.ListBox()->isVisible());
        QVERIFY(tab.Cards().empty());
    }

    // The disk fills while orders arrive: they are kept, the owner is told after the third failed
    // store, and once there is room again every kept order reaches the list once.
    void failedStoresAreToldAndKept() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        StopTimers(s.main());
        QVERIFY(DBHandler);
        TSqliteDb& db = DBHandler->Database();
        // SQLite's max_page_count is capped at the current page count, so any store that needs a
        // new page fails.
        auto pages = db.Prepare("PRAGMA page_count");
        QVERIFY(pages->Step());
        db.Exec("PRAGMA max_page_count=" + std::to_string(pages->Int(0)));
        std::vector<std::string> sent;
        for (int i = 0; i < 4; ++i)
            sent.push_back(s.sim.EnqueueOrder(SimulatorFixture::kBunsikShop, {{"items", 5}}));
        // Ticks until the next cycle, at most 32 ticks, and checks that exactly one cycle ran.
        const auto runCycle = [&] {
            const int cycles = s.main().CyclesRun();
            for (int i = 0; i <= 31 && s.main().CyclesRun() == cycles; ++i)
                Tick(s.main());
            QCOMPARE(s.main().CyclesRun(), cycles + 1);
        };
        const QString told = u"주문을 저장하지 못했습니다.\n받은 주문은 보관 중이며 다시 저장합니다."_s;
        // Each failed cycle keeps the orders and raises KeptFailures to 1, 2 and then 3. The
        // notice appears only on the third.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            runCycle();
            QVERIFY(DBHandler->KeptCount() > 0);
            QCOMPARE(DBHandler->KeptFailures(), cycle);
            const bool shown = desk::FrmStatusPopup->isVisible() && desk::FrmStatusPopup->Text() == told;
            QCOMPARE(shown, cycle == 3);
        }

        // Raising the cap lets the next cycle store every kept order and reset both counts to
        // zero.
        db.Exec("PRAGMA max_page_count=1073741823");
        runCycle();
        QCOMPARE(DBHandler->KeptCount(), 0);
        QCOMPARE(DBHandler->KeptFailures(), 0);
        // The waiting list holds four: each kept order arrived once, not once per failed cycle.
        QCOMPARE(s.main().CountText(Main::ListWaiting), u"4"_s);
        for (const std::string& tranId : sent)
            QVERIFY(DBHandler->GetItem(QString::fromStdString(tranId)).has_value());
    }

    void newOrderReaction_data() {
        QTest::addColumn<int>("soundAlert");
        QTest::newRow("alarm on") << 1;
        QTest::newRow("alarm off") << 0;
    }
    void newOrderReaction() {
        QFETCH(int, soundAlert);
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        AppInfo->SetUseSoundAlert(soundAlert);
        QVERIFY(s.Login());
        StopTimers(s.main());
        // Starting on the config tab shows that new orders switch the window to the orders tab and
        // the waiting list.
        s.main().SelectTab(Main::ConfigTab);
        QVERIFY(!s.sim.EnqueueOrder(SimulatorFixture::kChickenShop).empty());
        QVERIFY(!s.sim.EnqueueOrder(SimulatorFixture::kBunsikShop).empty());
        Tick(s.main());
        QCOMPARE(s.main().CurrentTab(), int(Main::OrdersTab));
        QCOMPARE(s.main().ListIndex(), int(Main::ListWaiting));
        QCOMPARE(s.main().CountText(Main::ListWaiting), u"2"_s);
        QVERIFY(s.main().NewBadgeShown());
        // With the alarm on, the window rings until a click, and one popup is shown for the two
        // orders. With the alarm off there is neither.
        QCOMPARE(s.main().RingUntilClick(), soundAlert == 1);
        QCOMPARE(s.counters.newOrderPopups, soundAlert == 1 ? 1 : 0);
        if (soundAlert == 1) {
            // a left click anywhere silences the ring
            QTest::mouseClick(&s.main(), Qt::LeftButton, {}, QPoint(300, 300));
            QVERIFY(!s.main().RingUntilClick());
        }
        // a poll that finds nothing changes nothing
        s.main().SelectList(Main::ListDone);
        // 31 more ticks bring the second cycle. It finds nothing new, so the done list stays
        // selected.
        for (int i = 0; i <= 30; ++i)
            Tick(s.main());
        QCOMPARE(s.main().CyclesRun(), 2);
        QCOMPARE(s.main().ListIndex(), int(Main::ListDone));
    }
};

QTEST_MAIN(TestPollingCycle)
#include "test_pollingcycle.moc"
