/*
 * Tests the desk's main window and the windows built with it. Each test makes its own
 * TestEnvironment, and most also make a DeskWindows that builds the whole set and sets the global
 * handles. The checks cover creation order, windows built in idle time after the first paint,
 * first-time polishing, link wiring, the close question with and without the dim layer, layout,
 * messages and the start and end log banners. Every test begins with an empty log folder, so
 * LogLines returns only the lines that test wrote.
 */
#include "LogLines.h"
#include "TestEnvironment.h"
#include "core/DiagnosticLog.h"
#include "core/Launch.h"
#include "desk/BlackLayer.h"
#include "desk/ConfirmMessage.h"
#include "desk/DeskWindows.h"
#include "desk/StatusPopup.h"
#include "desk/orders/OrdersTab.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>

using namespace tav;
using namespace Qt::StringLiterals;

// Qt Test object. Each private slot runs as a test function, initTestCase runs once before them
// all, and init runs before each one.
class TestMainWindow : public QObject {
    Q_OBJECT

    static QStringList LogLines() { return test::TodayLogLines(); }

private Q_SLOTS:
    // Test mode sends QStandardPaths to a test-only location, so the log folder removed in init is
    // not the user's real one.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Clearing the log here lets exact line counts, such as the three banner lines in
    // firstShowCreatesSettingsAndBanner, see only the current test's output.
    void init() { QDir(LogFolderPath()).removeRecursively(); }

    void windowsCreatedOnceInOrder() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        // classNames gives the windows in the order DeskWindows made them. Any reordering or any
        // added window fails this comparison, and the deferred test checks the same list again.
        QCOMPARE(windows.classNames(),
                 (QStringList{u"TFrmTavdeskMain"_s, u"TfrmBlackLayer"_s, u"TFrmBConfirmMessage"_s,
                              u"TfrmPrinterTest"_s, u"TFrmStatusPopup"_s, u"TFrmMediaInfo"_s,
                              u"TFrmAlarmConfig"_s, u"TForm1"_s, u"TFrmOrderDetail"_s, u"TFrmTutorial"_s,
                              u"TfrmEmergencyPopup"_s, u"TDM"_s}));
        QCOMPARE(windows.main().windowTitle(), u"모락 PC접수"_s);
        // The global handles of the dim layer, confirm box and status popup are set once the
        // DeskWindows constructor returns. The dim layer is a child of the main window, so Qt
        // deletes it with that window.
        QVERIFY(desk::frmBlackLayer && desk::FrmBConfirmMessage && desk::FrmStatusPopup);
        QCOMPARE(desk::frmBlackLayer->parentWidget(), &windows.main());
    }

    // The windows not shown at start are made after the main window's first paint, in idle time; one
    // asked for before that is made there and then, and only once.
    void windowsNotShownAreMadeAfterTheFirstPaint() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        // Eleven windows, the orders tab's lists and their report page.
        QCOMPARE(windows.deferredLeft(), 13);
        bool afterPaintRan = false;
        // The callback is only queued here. show() does not paint at once; painting happens when
        // events are processed, which the QTRY_COMPARE further down does.
        windows.AfterFirstPaint([&] { afterPaintRan = true; });
        windows.main().show();
        // Showing the window builds nothing deferred, so the count stays at 13 until the event
        // loop runs.
        QCOMPARE(windows.deferredLeft(), 13);
        QVERIFY(!afterPaintRan);
        QVERIFY(!windows.main().OrdersFrameIfBuilt());
        QVERIFY(!windows.main().findChild<QWidget*>(u"pnDeskStatus"_s));
        // Asking for the status popup before idle time builds it right away, which takes the count
        // from 13 to 12.
        windows.main().ShowStatus(u"주문을 확인하세요"_s, 5);
        QVERIFY(desk::FrmStatusPopup.IsBuilt());
        QVERIFY(desk::FrmStatusPopup->isVisible());
        QCOMPARE(desk::FrmStatusPopup->Text(), u"주문을 확인하세요"_s);
        QCOMPARE(windows.deferredLeft(), 12);
        // The lists asked for before then (a poll's counters) are made, laid out over their page and
        // counted, with the waiting list chosen and the status line under them; their report page
        // still waits.
        QCOMPARE(windows.main().CountText(desk::TFrmTavdeskMain::ListWaiting), u"0"_s);
        orders::TFrOrdersTab* lists = windows.main().OrdersFrameIfBuilt();
        QVERIFY(lists);
        QCOMPARE(lists->parentWidget(), windows.main().OrdersPage());
        QVERIFY(!lists->isHidden());
        QCOMPARE(lists->width(), windows.main().OrdersPage()->width());
        QVERIFY(lists->height() > 0);
        auto* line = windows.main().OrdersPage()->findChild<QWidget*>(u"pnDeskStatus"_s);
        QVERIFY(line && !line->isHidden());
        // The status line starts at a y equal to the lists' height and has their width, so it
        // stacks directly under them.
        QCOMPARE(line->y(), lists->height());
        QCOMPARE(line->width(), lists->width());
        QCOMPARE(lists->ListIndex(), int(desk::TFrmTavdeskMain::ListWaiting));
        QVERIFY(!lists->ReportPageBuilt());
        // Building the lists used up one more item, 12 to 11. Their report page is among the items
        // still waiting.
        QCOMPARE(windows.deferredLeft(), 11);
        // QTRY_COMPARE runs the event loop until idle time has built everything left, or until its
        // default timeout.
        QTRY_COMPARE(windows.deferredLeft(), 0);
        QVERIFY(afterPaintRan);
        // The idle-time pass must not build a second popup or a second set of lists. Each class
        // appears once, and the frame built early is the one that is kept.
        QCOMPARE(windows.main().findChildren<desk::TFrmStatusPopup*>().size(), 1);
        QCOMPARE(windows.main().findChildren<orders::TFrOrdersTab*>().size(), 1);
        QCOMPARE(windows.main().OrdersFrame(), lists);
        QWidget* report = lists->ReportPage();
        QVERIFY(report && report->parentWidget() == lists);
        QVERIFY(report->isHidden());
        // Building on demand leaves the recorded creation order the same as in
        // windowsCreatedOnceInOrder.
        QCOMPARE(windows.classNames(),
                 (QStringList{u"TFrmTavdeskMain"_s, u"TfrmBlackLayer"_s, u"TFrmBConfirmMessage"_s,
                              u"TfrmPrinterTest"_s, u"TFrmStatusPopup"_s, u"TFrmMediaInfo"_s,
                              u"TFrmAlarmConfig"_s, u"TForm1"_s, u"TFrmOrderDetail"_s, u"TFrmTutorial"_s,
                              u"TfrmEmergencyPopup"_s, u"TDM"_s}));
    }

    // The first show polishes what the login page shows, not the hidden main page; that is polished
    // when it is first shown, and is back in its place in the page control meanwhile.
    void hiddenMainPageIsPolishedWhenFirstShown() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        auto* pages = windows.main().findChild<QStackedWidget*>(u"pcMain"_s);
        QVERIFY(pages);
        QWidget* mainPage = pages->widget(desk::TFrmTavdeskMain::MainPage);
        auto* orderTab = windows.main().findChild<QWidget*>(u"pnTabOrder"_s);
        QVERIFY(mainPage && orderTab && mainPage->isAncestorOf(orderTab));
        windows.main().show();
        // The login page is current, so its edit is polished by the first show.
        QVERIFY(windows.main().IdEdit()->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(!orderTab->testAttribute(Qt::WA_WState_Polished));
        QCOMPARE(pages->widget(desk::TFrmTavdeskMain::MainPage), mainPage);
        QCOMPARE(mainPage->parentWidget(), pages);
        // The stack holds exactly the login and main pages, with login current.
        QCOMPARE(pages->count(), 2);
        QCOMPARE(pages->currentIndex(), int(desk::TFrmTavdeskMain::LoginPage));
        QVERIFY(mainPage->isHidden());

        // Switching to the main page shows it for the first time, and that is when Qt polishes the
        // widgets inside it.
        pages->setCurrentIndex(desk::TFrmTavdeskMain::MainPage);
        QVERIFY(orderTab->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(orderTab->isVisible());
    }

    // The assembly main() runs sets every link: an empty one would be a button that does nothing.
    void assemblySetsEveryLink() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        // Each entry pairs a link name with whether it is set. The emptiness check matters because
        // an empty list would pass the loop without testing anything.
        const auto entries = windows.main().Links().Entries();
        QVERIFY(!entries.empty());
        for (const auto& [name, set] : entries)
            QVERIFY2(set, qPrintable(u"link left empty: "_s + QLatin1String(name)));
    }

    void closeQuestionOverDimLayer() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        windows.main().show();
        bool dimmedWhileAsking = false;
        QString asked;
        // close() does not return until its question is answered, so the answer is arranged
        // beforehand. A 10 ms timer owned by the main window waits for the confirm box to appear,
        // records whether the dim layer is up and what was asked, then answers.
        const auto answer = [&](bool ok) {
            auto* poll = new QTimer(&windows.main());
            poll->setInterval(10);
            connect(poll, &QTimer::timeout, poll, [&, poll, ok] {
                if (!desk::FrmBConfirmMessage->isVisible())
                    return;
                // Stopping matters because answer(true) later starts a second timer. If this one
                // kept running, it would also answer the second question with its own value.
                poll->stop();
                dimmedWhileAsking = desk::frmBlackLayer->isVisible();
                asked = desk::FrmBConfirmMessage->Title() + u"|"_s + desk::FrmBConfirmMessage->Message();
                if (ok)
                    QTest::mouseClick(desk::FrmBConfirmMessage->OkButton(), Qt::LeftButton);
                else
                    QTest::keyClick(desk::FrmBConfirmMessage, Qt::Key_Escape);
            });
            poll->start();
        };
        answer(false);
        // Escape refuses the question, so close() returns false, and the dim layer must be hidden
        // again once the question ends.
        QVERIFY(!windows.main().close());
        QVERIFY(dimmedWhileAsking);
        QVERIFY(!desk::frmBlackLayer->isVisible());
        QCOMPARE(asked, u"PC 접수|PC 접수를 종료하시겠습니까?"_s);
        answer(true);
        // Only the second timer is still running, so the yes answer comes from it alone and the
        // window closes.
        QVERIFY(windows.main().close());
        QVERIFY(!desk::frmBlackLayer->isVisible());
    }

    void listButtonsShareTheColumn() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        windows.main().resize(1200, 900);
        QVERIFY(windows.main().OrdersFrame()); // the lists are made after the start, or when asked for
        // The window is never shown in this test, so the layout is arranged by an explicit call.
        windows.main().ArrangeLayout();
        auto* column = windows.main().findChild<QWidget*>(u"pnListButtons"_s);
        QVERIFY(column);
        // The column is split into fifths with one pixel taken off each. A 500-pixel column would
        // give 99-pixel buttons. The four named buttons use that height while the delivery button
        // stays hidden.
        const int height = column->height() / 5 - 1;
        for (const char* name : {"pnBtnWait", "pnBtnProcess", "pnBtnDone", "pnBtnSearch"})
            QCOMPARE(windows.main().findChild<QWidget*>(QLatin1String(name))->height(), height);
        QVERIFY(windows.main().findChild<QWidget*>(u"pnBtnDelivery"_s)->isHidden());
        auto* box = windows.main().findChild<QWidget*>(u"pnLoginBox"_s);
        auto* message = windows.main().findChild<QWidget*>(u"lbLoginMessage"_s);
        // The login box is centred in its parent using integer halves.
        QCOMPARE(box->pos(), QPoint((box->parentWidget()->width() - box->width()) / 2,
                                    (box->parentWidget()->height() - box->height()) / 2));
        // QRect::bottomLeft lies on the box's last row, so adding one pixel puts the message on
        // the very next row, with no gap and no overlap.
        QCOMPARE(message->geometry().topLeft(), box->geometry().bottomLeft() + QPoint(0, 1));
        QCOMPARE(message->width(), box->width());
    }

    void windowMessages() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        auto& main = windows.main();
        main.show();
        // $07EE: only the two grave kinds show the restart notice
        main.GraveNetworkError(3);
        QVERIFY(!desk::FrmStatusPopup->isVisible());
        main.GraveNetworkError(2);
        QCOMPARE(desk::FrmStatusPopup->Text(), u"메세지가 사라지지 않으면\n프로그램을 재시작 하세요."_s);
        QCOMPARE(desk::FrmStatusPopup->Countdown().Ticks(), 60);
        // $07ED: the tutorial once, then never again
        int tutorials = 0;
        // The link is replaced by a coroutine that only counts calls, so no tutorial window opens.
        main.Links().ShowTutorial = [&](QWidget*) -> QCoro::Task<bool> {
            ++tutorials;
            co_return true;
        };
        main.ShowTutorialOnce();
        main.ShowTutorialOnce();
        QCOMPARE(tutorials, 1);
        // After the single tutorial, the stored tutorial version equals the program version.
        QCOMPARE(AppInfo->TutorialVersion(), ProgramVersionText());
        // $07F2 then close: the floating window is asked to close
        qint64 closed = 0;
        main.Links().CloseFloatingWindow = [&](qint64 handle) { closed = handle; };
        // Activation stores handle 4242. The close below passes that handle to CloseFloatingWindow
        // and resets the stored handle to -1.
        main.OnFloatingWinActivated(4242);
        // The ask function says yes without showing a dialog, so close() returns true right away.
        main.SetAskFunction([](const QString&, const QString&) { return true; });
        QVERIFY(main.close());
        QCOMPARE(closed, 4242);
        QCOMPARE(main.FloatingWindowHandle(), -1);
    }

    void unexpectedErrorHandler() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        windows.main().show();
        // The handler logs the message with an "Application Exception: " prefix and shows the bare
        // message in the status popup.
        windows.main().aeMouseDownException(u"list index out of bounds (5)"_s);
        QVERIFY(LogLines().contains(u"Application Exception: list index out of bounds (5)"_s));
        QVERIFY(desk::FrmStatusPopup->isVisible());
        QCOMPARE(desk::FrmStatusPopup->Text(), u"list index out of bounds (5)"_s);
        desk::FrmStatusPopup->close();
        // When the second argument is true, the popup stays closed.
        windows.main().aeMouseDownException(u"Division by zero"_s, true);
        QVERIFY(!desk::FrmStatusPopup->isVisible());
    }

    void firstShowCreatesSettingsAndBanner() {
        test::TestEnvironment env;
        // The [UI Design] size is read at first show and becomes the window size.
        env.writeIni("[UI Design]\nWidth=1024\nHeight=700\n");
        desk::TFrmTavdeskMain window;
        // AppInfo is made by the first show, not by the constructor.
        QVERIFY(!AppInfo);
        window.show();
        QVERIFY(AppInfo);
        QCOMPARE(window.size(), QSize(1024, 700));
        window.hide();
        window.show(); // a second show changes nothing
        const QStringList lines = LogLines();
        // Exactly three banner lines are expected. init emptied the log, and the second show wrote
        // nothing.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), u"=========================SYSTEM INITIALIZED========================="_s);
        QVERIFY(lines.at(1).startsWith(u"File Version: 1."_s));
        QVERIFY(lines.at(2).startsWith(u"OS Info     : "_s));
    }

    // Each row gives the inputs (skip, the answer given, the logged-in user) and then the expected
    // results (asked, closed, logged out).
    void closeQuestion_data() {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("loggedOut");
        QTest::newRow("cancel keeps the desk open") << false << false << u"owner"_s << true << false << false;
        // With an empty user id, even a yes answer closes without logging out.
        QTest::newRow("ok without user: no logout") << false << true << QString() << true << true << false;
        QTest::newRow("ok with user logs out") << false << true << u"owner"_s << true << true << true;
        // When skip is set, the window closes although the answer is no, because the question is
        // never asked.
        QTest::newRow("skip closes without asking") << true << false << u"owner"_s << false << true << false;
    }
    void closeQuestion() {
        QFETCH(bool, skip);
        QFETCH(bool, answer);
        QFETCH(QString, userId);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(bool, loggedOut);
        test::TestEnvironment env;
        desk::TFrmTavdeskMain window;
        window.show();
        // The user id is set after show(), since AppInfo exists only from the first show.
        AppInfo->SetUserId(userId);
        window.SetSkipCloseQuestion(skip);
        QString question;
        bool logout = false;
        // This records "title|text", so an empty string afterwards means the question was never
        // asked.
        window.SetAskFunction([&](const QString& text, const QString& title) {
            question = title + u"|"_s + text;
            return answer;
        });
        window.SetLogoutFunction([&]() -> QCoro::Task<> {
            logout = true;
            co_return;
        });
        QCOMPARE(window.close(), closed);
        QCOMPARE(question.isEmpty(), !asked);
        if (asked)
            QCOMPARE(question, u"PC 접수|PC 접수를 종료하시겠습니까?"_s);
        QCOMPARE(logout, loggedOut);
        // The finalized banner is written only when the close actually goes through.
        QCOMPARE(LogLines().contains(u"=========================SYSTEM FINALIZED========================="_s),
                 closed);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
