// The order search over a real order file: the store's selection by day and status, the filters,
// the rows as shown, and the search in the orders tab with its row clicks.

#include "OrderDeskTestHost.h"
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "controls/EditHint.h"
#include "controls/QvCombo.h"
#include "controls/QvScrollBar.h"
#include "core/TimeText.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrderSearch.h"
#include "desk/orders/OrdersTab.h"
#include "desk/orders/SearchOrderFrame.h"
#include "platform/Paths.h"
#include "store/OrderStatus.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace tav;
using namespace tav::orders;
using tav::testing::NewOrderDoc;
using tav::testing::Text;
using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
// Fixed clock in the afternoon of the searched day; kToday is the day the search box starts on and
// the day most orders are placed on.
const QDateTime kNow(QDate(2026, 3, 2), QTime(15, 30, 0));
const QDate kToday = kNow.date();

// Builds a one-key JSON object that holds the local time as ISO UTC text. This is the form of the
// state documents passed to MoveToOrderStatus, such as a receptTime or a canutc record.
Json StateRecord(const char* key, const QDateTime& local) {
    Json record = Json::object();
    record[key] = LocalToIsoUtc(local).toStdString();
    return record;
}

// An order file with its shops, and the orders tab over it.
struct TSearchFixture {
    // Same layout as the list fixture: Db is opened from Store after Store is built, and Tab and
    // Window belong to Main, which is destroyed before Host.
    tav::testing::TStoreFixture Store{kNow};
    std::unique_ptr<TDBHandler> Db = Store.Open();
    tav::testing::TOrderDeskTestHost Host;
    QWidget Main;
    TFrOrdersTab* Tab = new TFrOrdersTab(Host, &Main);
    TFrmOrderDetail* Window = new TFrmOrderDetail(Host, &Main);

    TSearchFixture() {
        platform::SetProgramFolderOverride(Store.Dir.filePath(QStringLiteral("bin")));
        // Two shops under the qvs domain: M0001 carries the name that the 분식 filter finds, and
        // M0002 the Latin name that a lower-case pizza does not match.
        UserInfo().AddMediaInfo(QStringLiteral("M0001"), QStringLiteral("모락분식"), QStringLiteral("17"),
                                QStringLiteral("qvs"), true);
        UserInfo().AddMediaInfo(QStringLiteral("M0002"), QStringLiteral("Morak Pizza"), QStringLiteral("17"),
                                QStringLiteral("qvs"), true);
        Main.resize(1000, 600);
        Tab->resize(1000, 600);
        Tab->SetOrderWindow(Window);
        QObject::connect(Window, &TFrmOrderDetail::OrderListChanged, Tab, &TFrOrdersTab::OrderWindowClosed);
        Main.show();
    }
    ~TSearchFixture() { platform::SetProgramFolderOverride({}); }
    // Reaches the user info kept in the store's settings, where the shops and the active domain
    // live.
    TUserInfo& UserInfo() { return Store.Settings->UserInfo(); }

    void Insert(const QString& tranId, const QDateTime& at, int status = osNew,
                const QString& phone = QStringLiteral("01012345678"), const char* mediaId = "M0001") {
        // The phone goes into the order document, and mediaid is overwritten so the order names
        // its shop; any status other than new is applied after insertion.
        Json order = NewOrderDoc(tranId, at, phone);
        order["mediaid"] = mediaId;
        QVERIFY(Db->InsertNewOrder(Text(order)) & srNewOrder);
        if (status != osNew)
            QVERIFY(Db->ChangeOrderStatus(status, tranId));
    }
    void InsertToday(const QString& tranId, const QTime& at, int status = osNew) {
        Insert(tranId, QDateTime(kToday, at), status);
    }

    // The search frame of list index 4, after a search with the given texts.
    TFrSearchOrder* Search(const QString& date = {}, const QString& status = QStringLiteral("전체"),
                           const QString& shop = {}, const QString& number = {}, const QString& phone = {}) {
        // Switching to the search index builds the frame; without a frame the helper returns
        // nullptr, which the callers check with QVERIFY.
        Tab->pnBtnWaitClick(liSearch);
        TFrSearchOrder* frame = Tab->SearchFrame();
        if (!frame)
            return nullptr;
        // Only a null date leaves the box as the frame set it; an empty but non-null text would be
        // written in and searched.
        if (!date.isNull())
            frame->DateBox()->setText(date);
        // The status is chosen by its caption, and every other box is overwritten, so an empty
        // argument clears that filter.
        frame->StatusList()->SetText(status);
        frame->ShopBox()->setText(shop);
        frame->OrderNumberBox()->setText(number);
        frame->PhoneBox()->setText(phone);
        // Reading the rows right after the click relies on the search having run within the click.
        QTest::mouseClick(frame->SearchButton(), Qt::LeftButton);
        return frame;
    }
    QStringList Found() const {
        // Row ids in display order, which the search makes newest first; with no frame the list is
        // empty.
        QStringList ids;
        if (TFrSearchOrder* frame = Tab->SearchFrame())
            for (const TFrSearchItem* row : frame->Rows())
                ids << row->TranId();
        return ids;
    }
};

// Splits on spaces and skips empty parts, so an empty text gives an empty list.
QStringList Ids(const char* spaced) {
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

class TestOrderSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Nine orders one minute apart: S1 is new; S2 to S5 are accepted, rider assigned, picked up
    // and delivered, all counted as in progress; S6 is done; S7 to S9 are the three kinds of
    // cancellation. Each caption picks out one group.
    void statusList_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("found"); // newest first
        QTest::newRow("전체") << QStringLiteral("전체") << Ids("S9 S8 S7 S6 S5 S4 S3 S2 S1");
        QTest::newRow("접수대기") << QStringLiteral("접수대기") << Ids("S1");
        QTest::newRow("처리중") << QStringLiteral("처리중") << Ids("S5 S4 S3 S2");
        QTest::newRow("배달완료") << QStringLiteral("배달완료") << Ids("S6");
        QTest::newRow("주문취소") << QStringLiteral("주문취소") << Ids("S9 S8 S7");
    }
    void statusList() {
        QFETCH(QString, caption);
        QFETCH(QStringList, found);
        TSearchFixture fx;
        const int statuses[] = {
            osNew,  osAccepted,           osRiderAssigned, osRiderPickedUp,  osRiderDelivered,
            osDone, osCanceledByPlatform, osDenied,        osCanceledByCheck};
        for (int i = 0; i < 9; ++i)
            fx.InsertToday(QStringLiteral("S%1").arg(i + 1), QTime(10, i), statuses[i]);
        // Yesterday's done order stays out of every result, even under the all caption, so the
        // search covers a single day.
        fx.Insert(QStringLiteral("Y1"), QDateTime(kToday.addDays(-1), QTime(10, 0)), osDone);
        QVERIFY(fx.Search({}, caption));
        QCOMPARE(fx.Found(), found);
    }

    void dayBoundaries_data() {
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("boxAfter");
        // Four orders sit at the day's edges: the last second of the day before, the first and
        // last second of today, and the first second of tomorrow. Each search returns the named
        // day's orders, both edges included.
        QTest::newRow("today") << QStringLiteral("2026-03-02") << Ids("T_LAST T_FIRST")
                               << QStringLiteral("2026-03-02");
        QTest::newRow("yesterday") << QStringLiteral("2026-03-01") << Ids("Y_LAST")
                                   << QStringLiteral("2026-03-01");
        // A text that is no valid date falls back to today, and the box is rewritten with today's
        // date.
        QTest::newRow("not a date searches today")
            << QStringLiteral("2017-02-30") << Ids("T_LAST T_FIRST") << QStringLiteral("2026-03-02");
        QTest::newRow("a day without orders")
            << QStringLiteral("2026-02-20") << QStringList() << QStringLiteral("2026-02-20");
    }
    void dayBoundaries() {
        QFETCH(QString, boxText);
        QFETCH(QStringList, found);
        QFETCH(QString, boxAfter);
        TSearchFixture fx;
        fx.Insert(QStringLiteral("Y_LAST"), QDateTime(kToday.addDays(-1), QTime(23, 59, 59)));
        fx.Insert(QStringLiteral("T_FIRST"), QDateTime(kToday, QTime(0, 0, 0)));
        fx.Insert(QStringLiteral("T_LAST"), QDateTime(kToday, QTime(23, 59, 59)));
        fx.Insert(QStringLiteral("N_FIRST"), QDateTime(kToday.addDays(1), QTime(0, 0, 0)));
        TFrSearchOrder* frame = fx.Search(boxText);
        QVERIFY(frame);
        QCOMPARE(fx.Found(), found);
        QCOMPARE(frame->DateBox()->text(), boxAfter);
        // The range is rows times row height minus the viewport height, floored at zero, so an
        // empty result or rows that fit give 0.
        QCOMPARE(frame->ScrollBar()->Range(), std::max(0, int(found.size()) * TFrSearchItem::kHeight -
                                                              frame->ListBox()->viewport()->height()));
    }

    void filters_data() {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("found");
        // The order number matches regardless of case, so ab finds the id containing AB.
        QTest::newRow("order number typed in lower case")
            << QString() << QStringLiteral("ab") << QString() << Ids("26AB030002");
        QTest::newRow("shop name contains")
            << QStringLiteral("분식") << QString() << QString() << Ids("26AB030002 2603020001");
        // Shop names are compared case-sensitively: pizza misses Morak Pizza.
        QTest::newRow("shop name is case-sensitive")
            << QStringLiteral("pizza") << QString() << QString() << QStringList();
        // Dashes in the typed phone are ignored. An order without dlvInfo passes the phone filter,
        // while DONE0001, with the same number but masked, never does.
        QTest::newRow("phone with dashes; no dlvInfo passes; a masked phone never")
            << QString() << QString() << QStringLiteral("010-9876-5432") << Ids("NODLV01 2603020001");
        // Texts of blanks only count as empty and filter nothing, so all four orders come back
        // newest first.
        QTest::newRow("blanks filter nothing")
            << QStringLiteral("  ") << QStringLiteral(" ") << QStringLiteral(" ")
            << Ids("NODLV01 DONE0001 26AB030002 2603020001");
    }
    void filters() {
        QFETCH(QString, shop);
        QFETCH(QString, number);
        QFETCH(QString, phone);
        QFETCH(QStringList, found);
        TSearchFixture fx;
        // 2603020001 and 26AB030002 use the default shop M0001, while DONE0001 and NODLV01 are
        // under M0002, so only the first two match the 분식 filter.
        fx.Insert(QStringLiteral("2603020001"), QDateTime(kToday, QTime(9, 0)), osNew,
                  QStringLiteral("01098765432"));
        fx.Insert(QStringLiteral("26AB030002"), QDateTime(kToday, QTime(9, 10)), osNew,
                  QStringLiteral("01055556666"));
        // A finished order of the same customer: its phone is masked beyond the prefix.
        fx.Insert(QStringLiteral("DONE0001"), QDateTime(kToday, QTime(9, 20)), osAccepted,
                  QStringLiteral("01098765432"), "M0002");
        // DONE0001 is moved from accepted to done through MoveToOrderStatus with an empty state
        // document.
        QVERIFY(fx.Db->MoveToOrderStatus(osDone, QStringLiteral("DONE0001"), Json::object()));
        Json noDelivery = NewOrderDoc(QStringLiteral("NODLV01"), QDateTime(kToday, QTime(9, 30)));
        // Removing dlvInfo leaves an order with no delivery details at all, which the phone filter
        // must still let through.
        noDelivery.erase("dlvInfo");
        noDelivery["mediaid"] = "M0002";
        QVERIFY(fx.Db->InsertNewOrder(Text(noDelivery)) & srNewOrder);
        QVERIFY(fx.Search({}, QStringLiteral("전체"), shop, number, phone));
        QCOMPARE(fx.Found(), found);
    }

    void unreadableRowsAreSkipped() {
        TSearchFixture fx;
        fx.InsertToday(QStringLiteral("2603020001"), QTime(9, 0));
        fx.InsertToday(QStringLiteral("2603020002"), QTime(9, 5));
        // Overwrites the second order's stored JSON directly in SQL with text that the search
        // cannot read as an order; that row must be dropped while the readable one stays.
        fx.Db->Database().Exec("UPDATE OrderList SET JSON = 'bm90IGFuIG9yZGVy' WHERE TranId = '2603020002'");
        QVERIFY(fx.Search());
        QCOMPARE(fx.Found(), QStringList{QStringLiteral("2603020001")});
    }

    // Two-line times, the split number, the shop, the processing time by status, the plain status
    // text and the formatted phone.
    void rowsAsShown() {
        TSearchFixture fx;
        // Five rows cover one case each: a new order, one accepted with a receptTime record, one
        // denied with a canutc record, one set done without a state document, and an accepted
        // order with a landline.
        fx.InsertToday(QStringLiteral("2603020001"), QTime(9, 1, 2));
        fx.InsertToday(QStringLiteral("260302000002"), QTime(9, 5, 0));
        QVERIFY(fx.Db->MoveToOrderStatus(osAccepted, QStringLiteral("260302000002"),
                                         StateRecord("receptTime", QDateTime(kToday, QTime(9, 7, 30)))));
        fx.InsertToday(QStringLiteral("2603020003"), QTime(9, 10, 0), osAccepted);
        QVERIFY(fx.Db->MoveToOrderStatus(osDenied, QStringLiteral("2603020003"),
                                         StateRecord("canutc", QDateTime(kToday, QTime(9, 11, 0)))));
        fx.InsertToday(QStringLiteral("2603020004"), QTime(9, 20, 0), osDone); // no state document
        // Accepted with an empty state document, so no processing time is recorded for it.
        Json eatout =
            NewOrderDoc(QStringLiteral("2603020005"), QDateTime(kToday, QTime(9, 30, 0)),
                        QStringLiteral("0212345678"), QStringLiteral("서울"), QStringLiteral("qveatout"));
        QVERIFY(fx.Db->InsertNewOrder(Text(eatout)) & srNewOrder);
        QVERIFY(fx.Db->MoveToOrderStatus(osAccepted, QStringLiteral("2603020005"), Json::object()));

        TFrSearchOrder* frame = fx.Search();
        QVERIFY(frame);
        const auto& rows = frame->Rows();
        QCOMPARE(rows.size(), size_t(5));
        QStringList shown;
        for (const TFrSearchItem* row : rows) {
            QStringList cells;
            // Cells are joined with | so that one string per row covers every column.
            for (int c = 0; c < TFrSearchItem::kColumnCount; ++c)
                cells << row->CellText(c);
            shown << cells.join(QLatin1Char('|'));
            QCOMPARE(row->objectName(), QStringLiteral("SearchItem_") + row->TranId());
        }
        // Rows are newest first, and each time shows two-digit year, month and day over the clock
        // time. Ids are split in half over two lines: ten characters as 5 and 5, twelve as 6 and
        // 6. The processing time is receptTime when accepted, canutc when denied, the order time
        // when none was recorded, and empty while waiting. The denied row, moved with
        // MoveToOrderStatus, shows a masked phone, while the done row, set with ChangeOrderStatus,
        // keeps the whole number.
        const QStringList expected{
            u"26.03.02\n09:30:00|26030\n20005|모락분식|26.03.02\n09:30:00|처리중||(02)1234-5678"_s,
            u"26.03.02\n09:20:00|26030\n20004|모락분식|26.03.02\n09:20:00|배달완료||010-1234-5678"_s,
            u"26.03.02\n09:10:00|26030\n20003|모락분식|26.03.02\n09:11:00|주문거부||010-****-****"_s,
            u"26.03.02\n09:05:00|260302\n000002|모락분식|26.03.02\n09:07:30|처리중||010-1234-5678"_s,
            u"26.03.02\n09:01:02|26030\n20001|모락분식||접수대기||010-1234-5678"_s,
        };
        QCOMPARE(shown, expected);
        // Rows are stacked kHeight apart from the top with no gap.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rows[size_t(i)]->y(), i * TFrSearchItem::kHeight);
        // The done row had no state document, so it has no status JSON; the denied row keeps
        // exactly the record given to MoveToOrderStatus.
        QVERIFY(!rows[1]->StatusJson().has_value());
        QCOMPARE(rows[2]->StatusJsonText(),
                 QString::fromStdString(StateRecord("canutc", QDateTime(kToday, QTime(9, 11))).dump()));
    }

    // The active domain decides whether the phone box, its frame and the phone heading are shown;
    // under qveatout they are hidden and the phone cell stays empty.
    void creationAndPhoneParts_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("phoneShown");
        QTest::newRow("qvs owner") << QStringLiteral("qvs") << true;
        QTest::newRow("qveatout owner") << QStringLiteral("qveatout") << false;
    }
    void creationAndPhoneParts() {
        QFETCH(QString, domain);
        QFETCH(bool, phoneShown);
        TSearchFixture fx;
        fx.UserInfo().SetActiveDomain(domain);
        fx.InsertToday(QStringLiteral("2603020001"), QTime(9, 0));
        fx.Tab->pnBtnWaitClick(liSearch);
        TFrSearchOrder* frame = fx.Tab->SearchFrame();
        QVERIFY(frame);
        QCOMPARE(frame->objectName(), QStringLiteral("SearchOrder"));
        // A new frame starts on today with the all-status caption and the captions from
        // SearchStatusCaptions. Its rows stay empty until a search is run.
        QCOMPARE(frame->DateBox()->text(), QStringLiteral("2026-03-02"));
        QCOMPARE(frame->StatusList()->Text(), QStringLiteral("전체"));
        QStringList captions;
        for (int i = 0; i < frame->StatusList()->ItemCount(); ++i)
            captions << frame->StatusList()->ItemCaption(i);
        QCOMPARE(captions, SearchStatusCaptions());
        QCOMPARE(controls::EditHintText(frame->ShopBox()), QStringLiteral("주문업소"));
        QCOMPARE(controls::EditHintText(frame->OrderNumberBox()), QStringLiteral("주문번호"));
        QCOMPARE(controls::EditHintText(frame->CustomerIdBox()), QStringLiteral("고객아이디"));
        QCOMPARE(controls::EditHintText(frame->PhoneBox()), QStringLiteral("고객연락처"));
        QCOMPARE(frame->PhoneBox()->isVisible(), phoneShown);
        QCOMPARE(frame->PhoneFrame()->isVisible(), phoneShown);
        QCOMPARE(frame->Heading(TFrSearchItem::colPhone)->isVisible(), phoneShown);
        QCOMPARE(frame->Heading(TFrSearchItem::colPhone)->text(), QStringLiteral("고객연락처"));
        QVERIFY(frame->Rows().empty()); // nothing is searched before "검색"
        QCOMPARE(frame->ScrollBar()->Position(), 0);
        // The customer-id box filters nothing.
        frame->CustomerIdBox()->setText(QStringLiteral("nobody"));
        QTest::mouseClick(frame->SearchButton(), Qt::LeftButton);
        QCOMPARE(fx.Found(), QStringList{QStringLiteral("2603020001")});
        QCOMPARE(frame->Rows().front()->CellText(TFrSearchItem::colPhone),
                 phoneShown ? QStringLiteral("010-1234-5678") : QString());
    }

    // Indexes 0 to 4 select the date, shop, number, customer-id and phone boxes listed in the
    // test.
    void enterInAnyBoxSearches_data() {
        QTest::addColumn<int>("box");
        for (int i = 0; i < 5; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void enterInAnyBoxSearches() {
        QFETCH(int, box);
        TSearchFixture fx;
        fx.InsertToday(QStringLiteral("2603020001"), QTime(9, 0));
        fx.Tab->pnBtnWaitClick(liSearch);
        TFrSearchOrder* frame = fx.Tab->SearchFrame();
        QLineEdit* boxes[] = {frame->DateBox(), frame->ShopBox(), frame->OrderNumberBox(),
                              frame->CustomerIdBox(), frame->PhoneBox()};
        QVERIFY(!frame->HasSearched());
        // Return in any one of the boxes runs the same search as the button.
        QTest::keyClick(boxes[box], Qt::Key_Return);
        QVERIFY(frame->HasSearched());
        QCOMPARE(fx.Found(), QStringList{QStringLiteral("2603020001")});
    }

    void monthCalendar() {
        TSearchFixture fx;
        fx.Tab->pnBtnWaitClick(liSearch);
        TFrSearchOrder* frame = fx.Tab->SearchFrame();
        // An invalid date in the box is replaced by today when the calendar opens.
        frame->DateBox()->setText(QStringLiteral("2017-02-30"));
        QTest::mouseClick(frame->DateDropDown(), Qt::LeftButton);
        QCalendarWidget* calendar = frame->Calendar();
        QVERIFY(calendar->isVisible());
        QCOMPARE(frame->DateBox()->text(), QStringLiteral("2026-03-02"));
        QCOMPARE(calendar->selectedDate(), kToday);
        // Selectable days run from 90 days before today up to today.
        QCOMPARE(calendar->minimumDate(), kToday.addDays(-90));
        QCOMPARE(calendar->maximumDate(), kToday);
        // A single click only writes the date into the box; activation, as from a double click,
        // closes the calendar.
        Q_EMIT calendar->clicked(QDate(2026, 2, 14));
        QCOMPARE(frame->DateBox()->text(), QStringLiteral("2026-02-14"));
        Q_EMIT calendar->activated(QDate(2026, 2, 14)); // a double click
        QVERIFY(calendar->isHidden());
        // Reopening selects the date taken from the box, and a second click on the drop-down
        // closes the calendar again.
        QTest::mouseClick(frame->DateDropDown(), Qt::LeftButton);
        QCOMPARE(calendar->selectedDate(), QDate(2026, 2, 14));
        QTest::mouseClick(frame->DateDropDown(), Qt::LeftButton);
        QVERIFY(calendar->isHidden());
    }

    // List index 4 puts the search frame in place of the cards; another list brings them back.
    void searchTakesTheListsPlace() {
        TSearchFixture fx;
        // Twelve orders with two-digit padded numbers, so the ids run from 2603020000 to
        // 2603020011, placed one a minute from 09:00.
        for (int i = 0; i < 12; ++i)
            fx.InsertToday(QStringLiteral("26030200%1").arg(i, 2, 10, QLatin1Char('0')), QTime(9, i));
        fx.Tab->pnBtnWaitClick(liWaiting);
        QCOMPARE(fx.Tab->Cards().size(), size_t(12));
        QTest::mouseClick(fx.Tab->ListButtons().Button(liSearch), Qt::LeftButton);
        QVERIFY(fx.Tab->SearchFrame());
        QVERIFY(fx.Tab->SearchFrame()->isVisible());
        // While the search is shown, the card list box, its bar and the cards are hidden, although
        // the cards still exist.
        QVERIFY(!fx.Tab->ListBox()->isVisible());
        QVERIFY(!fx.Tab->ListScrollBar()->isVisible());
        QVERIFY(!fx.Tab->Cards().front()->isVisible());

        // The wheel over the list, and over the tab, moves the search's own bar.
        TFrSearchOrder* frame = fx.Search();
        QCOMPARE(frame->Rows().size(), size_t(12));
        // A wheel event with an angle of -120, sent to the search list's viewport, moves the
        // search's bar by 20, the same step the cards use; the tab's WheelScroll then moves it on
        // to 40.
        QWheelEvent away(QPointF(100, 100), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(frame->ListBox()->viewport(), &away);
        QCOMPARE(frame->Position(), 20);
        fx.Tab->WheelScroll(-120);
        QCOMPARE(frame->Position(), 40);
        QCOMPARE(frame->ListBox()->verticalScrollBar()->value(), 40);

        const QPointer<TFrSearchOrder> shown(frame);
        fx.Tab->pnBtnWaitClick(liDone);
        // Switching to another list removes the frame from the tab at once and shows the card list
        // again. The frame object goes away only later, so QTRY waits for the pointer to turn
        // null.
        QVERIFY(!fx.Tab->SearchFrame());
        QVERIFY(fx.Tab->ListBox()->isVisible() && fx.Tab->ListScrollBar()->isVisible());
        QTRY_VERIFY(shown.isNull());
    }

    void clickingAWaitingRow_data() {
        QTest::addColumn<bool>("cancelledMeanwhile");
        QTest::newRow("still standing") << false;
        QTest::newRow("cancelled meanwhile") << true;
    }
    void clickingAWaitingRow() {
        QFETCH(bool, cancelledMeanwhile);
        TSearchFixture fx;
        fx.InsertToday(QStringLiteral("2603020001"), QTime(9, 0));
        fx.InsertToday(QStringLiteral("2603020002"), QTime(9, 5), osDone);
        TFrSearchOrder* frame = fx.Search();
        // Rows are newest first, so the last row is the waiting order 2603020001; only that order
        // goes through the cancel check.
        QCOMPARE(fx.Found(), Ids("2603020002 2603020001"));
        if (cancelledMeanwhile)
            fx.Host.CancelCheckAnswer =
                QStringLiteral(R"({"trancode":"2","cancode":"3","canutc":"2026-03-02T01:20:00Z"})");
        TFrSearchItem* row = frame->Rows().back();
        bool disabledWhileChecking = false;
        // Runs during the check and records whether the clicked row was disabled at that moment.
        fx.Host.WhileChecking = [&] { disabledWhileChecking = !row->isEnabled(); };
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 30));
        // The tab is enabled again only once the check has ended, so waiting on it waits for the
        // whole flow.
        QTRY_VERIFY(fx.Tab->isEnabled()); // the check ended
        QVERIFY(disabledWhileChecking);
        QCOMPARE(fx.Host.CancelChecks, QStringList{QStringLiteral("2603020001/qvs")});
        QCOMPARE(fx.Window->isVisible(), !cancelledMeanwhile);
        // Either way the same search frame stays in place.
        QCOMPARE(fx.Tab->SearchFrame(), frame);
        if (cancelledMeanwhile) {
            // The search runs again: the row now shows the cancellation; the counters dropped.
            QCOMPARE(fx.Found(), Ids("2603020002 2603020001"));
            QCOMPARE(frame->Rows().back()->CellText(TFrSearchItem::colStatus), QStringLiteral("주문취소"));
            QCOMPARE(fx.Tab->ListButtons().CountText(liWaiting), QStringLiteral("0"));
        } else {
            QCOMPARE(fx.Window->TranId(), QStringLiteral("2603020001"));
            QCOMPARE(fx.Window->OrderStatus(), int(osNew));
            // When the order still stands, the window opens on it as new and the row is enabled
            // again.
            QVERIFY(row->isEnabled());
        }
    }

    // A done row opens without a cancel check, dims the desk once and writes a log line with its
    // id.
    void clickingAFinishedRowOpensWithoutCheck() {
        TSearchFixture fx;
        fx.InsertToday(QStringLiteral("2603020001"), QTime(9, 0), osAccepted);
        // Reaches done through MoveToOrderStatus, from accepted, with a receptTime record.
        QVERIFY(fx.Db->MoveToOrderStatus(osDone, QStringLiteral("2603020001"),
                                         StateRecord("receptTime", QDateTime(kToday, QTime(9, 40)))));
        TFrSearchOrder* frame = fx.Search();
        QTest::mouseClick(frame->Rows().front(), Qt::LeftButton, {}, QPoint(300, 30));
        QVERIFY(fx.Host.CancelChecks.isEmpty());
        QVERIFY(fx.Window->isVisible());
        QCOMPARE(fx.Window->TranId(), QStringLiteral("2603020001"));
        QCOMPARE(fx.Window->OrderStatus(), int(osDone));
        QCOMPARE(fx.Host.DimShown, 1);
        QVERIFY(fx.Store.LogText().contains(QStringLiteral("SearchDetailClick: TransId = 2603020001")));
    }
};

QTEST_MAIN(TestOrderSearch)
#include "test_order_search.moc"
