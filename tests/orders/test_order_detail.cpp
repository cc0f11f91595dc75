/*
 * Drives the order detail window end to end. Each case builds a TDetailFixture whose members are
 * declared so that the store, its database handle and the recording host exist before the window
 * built on that host. Show hands a status, an order document, a state record and a rider record to
 * SetJson, then shows the window again; the layout cases then check which pages, buttons and menu
 * lines appear. The action cases first store the order and then press buttons or call the process
 * methods. They wait with QTRY for the asynchronous flow to finish, then check what the host
 * recorded, the stored status and the day's log.
 */
#include "OrderDeskTestHost.h"
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "TaskOutcome.h"
#include "desk/orders/OrderDetailFrames.h"
#include "desk/orders/OrderDetailWindow.h"
#include "store/OrderStatus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tav;
using namespace tav::orders;
using tav::testing::NewOrderDoc;
using tav::testing::Text;
using J = nlohmann::ordered_json;

namespace {
// Orders are dated ten minutes before this time, at 10:20, which is the time the accepted header
// shows.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 30, 0));
const QString kTranId = QStringLiteral("2603020001");

// Member order matters: members are built top to bottom and destroyed in reverse. The window,
// which is built on Host, is therefore destroyed before the host and the store.
struct TDetailFixture {
    tav::testing::TStoreFixture Store{kNow};
    std::unique_ptr<TDBHandler> Db = Store.Open();
    tav::testing::TOrderDeskTestHost Host;
    TFrmOrderDetail Window{Host};

    J Order(const QString& domain = QStringLiteral("qvs")) const {
        return NewOrderDoc(kTranId, kNow.addSecs(-600), QStringLiteral("01012345678"),
                           QStringLiteral("서울 중구 세종대로 1"), domain);
    }
    // Hiding first makes each call a fresh showing with the new record, even when the window is
    // still open from an earlier Show.
    void Show(int status, const J& order, const QString& state = {}, const QString& rider = {}) {
        Window.hide();
        Window.SetJson(status, order, state, rider);
        Window.show();
    }
    // Stores the order as waiting and opens it.
    void OpenStored(const J& order) {
        // InsertNewOrder returns flags, and only the srNewOrder bit is required. A failing QVERIFY
        // here returns only from this helper, but the case is still marked failed.
        QVERIFY(Db->InsertNewOrder(Text(order)) & srNewOrder);
        Show(osNew, order);
    }
    // Keeps only the menu item frames among the column frames. Each becomes its object name, its
    // name label and a trailing marker when the line draws a separator, so nesting and separators
    // can be compared as strings.
    QStringList MenuLines() const {
        QStringList out;
        for (QWidget* frame : Window.ColumnFrames())
            if (auto* line = qobject_cast<TFrOrderMenuItem*>(frame))
                out << line->objectName() + QLatin1Char('|') + line->lbName->text() +
                           (line->HasSeparator() ? QStringLiteral("|---") : QString());
        return out;
    }
};
} // namespace

class TestOrderDetail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Accept and deny are offered on any new order, even when the bar itself is hidden for an
    // unknown domain. An accepted qvs order keeps the bar and gains the footer cancel. An accepted
    // qveatout order, a done order and a picked-up rider order show none of these.
    void actionBarByStatusAndDomain_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("acceptAndDeny");
        QTest::addColumn<bool>("footerCancel");
        QTest::newRow("new qvs") << 0 << "qvs" << true << true << false;
        QTest::newRow("accepted qvs") << 1 << "qvs" << true << false << true;
        QTest::newRow("new qveatout") << 0 << "qveatout" << true << true << false;
        QTest::newRow("accepted qveatout") << 1 << "qveatout" << false << false << false;
        QTest::newRow("new, other domain") << 0 << "qvother" << false << true << false;
        QTest::newRow("done qvs") << 2 << "qvs" << false << false << false;
        QTest::newRow("rider picked up") << 12 << "qveatout" << false << false << false;
    }
    void actionBarByStatusAndDomain() {
        QFETCH(int, status);
        QFETCH(QString, domain);
        QFETCH(bool, bar);
        QFETCH(bool, acceptAndDeny);
        QFETCH(bool, footerCancel);
        TDetailFixture fx;
        fx.Show(status, fx.Order(domain));
        QCOMPARE(fx.Window.DoneBar()->isVisible(), bar);
        // Checking visibility relative to the bar tests the button's own setting, even in rows
        // where the bar itself is hidden.
        QCOMPARE(fx.Window.AcceptButton()->isVisibleTo(fx.Window.DoneBar()), acceptAndDeny);
        QCOMPARE(fx.Window.DenyButton()->isVisibleTo(fx.Window.DoneBar()), acceptAndDeny);
        QCOMPARE(fx.Window.MenuFooter()->btnCancel->isVisibleTo(fx.Window.MenuFooter()), footerCancel);
        // In every row the deny button takes exactly half the window width.
        QCOMPARE(fx.Window.DenyButton()->width(), TFrmOrderDetail::kWidth / 2);
    }

    void cancelButtonSitsBelowTheAddress_data() {
        QTest::addColumn<bool>("secure");
        QTest::newRow("plain number") << false;
        QTest::newRow("safe number with its note") << true;
    }
    void cancelButtonSitsBelowTheAddress() {
        QFETCH(bool, secure);
        TDetailFixture fx;
        J order = fx.Order();
        // The case covers both settings of the secure flag, given here as a boolean.
        order["dlvInfo"]["isSecureNo"] = secure;
        fx.Show(osAccepted, order);
        const TFrOrderMenuFooter& footer = *fx.Window.MenuFooter();
        QCOMPARE(footer.lbSecureNote->isVisibleTo(&footer), secure);
        // bottom() is the last pixel row, so bottom() + 1 is the first free row. The button must
        // sit 30 pixels below the address whether or not the secure note is shown.
        QCOMPARE(footer.btnCancel->y(), footer.lbAddress->geometry().bottom() + 1 + 30);
        // The footer ends 40 pixels below the lowest element it shows.
        QCOMPARE(footer.height(), footer.btnCancel->geometry().bottom() + 1 + 40);
    }

    void platformRiderOrderUsesCookingTimes() {
        TDetailFixture fx;
        J order = fx.Order(QStringLiteral("qveatout"));
        // A rider order takes its minimum from minpickuptime, here 15, with a maximum of 50.
        // Without the field the minimum falls back to 5, and a qvs order uses 5 to 120 and shows
        // the typed-time field.
        order["minpickuptime"] = "15";
        fx.Show(osNew, order);
        QCOMPARE(fx.Window.MinimunTimeLimit(), 15);
        QCOMPARE(fx.Window.MaximunTimeLimit(), 50);
        QCOMPARE(fx.Window.AcceptTitle()->text(), QStringLiteral("조리시간을 선택해주세요."));
        // Rider orders hide the typed-time field and the phone, and the address moves up into the
        // phone's place.
        QVERIFY(!fx.Window.TypedTime()->isVisibleTo(&fx.Window));
        QVERIFY(!fx.Window.MenuFooter()->lbPhone->isVisibleTo(fx.Window.MenuFooter()));
        QCOMPARE(fx.Window.MenuFooter()->lbAddress->y(), fx.Window.MenuFooter()->lbPhone->y());
        order.erase("minpickuptime");
        fx.Show(osNew, order);
        QCOMPARE(fx.Window.MinimunTimeLimit(), 5);
        fx.Show(osNew, fx.Order());
        QCOMPARE(fx.Window.MinimunTimeLimit(), 5);
        QCOMPARE(fx.Window.MaximunTimeLimit(), 120);
        QCOMPARE(fx.Window.TypedTime()->placeholderText(), QStringLiteral("배달 예상시간 입력"));
    }

    void nestedOptionsAtAnyDepth() {
        TDetailFixture fx;
        J order = fx.Order();
        // Options nest three levels deep here. Object names carry the index path, an option's
        // price shows only when it is non-zero, the item's own option appears in parentheses, and
        // an empty option is left out.
        order["ordInfo"] = J::parse(R"([
            {"menu":"짜장면","opt":"곱빼기","qnt":"2","totalAmt":"14000","submenu":[
                {"opt":"단무지 추가","amt":"0"},
                {"opt":"군만두","amt":"500","submenu":[{"opt":"간장","amt":"0"}]}]},
            {"menu":"콜라","opt":"","qnt":"1","totalAmt":"2000"}])");
        fx.Show(osNew, order);
        // The separator marks the last line of each top-level item; for the first item, that line
        // is its deepest option.
        QCOMPARE(fx.MenuLines(), (QStringList{
                                     QStringLiteral("MenuItem_0|짜장면(곱빼기)"),
                                     QStringLiteral("MenuItem_0_0|+단무지 추가"),
                                     QStringLiteral("MenuItem_0_1|+군만두(500원)"),
                                     QStringLiteral("MenuItem_0_1_0|+간장|---"),
                                     QStringLiteral("MenuItem_1|콜라|---"),
                                 }));
        // Index 0 of the column frames holds a different frame, so the first menu line is at index
        // 1.
        auto* first = qobject_cast<TFrOrderMenuItem*>(fx.Window.ColumnFrames().at(1));
        QVERIFY(first);
        QCOMPARE(first->lbCount->text(), QStringLiteral("2"));
        QCOMPARE(first->lbPrice->text(), QStringLiteral("14,000원"));
        // The footer quantity is the sum of the quantities, 2 plus 1, not the number of lines.
        QCOMPARE(fx.Window.MenuFooter()->lbQuantity->text(), QStringLiteral("3"));
        QCOMPARE(fx.Window.MenuFooter()->lbPayKind->text(), QStringLiteral("바로결제(결제완료)"));
    }

    void headerByStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("timeCaption");
        QTest::addColumn<QString>("timeValue");
        QTest::addColumn<QString>("detail");
        // The accepted row shows the order's own time, 10:20. canutc 01:26Z and receptTime 01:28Z
        // appear nine hours later, as 10:26 and 10:28. A cancel without canutc shows candate and
        // cantime as given.
        QTest::newRow("accepted") << 1 << R"({"orddetail":"30"})"
                                  << "주문접수"
                                  << "03월02일(월)10:20"
                                  << "30분";
        QTest::newRow("platform cancel without canutc")
            << 3 << R"({"candate":"2026-03-02","cantime":"10:25:00","candesc":"1"})"
            << "주문취소"
            << "2026-03-02 10:25:00"
            << "배달 지역 아님";
        QTest::newRow("denied") << 5 << R"({"canutc":"2026-03-02T01:26:00Z","orddetail":"20"})"
                                << "주문거부"
                                << "03월02일(월)10:26"
                                << "재료소진";
        QTest::newRow("finished") << 2 << R"({"receptTime":"2026-03-02T01:28:00Z"})"
                                  << "배달완료"
                                  << "03월02일(월)10:28"
                                  << "";
    }
    void headerByStatus() {
        QFETCH(int, status);
        QFETCH(QString, state);
        QFETCH(QString, timeCaption);
        QFETCH(QString, timeValue);
        QFETCH(QString, detail);
        TDetailFixture fx;
        fx.Show(status, fx.Order(), state);
        TFrOrderMenuHeader* header = fx.Window.MenuHeader();
        QCOMPARE(header->lbTimeCaption->text(), timeCaption);
        QCOMPARE(header->lbTime->text(), timeValue);
        QCOMPARE(header->lbDetail->isVisibleTo(header), status != osDone);
        if (status != osDone)
            QCOMPARE(header->lbDetail->text(), detail);
        // The done header hides the detail line and is 25 pixels shorter.
        QCOMPARE(header->height(), status != osDone ? 345 : 320);
    }

    // A broken state record is logged together with its text, and the detail label stays empty.
    void invalidStateRecordIsLogged() {
        TDetailFixture fx;
        fx.Show(osAccepted, fx.Order(), QStringLiteral("{broken"));
        QVERIFY(fx.Store.LogText().contains(QStringLiteral(
            "TFrmOrderDetail.ProcessJson: Faild. Invalid Json String strStatusJson - {broken")));
        QVERIFY(fx.Window.MenuHeader()->lbDetail->text().isEmpty());
    }

    // When shown, the rider frame comes first among the column frames. Opening a done order with
    // the same rider record removes the frame, so RiderHeader returns null.
    void riderFrameNeverOnFinishedOrders() {
        TDetailFixture fx;
        const QString rider = Text(tav::testing::RiderDoc(kTranId, "11", "01098765432"));
        fx.Show(osRiderAssigned, fx.Order(QStringLiteral("qveatout")),
                QStringLiteral(R"({"orddetail":"20"})"), rider);
        QVERIFY(fx.Window.RiderHeader());
        QCOMPARE(fx.Window.RiderHeader()->lbDeliveryId->text(), QStringLiteral("D77001"));
        QCOMPARE(fx.Window.RiderHeader()->lbPickupState->text(), QStringLiteral("예정"));
        QCOMPARE(fx.Window.ColumnFrames().front(), fx.Window.RiderHeader());
        fx.Show(osDone, fx.Order(QStringLiteral("qveatout")), QStringLiteral("{}"), rider);
        QVERIFY(!fx.Window.RiderHeader());
    }

    void safeNumberAndCopy() {
        TDetailFixture fx;
        J order = fx.Order();
        // Here the secure flag is the string TRUE, and the phone text is expected to start with
        // the secure label.
        order["dlvInfo"]["isSecureNo"] = "TRUE";
        order["dlvInfo"]["phone"] = "05012345678";
        fx.Show(osNew, order);
        TFrOrderMenuFooter* footer = fx.Window.MenuFooter();
        QVERIFY(footer->lbPhone->text().startsWith(QStringLiteral("(안심번호)")));
        QVERIFY(footer->lbSecureNote->isVisibleTo(footer));
        // A double-click copies the number to the clipboard, grouped with hyphens as 3, 4 and 4
        // digits.
        QTest::mouseDClick(footer->lbPhone, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("050-1234-5678"));
    }

    void timeButtonsFromTheSettingsList() {
        // With six entries and a minimum of 30, the entries below it (20 and 25) are disabled and
        // the rest stay enabled. A list of five entries falls back to defaults whose first entry
        // is an enabled 30.
        QCOMPARE(TimeChoices({20, 25, 30, 35, 40, 50}, 30)[1].Enabled, false);
        const auto choices = TimeChoices({20, 25, 30, 35, 40, 50}, 30);
        QList<bool> enabled;
        for (const TTimeChoice& c : choices)
            enabled << c.Enabled;
        QCOMPARE(enabled, (QList<bool>{false, false, true, true, true, true}));
        QCOMPARE(TimeChoices({20, 25, 30, 35, 40}, 30)[0].Minutes, 30); // five entries: defaults
        QVERIFY(TimeChoices({20, 25, 30, 35, 40}, 30)[0].Enabled);

        TDetailFixture fx; // the settings' default list 30 … 120 on a cooking order from 35 minutes
        J order = fx.Order(QStringLiteral("qveatout"));
        order["minpickuptime"] = "35";
        // With a minimum of 35, the first default button (30) is disabled, the second is enabled,
        // and the sixth reads 120 minutes.
        fx.Show(osNew, order);
        QVERIFY(!fx.Window.TimeButton(0)->isEnabled());
        QVERIFY(fx.Window.TimeButton(1)->isEnabled());
        QCOMPARE(fx.Window.TimeButton(5)->text(), QStringLiteral("120분"));
    }

    void denyButtonsFromALongReasonList() {
        std::vector<TReasonForCancel> reasons;
        for (int i = 1; i <= 9; ++i)
            reasons.push_back({i * 10, QStringLiteral("사유%1").arg(i), i != 2});
        // Nine reasons with the second one disabled reduce to the first six enabled ones, in
        // order. A list of five falls back to the defaults, whose first code is 1.
        const auto shown = DenyReasons(reasons);
        QStringList texts;
        for (const TReasonChoice& r : shown)
            texts << QString::number(r.Code) + r.Text;
        QCOMPARE(texts, QString(QStringLiteral("10사유1 30사유3 40사유4 50사유5 60사유6 70사유7"))
                            .split(QLatin1Char(' ')));
        QCOMPARE(DenyReasons(std::vector<TReasonForCancel>(5, {99, QStringLiteral("x"), true}))[0].Code, 1);

        TDetailFixture fx;
        fx.Show(osNew, fx.Order());
        // The first default reason carries the same text that the platform-cancel header showed
        // for candesc 1.
        QCOMPARE(fx.Window.DenyReasonButton(0)->text(), QStringLiteral("배달 지역 아님"));
        QCOMPARE(fx.Window.TypedTimeConfirm()->text(), QStringLiteral("확인"));
    }

    // Both bounds are inclusive, only whole numbers pass, and an empty field is rejected.
    void typedTimeBounds_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("5 is the minimum") << "5" << true;
        QTest::newRow("120 is the maximum") << "120" << true;
        QTest::newRow("4 is too short") << "4" << false;
        QTest::newRow("121 is too long") << "121" << false;
        QTest::newRow("7.5 is no whole number") << "7.5" << false;
        QTest::newRow("empty") << "" << false;
    }
    void typedTimeBounds() {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        TDetailFixture fx;
        fx.OpenStored(fx.Order());
        // Accept opens the accept page with the back arrow shown; the typed time is sent through
        // the confirm button.
        fx.Window.btnAcceptClick();
        QCOMPARE(fx.Window.CurrentPage(), int(TFrmOrderDetail::tsAccept));
        QVERIFY(fx.Window.IsBackArrowVisible());
        fx.Window.TypedTime()->setText(typed);
        QTest::mouseClick(fx.Window.TypedTimeConfirm(), Qt::LeftButton);
        // The flow runs asynchronously, so QTRY waits until the window reports no running action,
        // whichever way the input was judged.
        QTRY_VERIFY(!fx.Window.ActionRunning());
        QCOMPARE(fx.Host.Posted.size(), size_t(sent ? 1 : 0));
        if (sent) {
            // The typed text is posted unchanged as orddetail, and the stored order moves to
            // accepted.
            QCOMPARE(fx.Host.Posted.front()["orddetail"].get<std::string>(), typed.toStdString());
            QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osAccepted));
        } else {
            // A rejected time shows exactly one popup, posts nothing, and leaves the window open
            // with the order still new.
            QCOMPARE(fx.Host.Popups, QStringList{QStringLiteral("입력한 시간을 확인해주세요.")});
            QVERIFY(fx.Window.isVisible());
            QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osNew));
        }
        // Either way, the confirm button is usable again afterwards.
        QVERIFY(fx.Window.TypedTimeConfirm()->isEnabled());
    }

    void denyWithTheFirstReason() {
        TDetailFixture fx;
        fx.OpenStored(fx.Order());
        QSignalSpy changed(&fx.Window, &TFrmOrderDetail::OrderListChanged);
        fx.Window.btnDenyClick();
        QTest::mouseClick(fx.Window.DenyReasonButton(0), Qt::LeftButton);
        QTRY_VERIFY(fx.Window.isHidden());
        QCOMPARE(fx.Host.Posted.size(), size_t(1));
        // Reason code 1 is posted zero-padded as 01, while the second log line shows it as 1.
        QCOMPARE(fx.Host.Posted.front()["orddetail"].get<std::string>(), std::string("01"));
        QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osDenied));
        QVERIFY(fx.Window.isHidden());
        QVERIFY(fx.Window.ColumnFrames().empty());
        // OrderListChanged fires twice, first with true and then with false.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        const QString log = fx.Store.LogText();
        QVERIFY(log.contains(QStringLiteral("ProcessDenyOrder: 2603020001(01)")));
        QVERIFY(log.contains(QStringLiteral("ProcessDenyOrder: TranId - 2603020001, Reason - 1")));
    }

    void acceptAndFinishOwnDelivery() {
        TDetailFixture fx;
        fx.OpenStored(fx.Order());
        fx.Window.btnAcceptClick();
        QTest::mouseClick(fx.Window.TimeButton(0), Qt::LeftButton);
        QTRY_VERIFY(fx.Window.isHidden());
        // The first time button posts 30, the first entry of the default list.
        QCOMPARE(fx.Host.Posted.back()["orddetail"].get<std::string>(), std::string("30"));
        QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osAccepted));
        QVERIFY(fx.Store.LogText().contains(
            QStringLiteral("ProcessAccecptOrder: TranId - 2603020001, ETime - 30")));

        // Reopens the order as accepted, with the posted request as its state record.
        fx.Show(osAccepted, fx.Order(), Text(fx.Host.Posted.back()));
        // Clicking the done bar finishes the delivery and moves the stored order to done.
        QTest::mouseClick(fx.Window.DoneBar(), Qt::LeftButton);
        QTRY_COMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osDone));
        QVERIFY(fx.Store.LogText().contains(QStringLiteral("ProcessDoneOrder: TranId - 2603020001")));
    }

    void cancelFromTheFooter() {
        TDetailFixture fx;
        fx.OpenStored(fx.Order());
        // Before cancelling from the footer, the store must already hold the order as accepted,
        // matching the status shown.
        QVERIFY(fx.Db->ChangeOrderStatus(osAccepted, kTranId));
        fx.Show(osAccepted, fx.Order(), QStringLiteral(R"({"orddetail":"30"})"));
        QTest::mouseClick(fx.Window.MenuFooter()->btnCancel, Qt::LeftButton);
        QCOMPARE(fx.Window.CurrentPage(), int(TFrmOrderDetail::tsCancel));
        QTest::mouseClick(fx.Window.CancelReasonButton(0), Qt::LeftButton);
        QTRY_VERIFY(fx.Window.isHidden());
        QTRY_VERIFY(!fx.Window.ActionRunning());
        // The first cancel reason posts code 07, and the order is stored as denied, the same
        // status that a deny produces.
        QCOMPARE(fx.Host.Posted.back()["orddetail"].get<std::string>(), std::string("07"));
        QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osDenied));
        QVERIFY(fx.Window.CancelReasonButton(0)->isEnabled());
    }

    void networkFailureKeepsTheOrder() {
        TDetailFixture fx;
        fx.OpenStored(fx.Order());
        // From here the host reports the post as not sent, with error code 7.
        fx.Host.PostSucceeds = false;
        fx.Window.btnAcceptClick();
        QTest::mouseClick(fx.Window.TimeButton(0), Qt::LeftButton);
        // While the action waits: the pages are disabled, a second press starts nothing, the busy
        // cursor shows.
        QVERIFY(fx.Window.ActionRunning());
        QVERIFY(!fx.Window.TimeButton(1)->isEnabled());
        QVERIFY(QGuiApplication::overrideCursor());
        // This second press lands on a disabled button and must not post again, so Posted stays at
        // one.
        QTest::mouseClick(fx.Window.TimeButton(1), Qt::LeftButton);
        QTRY_VERIFY(!fx.Window.ActionRunning());
        QCOMPARE(fx.Host.Posted.size(), size_t(1));
        QVERIFY(fx.Window.TimeButton(1)->isEnabled());
        // The failure shows the network popup and keeps the window on the accept page with the
        // order still new. It also logs the host's error text followed by its code.
        QCOMPARE(fx.Host.Popups, QStringList{QStringLiteral("네트워크 연결을 확인해주세요")});
        QVERIFY(fx.Window.isVisible());
        QCOMPARE(fx.Window.CurrentPage(), int(TFrmOrderDetail::tsAccept));
        QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osNew));
        QVERIFY(fx.Store.LogText().contains(
            QStringLiteral("ProcessAccecptOrder Error: Couldn't connect to server(7)")));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void cancelledMeanwhileClosesTheWindow() {
        TDetailFixture fx;
        fx.OpenStored(fx.Order());
        // trancode 2 with a cancel code makes the check judge the order cancelled, so the accept
        // stops before posting.
        fx.Host.CancelCheckAnswer = QStringLiteral(R"({"trancode":"2","cancode":"6"})");
        QSignalSpy changed(&fx.Window, &TFrmOrderDetail::OrderListChanged);
        // Started runs the coroutine and records when it finishes and the value it returns.
        const auto accepted = tav::testing::Started(fx.Window.ProcessAccecptOrder(30));
        QTRY_VERIFY(accepted->Done);
        // The accept yields false, nothing is posted, and the store holds the order under the
        // status reserved for a cancellation found by the check.
        QVERIFY(!*accepted->Value);
        QVERIFY(fx.Host.Posted.empty());
        QVERIFY(fx.Window.isHidden());
        QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osCanceledByCheck));
        QCOMPARE(fx.Host.Popups, QStringList{QStringLiteral("이미 취소된 주문입니다.")});
        QCOMPARE(changed.size(), 2); // closed, then the reload asked for
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A logout while the request waits: the step ends with one log line, the store (now no one's)
    // is not touched, and the window is usable again.
    void loginEndedDuringTheRequest() {
        TDetailFixture fx;
        fx.OpenStored(fx.Order());
        // The longer wait leaves time to end the login after the post is recorded but before its
        // answer arrives.
        fx.Host.ServerDelay = std::chrono::milliseconds(200);
        // The log of the day is shared with earlier cases and runs.
        const QString ended =
            QStringLiteral("ProcessAccecptOrder: the login ended during the wait; the step ends");
        // Counting before and after keeps the check independent of earlier lines with the same
        // text.
        const qsizetype endedBefore = fx.Store.LogText().count(ended);
        fx.Window.btnAcceptClick();
        QTest::mouseClick(fx.Window.TimeButton(0), Qt::LeftButton);
        QTRY_COMPARE(fx.Host.Posted.size(), size_t(1));
        // Renew ends the login that the window's guards were taken from, while the request is
        // still waiting.
        fx.Host.Login.Renew();
        QTRY_VERIFY(!fx.Window.ActionRunning());
        // The order stays new in the store, no popup shows, and the window is usable again with
        // the normal cursor.
        QCOMPARE(fx.Db->GetItem(kTranId)->OrderStatus, int(osNew));
        QVERIFY(fx.Window.isVisible());
        QVERIFY(fx.Window.TimeButton(0)->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(fx.Host.Popups.isEmpty());
        // QTRY keeps polling until exactly one more line with this text is present.
        QTRY_COMPARE(fx.Store.LogText().count(ended), endedBefore + 1);
    }

    void backArrowReturnsToTheOrder() {
        TDetailFixture fx;
        fx.Show(osNew, fx.Order());
        fx.Window.btnDenyClick();
        QCOMPARE(fx.Window.CurrentPage(), int(TFrmOrderDetail::tsDeny));
        // The back arrow leaves the deny page for the menu page and hides itself; Escape then
        // closes the window.
        fx.Window.BackToOrderPage();
        QCOMPARE(fx.Window.CurrentPage(), int(TFrmOrderDetail::tsMenuInfo));
        QVERIFY(!fx.Window.IsBackArrowVisible());
        QTest::keyClick(&fx.Window, Qt::Key_Escape);
        QVERIFY(fx.Window.isHidden());
    }
};

QTEST_MAIN(TestOrderDetail)
#include "test_order_detail.moc"
