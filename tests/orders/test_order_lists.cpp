/*
 * Drives the orders tab against a real store with Qt Test. Each case builds a fresh fixture that
 * opens the store, inserts orders at fixed times on the fixed day, and shows the tab with its
 * detail window. It then switches lists with pnBtnWaitClick and checks the cards, counters, scroll
 * positions and the detail window. Clicking a waiting card goes through the host's cancel check
 * before the window opens, so the host's recorded checks, popups and dim counts show which way the
 * flow went. For its lifetime the fixture points the program folder into the store's directory,
 * where the tab finds its no-order picture.
 */
#include "OrderDeskTestHost.h"
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "controls/QvScrollBar.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "platform/Paths.h"
#include "store/OrderStatus.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace tav;
using namespace tav::orders;
using tav::testing::NewOrderDoc;
using tav::testing::Text;

namespace {
// Fixed clock handed to the store fixture; Insert stamps each order on this date at the given
// time, so no test depends on the real time.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 30, 0));

// A database with orders, the orders tab over it and a program folder of its own.
struct TListFixture {
    // Members are built in declaration order, so Store exists before Db is opened from it. Tab and
    // Window are children of Main, so Main deletes them. Main is declared after Host, so it is
    // destroyed first, before the host the widgets were given.
    tav::testing::TStoreFixture Store{kNow};
    std::unique_ptr<TDBHandler> Db = Store.Open();
    tav::testing::TOrderDeskTestHost Host;
    QWidget Main;
    TFrOrdersTab* Tab = new TFrOrdersTab(Host, &Main);
    TFrmOrderDetail* Window = new TFrmOrderDetail(Host, &Main);

    TListFixture() {
        // Points the program folder at bin inside the store directory, so the picture written by
        // PutNoOrderPicture is the one the tab finds; the destructor clears the override so the
        // next test starts without it.
        platform::SetProgramFolderOverride(Store.Dir.filePath(QStringLiteral("bin")));
        Main.resize(1000, 400);
        Tab->resize(1000, 400);
        Tab->SetOrderWindow(Window);
        // The window's OrderListChanged signal reaches the tab's OrderWindowClosed, which is how
        // closing the detail window makes the list reload.
        QObject::connect(Window, &TFrmOrderDetail::OrderListChanged, Tab, &TFrOrdersTab::OrderWindowClosed);
        Main.show();
    }
    ~TListFixture() { platform::SetProgramFolderOverride({}); }

    // Orders always enter as new, and any other status is applied afterwards with
    // ChangeOrderStatus. InsertNewOrder returns flags, and the srNewOrder bit must be set for the
    // insertion to count.
    void Insert(const QString& tranId, const QTime& at, int status = osNew) {
        QVERIFY(Db->InsertNewOrder(Text(NewOrderDoc(tranId, QDateTime(kNow.date(), at)))) & srNewOrder);
        if (status != osNew)
            QVERIFY(Db->ChangeOrderStatus(status, tranId));
    }
    void PutNoOrderPicture() {
        // mkpath creates bin and Resources in one call; the image is a plain gray square, and only
        // the file's presence matters to the tab.
        QDir().mkpath(Store.Dir.filePath(QStringLiteral("bin/Resources")));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QVERIFY(image.save(Store.Dir.filePath(QStringLiteral("bin/Resources/pb00_img.png"))));
    }
    QStringList ShownTimes() const {
        // Collects the time texts of the current cards in the order Cards returns them, which the
        // tests compare with the order shown from top to bottom.
        QStringList out;
        for (TFrOrderItem* card : Tab->Cards())
            out << card->TimeText();
        return out;
    }
};
} // namespace

class TestOrderLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three orders at 10:00, 10:05 and 10:10 share one status: the waiting list shows the oldest
    // first, while the in-progress and done lists show the newest first.
    void cardOrderInEachList_data() {
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("waiting: oldest on top")
            << int(liWaiting) << int(osNew)
            << QString(QStringLiteral("10:00 10:05 10:10")).split(QLatin1Char(' '));
        QTest::newRow("in progress: newest on top")
            << int(liProcessing) << int(osRiderPickedUp)
            << QString(QStringLiteral("10:10 10:05 10:00")).split(QLatin1Char(' '));
        QTest::newRow("done: newest on top")
            << int(liDone) << int(osDone)
            << QString(QStringLiteral("10:10 10:05 10:00")).split(QLatin1Char(' '));
    }
    void cardOrderInEachList() {
        QFETCH(int, listIndex);
        QFETCH(int, status);
        QFETCH(QStringList, shown);
        TListFixture fx;
        fx.Insert(QStringLiteral("2603020001"), QTime(10, 0), status);
        fx.Insert(QStringLiteral("2603020002"), QTime(10, 5), status);
        fx.Insert(QStringLiteral("2603020003"), QTime(10, 10), status);
        // pnBtnWaitClick takes the list index directly, as a click on that list's button would.
        fx.Tab->pnBtnWaitClick(listIndex);
        QCOMPARE(fx.ShownTimes(), shown);
        const auto cards = fx.Tab->Cards();
        // Card object names are OrdItem_ plus the order id, so the top card is the 10:00 order in
        // the waiting list and the 10:10 order in the others.
        QCOMPARE(cards.front()->objectName(),
                 QStringLiteral("OrdItem_") +
                     (listIndex == liWaiting ? QStringLiteral("2603020001") : QStringLiteral("2603020003")));
        // Cards are stacked with no gap, so the third card sits at twice the card height.
        QCOMPARE(cards.back()->y(), 2 * TFrOrderItem::kHeight);
        // The bar's range is the content height minus the visible height; for example, cards 100
        // high in a viewport 250 high give 300 - 250 = 50.
        QCOMPARE(fx.Tab->ListScrollBar()->Range(),
                 3 * TFrOrderItem::kHeight - fx.Tab->ListBox()->viewport()->height());
    }

    // The picture appears only in the waiting list and only when the file exists under the
    // overridden program folder; the in-progress list leaves it out even with the file present.
    void noOrderPicture_data() {
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<bool>("pictureFile");
        QTest::addColumn<bool>("pictureShown");
        QTest::newRow("waiting, file present") << int(liWaiting) << true << true;
        QTest::newRow("waiting, no file") << int(liWaiting) << false << false;
        QTest::newRow("in progress, file present") << int(liProcessing) << true << false;
    }
    void noOrderPicture() {
        QFETCH(int, listIndex);
        QFETCH(bool, pictureFile);
        QFETCH(bool, pictureShown);
        TListFixture fx;
        if (pictureFile)
            fx.PutNoOrderPicture();
        fx.Tab->pnBtnWaitClick(listIndex);
        QLabel* picture = fx.Tab->NoOrderImage();
        QCOMPARE(picture != nullptr, pictureShown);
        if (picture) {
            QCOMPARE(picture->objectName(), QStringLiteral("image_no_order"));
            // When shown, the picture covers exactly the list's viewport; no orders were inserted
            // in any row, so no cards exist.
            QCOMPARE(picture->geometry(), fx.Tab->ListBox()->viewport()->geometry());
        }
        QVERIFY(fx.Tab->Cards().empty());
    }

    void deliveringButtonLeavesTheListAsItWas() {
        TListFixture fx;
        fx.Insert(QStringLiteral("2603020001"), QTime(10, 0));
        fx.Tab->pnBtnWaitClick(liWaiting);
        const auto before = fx.Tab->Cards();
        // The delivering index changes nothing: the very same card pointers are still listed.
        fx.Tab->pnBtnWaitClick(liDelivering);
        QCOMPARE(fx.Tab->Cards(), before);
    }

    void countersAndNewBadge() {
        TListFixture fx;
        fx.Insert(QStringLiteral("2603020001"), QTime(10, 0));
        // One order per group: new counts as waiting, accepted counts as in progress, and denied
        // lands in the done count.
        fx.Insert(QStringLiteral("2603020002"), QTime(10, 5), osAccepted);
        fx.Insert(QStringLiteral("2603020003"), QTime(10, 10), osDenied);
        int waiting = -1;
        // UpdateCounters returns success and writes the waiting count into its argument; starting
        // from -1 proves that the value was written.
        QVERIFY(fx.Tab->UpdateCounters(waiting));
        QCOMPARE(waiting, 1);
        TListButtonColumn& buttons = fx.Tab->ListButtons();
        QCOMPARE(buttons.CountText(liWaiting), QStringLiteral("1"));
        QCOMPARE(buttons.CountText(liProcessing), QStringLiteral("1"));
        QCOMPARE(buttons.CountText(liDone), QStringLiteral("1"));
        QVERIFY(buttons.IsNewBadgeVisible());
        // Remembers where the waiting button's first label sits while the new badge is shown.
        const int captionTopWithBadge = buttons.Button(liWaiting)->findChild<QLabel*>()->y();

        // Accepting the only new order leaves nothing waiting, so the badge goes away.
        QVERIFY(fx.Db->ChangeOrderStatus(osAccepted, QStringLiteral("2603020001")));
        QVERIFY(fx.Tab->UpdateCounters(waiting));
        QCOMPARE(waiting, 0);
        QVERIFY(!buttons.IsNewBadgeVisible());
        // Without the badge the caption and count block is shorter, so it starts lower.
        QVERIFY(buttons.Button(liWaiting)->findChild<QLabel*>()->y() > captionTopWithBadge);
    }

    void cancelledMeanwhileRebuildsInsteadOfOpening() {
        TListFixture fx;
        fx.Insert(QStringLiteral("2603020001"), QTime(10, 0));
        fx.Insert(QStringLiteral("2603020002"), QTime(10, 5));
        fx.Tab->pnBtnWaitClick(liWaiting);
        fx.Tab->UpdateCounters();
        // The host answers the cancel check with a record of a cancellation, so the flow must
        // refuse to open the order.
        fx.Host.CancelCheckAnswer =
            QStringLiteral(R"({"trancode":"2","cancode":"3","canutc":"2026-03-02T01:20:00Z"})");
        TFrOrderItem* card = fx.Tab->Cards().front();
        // The click point lies inside the front card, which is the 10:00 order, the oldest in the
        // waiting list.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 60));
        // Exactly one check is made, recorded as the clicked order's id followed by /qvs.
        QCOMPARE(fx.Host.CancelChecks, QStringList{QStringLiteral("2603020001/qvs")});
        // QTRY lets the event loop run, because the list is rebuilt only after the click has
        // returned.
        QTRY_COMPARE(fx.Tab->Cards().size(), size_t(1));
        QTRY_VERIFY(fx.Tab->isEnabled());
        QVERIFY(fx.Window->isHidden());
        // No dim layer is shown. Instead, the single popup carries the already-cancelled message,
        // and the store now holds the order as cancelled by the platform.
        QCOMPARE(fx.Host.DimShown, 0);
        QCOMPARE(fx.Host.Popups, QStringList{QStringLiteral("이미 취소된 주문입니다.")});
        QCOMPARE(fx.Tab->Cards().size(), size_t(1));
        QCOMPARE(fx.Tab->Cards().front()->TranId(), QStringLiteral("2603020002"));
        QCOMPARE(fx.Tab->ListButtons().CountText(liWaiting), QStringLiteral("1"));
        QCOMPARE(fx.Db->GetItem(QStringLiteral("2603020001"))->OrderStatus, int(osCanceledByPlatform));
    }

    // While the check waits for the server the desk runs on, and the list may be rebuilt meanwhile:
    // the flow goes on from what it took of the card at the click, and the tab is disabled (with the
    // busy cursor) until the check ended.
    void rebuildDuringTheCheckOpensTheClickedOrder() {
        TListFixture fx;
        fx.Insert(QStringLiteral("2603020001"), QTime(10, 0));
        fx.Tab->pnBtnWaitClick(liWaiting);
        // QPointer turns null when the card is deleted, so the test can watch the rebuild free it
        // without touching a dangling pointer.
        const QPointer<TFrOrderItem> card = fx.Tab->Cards().front();
        bool disabledWhileChecking = false;
        // Runs inside the check: it records whether the tab was disabled with an override cursor
        // set, then rebuilds the list while the click's flow is still going on.
        fx.Host.WhileChecking = [&] {
            disabledWhileChecking = !fx.Tab->isEnabled() && QGuiApplication::overrideCursor();
            fx.Tab->GetOrderList();
        };
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 60));
        // Right after the click the window is still hidden; it opens only once the check has
        // finished.
        QVERIFY(fx.Window->isHidden());
        QTRY_VERIFY(fx.Window->isVisible());
        QVERIFY(disabledWhileChecking);
        // The window shows the clicked order even though its card was replaced, because the flow
        // kept the id it took at the click.
        QCOMPARE(fx.Window->TranId(), QStringLiteral("2603020001"));
        QVERIFY(fx.Tab->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(fx.Tab->Cards().front() != card.data());
        QTRY_VERIFY(card.isNull()); // the rebuild freed it
    }

    void clickOpensTheOrderWindowAndClosingReloads() {
        TListFixture fx;
        fx.Insert(QStringLiteral("2603020001"), QTime(10, 0));
        fx.Tab->pnBtnWaitClick(liWaiting);
        QTest::mouseClick(fx.Tab->Cards().front(), Qt::LeftButton, {}, QPoint(300, 60));
        QTRY_VERIFY(fx.Window->isVisible());
        QCOMPARE(fx.Window->TranId(), QStringLiteral("2603020001"));
        // Opening dims the desk once and closes the tray popups once.
        QCOMPARE(fx.Host.DimShown, 1);
        QCOMPARE(fx.Host.TrayPopupsClosed, 1);
        const QRect main = fx.Main.frameGeometry();
        // The window is centered on the main window's frame; for example, a frame 1000 wide and a
        // window 600 wide give x = main.left() + 500 - 300.
        QCOMPARE(fx.Window->pos(), QPoint(main.left() + main.width() / 2 - fx.Window->width() / 2,
                                          main.top() + main.height() / 2 - fx.Window->height() / 2));
        // Closing the detail hides the dim layer again.
        fx.Window->CloseDetail();
        QCOMPARE(fx.Host.DimHidden, 1);
    }

    void showOrderDetailByNumber() {
        TListFixture fx;
        fx.Insert(QStringLiteral("2603020001"), QTime(10, 0), osDone);
        // An unknown number opens nothing and leaves a log line naming that number.
        fx.Tab->ShowOrderDetail(QStringLiteral("9999999999"));
        QVERIFY(fx.Window->isHidden());
        QVERIFY(
            fx.Store.LogText().contains(QStringLiteral("ShowOrderDetail: Can not Find Item '9999999999'")));
        // A known number opens directly, even for a done order, with the done title and without
        // any cancel check.
        fx.Tab->ShowOrderDetail(QStringLiteral("2603020001"));
        QVERIFY(fx.Window->isVisible());
        QCOMPARE(fx.Window->OrderStatus(), int(osDone));
        QCOMPARE(fx.Window->TitleText(), QStringLiteral("배달완료"));
        QVERIFY(fx.Host.CancelChecks.isEmpty());
    }

    void wheelMovesTheListByTwentyPixels() {
        TListFixture fx;
        // Eight orders one minute apart give the list enough rows for the wheel to move it.
        for (int i = 0; i < 8; ++i)
            fx.Insert(QStringLiteral("260302000%1").arg(i), QTime(10, i));
        fx.Tab->pnBtnWaitClick(liWaiting);
        QCOMPARE(fx.Tab->ListPosition(), 0);
        // Each wheel step of 120 moves the list 20 pixels: two steps toward the user give 40, one
        // step back gives 20, and the list box's own scroll bar follows the same value.
        fx.Tab->WheelScroll(-120); // towards the user
        fx.Tab->WheelScroll(-120);
        QCOMPARE(fx.Tab->ListPosition(), 40);
        QCOMPARE(fx.Tab->ListBox()->verticalScrollBar()->value(), 40);
        fx.Tab->WheelScroll(120);
        QCOMPARE(fx.Tab->ListPosition(), 20);
        // Clicking the same list again rebuilds it and returns to the top.
        fx.Tab->pnBtnWaitClick(liWaiting);
        QCOMPARE(fx.Tab->ListPosition(), 0);
    }
};

QTEST_MAIN(TestOrderLists)
#include "test_order_lists.moc"
