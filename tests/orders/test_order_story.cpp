// The orders on screen against the order server simulator over real HTTPS: a stored waiting order
// is listed, opened after the server's cancellation check, accepted with 30 minutes (the server
// receives the action), and printed from its card on a serial printer (a pseudo-terminal).

#include "OrderDocs.h"
#include "PseudoTerminalSetup.h"
#include "SimulatorFixture.h"
#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "desk/orders/SearchOrderFrame.h"
#include "net/ServerApi.h"
#include "net/Tokens.h"
#include "platform/UserSettings.h"
#include "print/CurrentPrinter.h"
#include "print/EucKr.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace tav;
using namespace tav::orders;

namespace {
// The simulator, and settings pointing at it, logged in as the demo owner.
struct TLoggedInDesk {
    test::SimulatorFixture sim;
    // Holds the settings file, the user settings override file and the order store folder, all
    // removed with the temporary directory when the fixture goes.
    QTemporaryDir dir;
    // Null until Start has written the settings file, so members that dereference it, such as
    // BunsikStore, must be called only after a successful Start.
    std::unique_ptr<TAppInfo> settings;

    // Starts the simulator, writes settings pointing at it, redirects user settings into the
    // temporary directory and logs in; returns false with error filled when the simulator fails to
    // start or no auth key comes back.
    bool Start(QString* error) {
        if (!sim.Start(error))
            return false;
        const QString ini = dir.filePath(QStringLiteral("Pref.ini"));
        {
            QSettings values(ini, QSettings::IniFormat);
            values.setValue(QStringLiteral("Network Setting/BaseUrl"), sim.OrderApiUrl());
            values.setValue(QStringLiteral("Network Setting/CaFile"), sim.CaFile());
            values.setValue(QStringLiteral("Network Setting/RequestTimeout"), QStringLiteral("5"));
        }
        // Keeps the run from touching the real user settings; cleanup clears the override again
        // after each test.
        platform::SetUserSettingsFileOverride(dir.filePath(QStringLiteral("user.ini")));
        settings = std::make_unique<TAppInfo>(ini);
        QString authKey;
        // authKey stays empty when the login fails, which is what the check below relies on.
        RequestLogin(QStringLiteral("demo"), QStringLiteral("demo1234!"), {}, {}, authKey);
        // The token is set even before the emptiness check; cleanup clears it either way.
        SetXAuthToken(authKey);
        settings->UserInfo().SetUserNumber(QString::fromLatin1(test::SimulatorFixture::kDemoOwnerNo));
        if (authKey.isEmpty())
            *error = QStringLiteral("the demo login failed");
        return !authKey.isEmpty();
    }

    // The owner's shop "모락분식" ("qvs") in the settings, and the options of the owner's store.
    TDBHandler::TOptions BunsikStore() {
        settings->UserInfo().AddMediaInfo(QString::fromLatin1(test::SimulatorFixture::kBunsikShop),
                                          QStringLiteral("모락분식"), QStringLiteral("17"),
                                          QStringLiteral("qvs"), true);
        TDBHandler::TOptions options;
        options.UserNumber = settings->UserInfo().UserNumber();
        options.KeyPrefix = settings->AuthKeyPrefix();
        options.Folder = dir.filePath(QStringLiteral("db"));
        return options;
    }
};
// The orders tab and the order window over the simulator, with the owner's status popups recorded.
struct TStoryTab {
    // Declared before link because members initialize in declaration order, and link's hook
    // captures this list by reference.
    QStringList popups;
    TOrderDeskLink link{Hooks(popups)};
    QWidget main;
    // Both widgets are children of main, so main's destruction deletes them; they are built after
    // link, which they take.
    TFrOrdersTab* tab = new TFrOrdersTab(link, &main);
    TFrmOrderDetail* window = new TFrmOrderDetail(link, &main);

    TStoryTab() {
        main.resize(1000, 700);
        tab->resize(1000, 700);
        // Ties the window to the tab, so clicking a card opens this window.
        tab->SetOrderWindow(window);
    }
    static TOrderDeskLink::THooks Hooks(QStringList& popups) {
        TOrderDeskLink::THooks hooks;
        // Records only the text; the integer argument is ignored.
        hooks.StatusPopup = [&popups](const QString& text, int) { popups << text; };
        return hooks;
    }
};
} // namespace

class TestOrderStory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function, so every test starts without a token or a settings override.
    void cleanup() {
        ClearTokens();
        platform::SetUserSettingsFileOverride({});
    }

    void acceptAndPrintAWaitingOrder() {
        TLoggedInDesk desk;
        QString error;
        QVERIFY2(desk.Start(&error), qPrintable(error));
        test::SimulatorFixture& sim = desk.sim;
        QTemporaryDir& dir = desk.dir;
        TAppInfo& info = *desk.settings;
        info.UserInfo().AddMediaInfo(QString::fromLatin1(test::SimulatorFixture::kBunsikShop),
                                     QStringLiteral("모락분식"), QStringLiteral("17"), QStringLiteral("qvs"),
                                     true);
        info.SetAutoCancelWarn(3);
        // Printing is enabled here because the story ends by printing from the accepted order's
        // card.
        info.SetUsePrinter(true);

        TDBHandler::TOptions options;
        options.UserNumber = info.UserInfo().UserNumber();
        options.KeyPrefix = info.AuthKeyPrefix();
        options.Folder = dir.filePath(QStringLiteral("db"));
        TDBHandler db(options);

        // The order as the server hands it out, stored as the poll stores it.
        const QString tranId =
            QStringLiteral("261215") + QDateTime::currentDateTime().toString(QStringLiteral("HHmmss"));
        // The order is dated a minute ago; the id combines a fixed prefix with the current HHmmss,
        // so runs at different seconds use different ids.
        auto order = testing::NewOrderDoc(tranId, QDateTime::currentDateTime().addSecs(-60));
        order["mediaid"] = test::SimulatorFixture::kBunsikShop;
        // The simulator must know the order, or the cancellation check made on opening has nothing
        // to answer about.
        QVERIFY(!sim.EnqueueOrderDocument(order).empty());
        // InsertNewOrder returns flags; srNewOrder must be among them for the order to count as
        // newly stored.
        QVERIFY(db.InsertNewOrder(testing::Text(order)) & srNewOrder);

        TStoryTab orders;
        QStringList& popups = orders.popups;
        TOrderDeskLink& link = orders.link;
        QWidget& main = orders.main;
        TFrOrdersTab* tab = orders.tab;
        TFrmOrderDetail* window = orders.window;
        // Lets the tab hear of list changes made from the window, such as the move to processing
        // checked after accepting.
        connect(window, &TFrmOrderDetail::OrderListChanged, tab, &TFrOrdersTab::OrderWindowClosed);
        main.show();

        tab->pnBtnWaitClick(liWaiting);
        // Refreshes the counters before the waiting count is read.
        QVERIFY(tab->UpdateCounters());
        QCOMPARE(tab->ListButtons().CountText(liWaiting), QStringLiteral("1"));
        QCOMPARE(tab->Cards().size(), size_t(1));
        QCOMPARE(tab->Cards().front()->ShopName(), QStringLiteral("모락분식"));

        // The click lands in the card's body; the window appears only after the asynchronous
        // cancellation check, hence QTRY, and any popups become the failure message.
        QTest::mouseClick(tab->Cards().front(), Qt::LeftButton, {}, QPoint(300, 60));
        QTRY_VERIFY2(window->isVisible(), qPrintable(popups.join(QLatin1Char(';'))));
        window->btnAcceptClick();
        // The first time button gives the 30 minutes that the action body must carry as orddetail.
        QTest::mouseClick(window->TimeButton(0), Qt::LeftButton);
        QTRY_VERIFY(window->isHidden());
        // The store is updated asynchronously after the server answers, so the status is polled.
        QTRY_COMPARE(db.GetItem(tranId)->OrderStatus, int(osAccepted));

        const auto requests = sim.Requests();
        QStringList paths;
        std::string actionBody;
        // Keeps every path for the failure message; actionBody ends up holding the last action
        // request's body.
        for (size_t i = 0; i < requests.size(); ++i) {
            const std::string path = requests[i].value("path", std::string());
            paths << QString::fromStdString(path);
            if (path == "/api/v2/ord/rpt")
                actionBody = requests[i].value("body", std::string());
        }
        // The cancellation check must have reached the server with this order's id and the shop's
        // domain.
        QVERIFY2(paths.contains(QStringLiteral("/api/v2/ord/PC/1000234/cancel/%1/qvs").arg(tranId)),
                 qPrintable(paths.join(QLatin1Char(' '))));
        // Matches the raw JSON text, so it depends on key order and the absence of spaces in the
        // sent body.
        QVERIFY2(actionBody.find(R"("ordstatus":"1","orddetail":"30")") != std::string::npos,
                 actionBody.c_str());
        QVERIFY(actionBody.find(R"("tranid":")" + tranId.toStdString() +
                                R"(","mediatype":"PC","domain":"qvs")") != std::string::npos);
        QCOMPARE(tab->ListButtons().CountText(liProcessing), QStringLiteral("1"));

        // Printing from the accepted order's card.
        vprinter::TPseudoTerminalPrinter pty;
        // QSKIP ends the test here when no pseudo-terminal is available; the accept part has
        // already been checked by then.
        if (!pty.Start(&error))
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminal here: ") + error));
        test::PrintOnPseudoTerminal(pty);
        // The accepted order now lives in the processing list, so that list is shown before its
        // card is taken.
        tab->pnBtnWaitClick(liProcessing);
        TFrOrderItem* card = tab->Cards().front();
        // Clicks the centre of the card's print box rather than its body, so the card prints
        // instead of opening.
        QTest::mouseClick(card, Qt::LeftButton, {}, card->PrintBoxRect().center());
        QTRY_COMPARE(link.PrintClicksEnded(), 1);
        QCOMPARE(int(link.LastPrintResult()), int(TOrderPrintResult::Printed));
        // Waits for the output to go quiet, so the whole slip is read rather than a part still
        // arriving.
        pty.WaitForQuiet(200, 5000);
        const QByteArray printed = pty.TakeReceived();
        // The printer receives EUC-KR bytes, so the expected text is encoded the same way; both
        // labelled copies must appear.
        QVERIFY(printed.contains(ToEucKr(QStringLiteral("[고객용]"))));
        QVERIFY(printed.contains(ToEucKr(QStringLiteral("[매장용]"))));
        QVERIFY(printed.contains(ToEucKr(QStringLiteral("주문번호 : ") + tranId)));
        // Releases the printer while the pseudo-terminal still exists; pty is destroyed only when
        // the function returns.
        FreeCurrentPrinter();
    }

    // A found order that is still open is opened only after the server's cancellation check; a
    // finished one opens without asking the server anything.
    void openingFoundOrders() {
        TLoggedInDesk desk;
        QString error;
        QVERIFY2(desk.Start(&error), qPrintable(error));
        test::SimulatorFixture& sim = desk.sim;
        // Only valid after Start, since BunsikStore dereferences the settings.
        TDBHandler db(desk.BunsikStore());

        // Three orders of today: one still waiting, one the platform cancels meanwhile, one finished.
        const QDateTime now = QDateTime::currentDateTime();
        // Ids are "5", then MMddHHmmss, then a suffix, e.g. at 12 March 09:05:07 the cancelled
        // order is "503120905072".
        const QString stamp = now.toString(QStringLiteral("MMddHHmmss"));
        const QString standing = QStringLiteral("5") + stamp + QStringLiteral("1");
        const QString cancelled = QStringLiteral("5") + stamp + QStringLiteral("2");
        const QString finished = QStringLiteral("5") + stamp + QStringLiteral("3");
        // The finished order is never enqueued on the simulator, so opening it cannot depend on
        // the server.
        for (const QString& tranId : {finished, cancelled, standing}) {
            // Every order is dated one second after midnight today, so a search of today finds all
            // three.
            auto order = testing::NewOrderDoc(tranId, QDateTime(now.date(), QTime(0, 0, 1)));
            order["mediaid"] = test::SimulatorFixture::kBunsikShop;
            if (tranId != finished)
                QVERIFY(!sim.EnqueueOrderDocument(order).empty());
            QVERIFY(db.InsertNewOrder(testing::Text(order)) & srNewOrder);
        }
        // Moved locally through accepted to done, so the search row counts as finished.
        QVERIFY(db.ChangeOrderStatus(osAccepted, finished));
        QVERIFY(db.MoveToOrderStatus(osDone, finished, nlohmann::ordered_json::object()));
        // The server now answers the cancellation check for this order with a cancellation.
        QVERIFY(sim.CancelOnPlatform(cancelled.toStdString()));

        TStoryTab orders;
        QStringList& popups = orders.popups;
        QWidget& main = orders.main;
        TFrOrdersTab* tab = orders.tab;
        TFrmOrderDetail* window = orders.window;
        main.show();
        // The search list shows the search frame, which must exist before its button is clicked.
        tab->pnBtnWaitClick(liSearch);
        TFrSearchOrder* frame = tab->SearchFrame();
        QVERIFY(frame);
        QTest::mouseClick(frame->SearchButton(), Qt::LeftButton);
        QCOMPARE(frame->Rows().size(), size_t(3));
        // Searches the current rows on each call and returns null when no row carries the id.
        const auto rowOf = [frame](const QString& tranId) -> TFrSearchItem* {
            for (TFrSearchItem* row : frame->Rows())
                if (row->TranId() == tranId)
                    return row;
            return nullptr;
        };
        // Counts cancellation check requests the simulator logged for one order id.
        const auto checked = [&sim](const QString& tranId) {
            int n = 0;
            for (const auto& entry : sim.Requests())
                n += entry.value("path", std::string()) ==
                     QStringLiteral("/api/v2/ord/PC/1000234/cancel/%1/qvs").arg(tranId).toStdString();
            return n;
        };

        // Cancelled on the platform meanwhile: no window, the store and the rows show the cancellation.
        QTest::mouseClick(rowOf(cancelled), Qt::LeftButton, {}, QPoint(300, 30));
        // The tab is disabled while the check runs, so waiting for it to be enabled again waits
        // for the check to end.
        QTRY_VERIFY(tab->isEnabled());
        QCOMPARE(checked(cancelled), 1);
        QVERIFY(window->isHidden());
        // The cancellation the server reported is stored locally, not only shown.
        QCOMPARE(db.GetItem(cancelled)->OrderStatus, int(osCanceledByPlatform));
        QVERIFY(rowOf(cancelled));
        QCOMPARE(rowOf(cancelled)->CellText(TFrSearchItem::colStatus), QStringLiteral("주문취소"));
        // Only the standing order is still counted as waiting.
        QCOMPARE(tab->ListButtons().CountText(liWaiting), QStringLiteral("1"));
        QCOMPARE(popups, QStringList{QStringLiteral("이미 취소된 주문입니다.")});

        // Finished: opens at once, without any request.
        const size_t requestsBefore = sim.Requests().size();
        QTest::mouseClick(rowOf(finished), Qt::LeftButton, {}, QPoint(300, 30));
        // Checked at once, without QTRY, because a finished order opens synchronously.
        QVERIFY(window->isVisible());
        QCOMPARE(window->TranId(), finished);
        QCOMPARE(sim.Requests().size(), requestsBefore);
        // Closes the window so the next row's opening starts from a hidden window.
        window->CloseDetail();

        // Still standing: checked, then opened.
        QTest::mouseClick(rowOf(standing), Qt::LeftButton, {}, QPoint(300, 30));
        // The standing order opens only after its asynchronous check, hence QTRY.
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(checked(standing), 1);
        QCOMPARE(window->TranId(), standing);
        QCOMPARE(window->OrderStatus(), int(osNew));
    }

    // A server that takes its time: the desk keeps ticking and painting while the check and the
    // action wait, without a nested loop; the tab and then the window's pages are disabled
    // meanwhile, so that no second action starts on top of the first.
    void aSlowServerLeavesTheDeskResponsive() {
        TLoggedInDesk desk;
        QString error;
        QVERIFY2(desk.Start(&error), qPrintable(error));
        test::SimulatorFixture& sim = desk.sim;
        TDBHandler db(desk.BunsikStore());
        const QString tranId =
            QStringLiteral("261216") + QDateTime::currentDateTime().toString(QStringLiteral("HHmmss"));
        auto order = testing::NewOrderDoc(tranId, QDateTime::currentDateTime().addSecs(-60));
        order["mediaid"] = test::SimulatorFixture::kBunsikShop;
        QVERIFY(!sim.EnqueueOrderDocument(order).empty());
        QVERIFY(db.InsertNewOrder(testing::Text(order)) & srNewOrder);
        // One delay of 1500 ms on the first request whose path starts with the cancellation check
        // prefix, and below one on the action request.
        QVERIFY(
            sim.AddFault({{"kind", "delay"}, {"delay_ms", 1500}, {"path", "/api/v2/ord/PC/"}, {"count", 1}}));
        QVERIFY(
            sim.AddFault({{"kind", "delay"}, {"delay_ms", 1500}, {"path", "/api/v2/ord/rpt"}, {"count", 1}}));

        TStoryTab orders;
        TFrOrdersTab* tab = orders.tab;
        TFrmOrderDetail* window = orders.window;
        orders.main.show();
        tab->pnBtnWaitClick(liWaiting);
        // Ticks every 50 ms; about 30 would fit into a 1500 ms delay, and at least 3 are enough to
        // show the event loop kept running.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(50);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        // Together with the final DeepestWaitLoopLevel check, shows that no nested wait loop ran
        // during the check or the action.
        ResetDeepestWaitLoopLevel();

        QTest::mouseClick(tab->Cards().front(), Qt::LeftButton, {}, QPoint(300, 60));
        // Checked right after the click returns, so the click must not block until the delayed
        // reply arrives.
        QVERIFY(!tab->isEnabled());
        QVERIFY(orders.link.RequestRunning());
        // The 10 s timeout leaves room for the 1500 ms delay.
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QVERIFY(tab->isEnabled());
        QVERIFY(!orders.link.RequestRunning());

        // Restarted so the second count covers only the action's wait.
        ticks = 0;
        window->btnAcceptClick();
        QTest::mouseClick(window->TimeButton(0), Qt::LeftButton);
        QVERIFY(window->ActionRunning());
        // Waits until the action request has reached the simulator while its delayed reply is
        // still pending.
        QTRY_VERIFY(!sim.Requests().empty() &&
                    sim.Requests().back().value("path", std::string()) == std::string("/api/v2/ord/rpt"));
        QVERIFY(!window->TimeButton(1)->isEnabled());
        // This click must have no effect; the single action post counted below proves it.
        QTest::mouseClick(window->TimeButton(1), Qt::LeftButton); // held by the disabled page
        QTRY_VERIFY_WITH_TIMEOUT(window->isHidden(), 10000);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QCOMPARE(db.GetItem(tranId)->OrderStatus, int(osAccepted));
        int posts = 0;
        for (const auto& entry : sim.Requests())
            posts += entry.value("path", std::string()) == "/api/v2/ord/rpt";
        QCOMPARE(posts, 1);
        QCOMPARE(DeepestWaitLoopLevel(), 0);
        // The running flag may clear only after the window hides, so it is polled before the
        // button is expected enabled again.
        QTRY_VERIFY(!window->ActionRunning());
        QVERIFY(window->TimeButton(1)->isEnabled());
    }
};

QTEST_MAIN(TestOrderStory)
#include "test_order_story.moc"
