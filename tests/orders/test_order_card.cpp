/*
 * Checks the order card's rendering and timing. Each case builds a store fixture pinned to a fixed
 * clock, feeds an order document and a status through ProcessOrderItem, and reads back the texts,
 * colours and rectangles the card exposes. The fixture is created before the card in every case,
 * because the card reads the fixture's settings and clock. The data-driven slots pair with their
 * _data tables by name. The timing cases advance the fixture's clock by hand, then either call the
 * timer slot directly or wait for the card's own timer.
 */
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrderText.h"
#include "store/OrderStatus.h"

#include <QTest>

using namespace tav;
using namespace tav::orders;
using tav::testing::NewOrderDoc;
using tav::testing::Text;

namespace {
// This is the fixed clock start for every case. 2 March 2026 is a Monday, which the expected date
// text reflects.
const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0, 0));
}

class TestOrderCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // When the length is odd, the split puts the longer half first: 11 characters give 6 then 5,
    // 10 give 5 and 5, and 12 give 6 and 6. An id of four characters is shown unbroken.
    void orderNumberSplit_data() {
        QTest::addColumn<QString>("tranId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("10 characters") << QStringLiteral("2603021234") << QStringLiteral("26030\n21234");
        QTest::newRow("12 characters") << QStringLiteral("260302123456") << QStringLiteral("260302\n123456");
        QTest::newRow("11 characters") << QStringLiteral("26030212345") << QStringLiteral("260302\n12345");
        QTest::newRow("short") << QStringLiteral("1234") << QStringLiteral("1234");
    }
    void orderNumberSplit() {
        QFETCH(QString, tranId);
        QFETCH(QString, shown);
        QCOMPARE(SplitOrderNumber(tranId), shown);
    }

    // The summary counts all three top-level entries, although the second has no quantity. The
    // item line lists only the two entries with a quantity, each as name plus count, and the
    // nested option does not appear.
    void summaryCountsTopLevelItemsAndSkipsItemsWithoutQuantity() {
        tav::testing::TStoreFixture fx(kNow);
        auto order = NewOrderDoc(QStringLiteral("260302123456"), kNow);
        order["ordInfo"] = nlohmann::ordered_json::parse(
            R"([{"menu":"짜장면","qnt":"2","submenu":[{"opt":"곱빼기","amt":"1000"}]},
                {"menu":"짬뽕"},
                {"menu":"탕수육","qnt":"1"}])");
        // A seven-digit payment checks the thousands grouping: 1234567 becomes 1,234,567 in the
        // summary.
        order["payInfo"]["pay"] = "1234567";
        TFrOrderItem card;
        card.ProcessOrderItem(osAccepted, Text(order), {}, {}, 0);
        QCOMPARE(card.SummaryText(), QStringLiteral("[메뉴 3개] 1,234,567원"));
        QCOMPARE(card.ItemLineText(), QStringLiteral("짜장면2개 / 탕수육1개"));
        QCOMPARE(card.OrderNumberText(), QStringLiteral("260302\n123456"));
        QCOMPARE(card.DateText(), QStringLiteral("03월02일(월)"));
        QCOMPARE(card.TimeText(), QStringLiteral("12:00"));
    }

    // Without payInfo, both the summary and the item line stay empty, even though the document
    // still has its order entries.
    void documentWithoutPayInfoHasNoSummary() {
        tav::testing::TStoreFixture fx(kNow);
        auto order = NewOrderDoc(QStringLiteral("2603021234"), kNow);
        order.erase("payInfo");
        TFrOrderItem card;
        card.ProcessOrderItem(osNew, Text(order), {}, {}, 0);
        QVERIFY(card.SummaryText().isEmpty());
        QVERIFY(card.ItemLineText().isEmpty());
    }

    // The qveatout domain gives the address its bracketed label. For an accepted order of this
    // domain, the badge text differs from the one acceptedCardNeverHurries expects for the default
    // document.
    void platformRiderOrderShowsAddressLabel() {
        tav::testing::TStoreFixture fx(kNow);
        const auto order = NewOrderDoc(QStringLiteral("2603021234"), kNow, QStringLiteral("01012345678"),
                                       QStringLiteral("서울 중구 1"), QStringLiteral("qveatout"));
        TFrOrderItem card;
        card.ProcessOrderItem(osAccepted, Text(order), {}, {}, 0);
        QCOMPARE(card.AddressText(), QStringLiteral("[배달주소] 서울 중구 1"));
        QCOMPARE(card.BadgeText(), QStringLiteral("조리중"));
    }

    // Text that fails to parse still yields a card: it has no id and no address, and the badge
    // shows the waiting text of the given status.
    void unreadableDocumentGivesAnEmptyCard() {
        tav::testing::TStoreFixture fx(kNow);
        TFrOrderItem card;
        card.ProcessOrderItem(osNew, QStringLiteral("{not json"), {}, {}, 0);
        QVERIFY(card.TranId().isEmpty());
        QVERIFY(card.AddressText().isEmpty());
        QCOMPARE(card.BadgeText(), QStringLiteral("접수대기"));
    }

    // Only status 1 gets the narrower badge, at left 58 with width 53; every other row uses 53 and
    // 59. The print label shows for 0, 1, 11, 12 and the unlisted status 9, and is hidden for 2,
    // 3, 5, 6 and 13.
    void badgeStyle_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("printLabel");
        QTest::newRow("0") << 0 << "#8a898f" << 53 << 59 << true;
        QTest::newRow("1") << 1 << "#49bab2" << 58 << 53 << true;
        QTest::newRow("2") << 2 << "#8a898f" << 53 << 59 << false;
        QTest::newRow("3") << 3 << "#e85555" << 53 << 59 << false;
        QTest::newRow("5") << 5 << "#e85555" << 53 << 59 << false;
        QTest::newRow("6") << 6 << "#e85555" << 53 << 59 << false;
        QTest::newRow("11") << 11 << "#49bab2" << 53 << 59 << true;
        QTest::newRow("12") << 12 << "#89888e" << 53 << 59 << true;
        QTest::newRow("13") << 13 << "#89888e" << 53 << 59 << false;
        QTest::newRow("other") << 9 << "#8a898f" << 53 << 59 << true;
    }
    void badgeStyle() {
        QFETCH(int, status);
        QFETCH(QString, colour);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(bool, printLabel);
        tav::testing::TStoreFixture fx(kNow);
        fx.Settings->SetAutoCancelWarn(3);
        TFrOrderItem card;
        card.ProcessOrderItem(status, Text(NewOrderDoc(QStringLiteral("2603021234"), kNow)), {}, {}, 0);
        QCOMPARE(card.BadgeColour().name(), colour);
        QCOMPARE(card.BadgeRect(), QRect(left, 98, width, 24));
        QCOMPARE(card.IsPrintLabelVisible(), printLabel);
        // With the print label shown, the order number sits 62 pixels below the print box's top,
        // which is 23 more than the 39 without it.
        QCOMPARE(card.OrderNumberRect().top() - card.PrintBoxRect().top(), printLabel ? 62 : 39);
    }

    // The deadline is the order time plus the three warning minutes plus the time gap in seconds.
    // An order placed exactly 3 minutes ago therefore turns red at once with no gap, and 30
    // seconds later with a 30-second gap.
    void waitingCardTurnsRedAtTheDeadline_data() {
        QTest::addColumn<int>("timeGap");
        QTest::addColumn<int>("secondsUntilRed");
        QTest::newRow("no time gap") << 0 << 0;
        QTest::newRow("30 seconds gap") << 30 << 30;
    }
    void waitingCardTurnsRedAtTheDeadline() {
        QFETCH(int, timeGap);
        QFETCH(int, secondsUntilRed);
        tav::testing::TStoreFixture fx(kNow);
        fx.Settings->SetAutoCancelWarn(3);
        const auto order = NewOrderDoc(QStringLiteral("2603021234"), kNow.addSecs(-3 * 60));
        TFrOrderItem card;
        card.ProcessOrderItem(osNew, Text(order), {}, {}, timeGap);
        if (secondsUntilRed > 0) {
            // One second short of the deadline, the card must still be waiting with its timer
            // running; the next second tips it over.
            fx.Clock.advanceSeconds(secondsUntilRed - 1);
            card.tmOrderStateTimer();
            QCOMPARE(card.BadgeText(), QStringLiteral("접수대기"));
            QVERIFY(card.IsWaitingTimerActive());
            fx.Clock.advanceSeconds(1);
            card.tmOrderStateTimer();
        }
        // Once red, the badge widens to 89 pixels at left 38, the badge and the time both turn
        // red, and the waiting timer stops.
        QCOMPARE(card.BadgeText(), TFrOrderItem::kHurryText);
        QCOMPARE(card.BadgeRect(), QRect(38, 98, 89, 24));
        QCOMPARE(card.BadgeColour().name(), QStringLiteral("#e85555"));
        QCOMPARE(card.TimeColour().name(), QStringLiteral("#e85555"));
        QVERIFY(!card.IsWaitingTimerActive());
    }

    // An hour-old accepted order is long past any warning, yet the timer slot leaves its badge
    // unchanged and no waiting timer runs.
    void acceptedCardNeverHurries() {
        tav::testing::TStoreFixture fx(kNow);
        fx.Settings->SetAutoCancelWarn(3);
        const auto order = NewOrderDoc(QStringLiteral("2603021234"), kNow.addSecs(-3600));
        TFrOrderItem card;
        card.ProcessOrderItem(osAccepted, Text(order), {}, {}, 0);
        card.tmOrderStateTimer();
        QCOMPARE(card.BadgeText(), QStringLiteral("처리중"));
        QVERIFY(!card.IsWaitingTimerActive());
    }

    // Unlike the cases above, this case never calls the timer slot. After the clock jumps the full
    // 180 seconds, the card's own timer must fire within the 2.5-second wait.
    void timerTicksTheCheck() {
        tav::testing::TStoreFixture fx(kNow);
        fx.Settings->SetAutoCancelWarn(3);
        const auto order = NewOrderDoc(QStringLiteral("2603021234"), kNow);
        TFrOrderItem card;
        card.ProcessOrderItem(osNew, Text(order), {}, {}, 0);
        QCOMPARE(card.BadgeText(), QStringLiteral("접수대기"));
        fx.Clock.advanceSeconds(180);
        QTRY_COMPARE_WITH_TIMEOUT(card.BadgeText(), TFrOrderItem::kHurryText, 2500);
    }

    // Clicks on the card body go to the detail handler, while clicks on the order number and on
    // the print box both go to the print handler. The expected list also fixes the order of the
    // calls.
    void clicksReachTheirHandlers() {
        tav::testing::TStoreFixture fx(kNow);
        TFrOrderItem card;
        card.ProcessOrderItem(osDone, Text(NewOrderDoc(QStringLiteral("2603021234"), kNow)), {}, {}, 0);
        QStringList calls;
        card.SetDetailClick(
            [&calls](TFrOrderItem* sender) { calls << QStringLiteral("detail ") + sender->TranId(); });
        card.SetPrintClick(
            [&calls](TFrOrderItem* sender) { calls << QStringLiteral("print ") + sender->TranId(); });
        card.show();
        // This point lies away from the number and the print box, and is expected to count as a
        // click on the card body.
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(300, 60));
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.OrderNumberRect().center());
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.PrintBoxRect().topLeft() + QPoint(5, 5));
        QCOMPARE(calls, (QStringList{QStringLiteral("detail 2603021234"), QStringLiteral("print 2603021234"),
                                     QStringLiteral("print 2603021234")}));
    }
};

// QTEST_MAIN supplies main and the application object that the widgets need.
QTEST_MAIN(TestOrderCard)
#include "test_order_card.moc"
