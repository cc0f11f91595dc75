// The list pages of the delivery-agency tab: how the one delegate draws each cell kind, the desk's
// scroll bar bound to the list, "+" and "-", and the frame's page buttons and "메세지" link.

#include "controls/QvScrollBar.h"
#include "delivery/DeliveryCellDelegate.h"
#include "delivery/DeliveryListPages.h"
#include "delivery/RiderMain.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

using namespace tav::delivery;
using namespace Qt::StringLiterals;

// Registers TDeliverEnt so it can be used as a QTest data column.
Q_DECLARE_METATYPE(TDeliverEnt)

namespace {

const QColor kBlack(Qt::black);

// Builds one row with fixed texts. The default elapsed text has two lines: the minutes, then the
// time the order was received.
TDeliverEnt Delivery(TPaymentKind pay, TPaymentKind settle, TPaymentState state, TDeliverState deliver,
                     const QString& elapsed = u"12분\n14:05 접수"_s) {
    return {elapsed, u"14:20"_s, u"라이더"_s, u"25분"_s, u"3,500원"_s, u"18,000원"_s, u"예시구 예시동 1-1"_s,
            pay,     settle,     state,       deliver};
}

// The drawing of one cell of a delivering page that holds only `row`.
TCellDrawing DrawnCell(const TDeliverEnt& row, int column, const QRect& area) {
    // A one-row model, so index(0, column) is the cell under test.
    TDeliverListModel model;
    model.Append(row);
    QFont font(u"NanumBarunGothic"_s);
    font.setPixelSize(13);
    // Computes the layout of the cell without painting it: CellOf describes the cell, and Layout
    // places its text runs and badge in the area.
    return TDeliveryCellDelegate::Layout(TDeliveryCellDelegate::CellOf(model.index(0, column)), area, font);
}

QStringList Texts(const TCellDrawing& drawing) {
    QStringList texts;
    for (const TCellRun& run : drawing.Runs)
        texts << run.Text;
    return texts;
}

} // namespace

class TestDeliveryLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellDrawing_data() {
        QTest::addColumn<TDeliverEnt>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QColor>("firstColor");
        QTest::addColumn<bool>("bold");
        const QColor grey = CellGrey();
        // Rows that differ only in payment kinds use the waiting payment and delivery states.
        const auto row = [](TPaymentKind pay, TPaymentKind settle) {
            return Delivery(pay, settle, psWait, dsWait);
        };
        // A two-line cell is split into two runs: the first is black and the second is grey.
        QTest::newRow("two lines: first in black")
            << row(pkCash, pkCash) << 0 << QStringList{u"12분"_s, u"14:05 접수"_s} << kBlack << false;
        // A single line, or three lines, stays one run and is drawn wholly in grey.
        QTest::newRow("one line: whole text grey") << Delivery(pkCash, pkCash, psWait, dsWait, u"12분"_s) << 0
                                                   << QStringList{u"12분"_s} << grey << false;
        QTest::newRow("three lines: whole text grey")
            << Delivery(pkCash, pkCash, psWait, dsWait, u"a\nb\nc"_s) << 0 << QStringList{u"a\nb\nc"_s}
            << grey << false;
        // Column 1 is plain black bold text, and column 5 is plain grey bold text.
        QTest::newRow("plain black, bold")
            << row(pkCash, pkCash) << 1 << QStringList{u"14:20"_s} << kBlack << true;
        QTest::newRow("plain grey, bold")
            << row(pkCash, pkCash) << 5 << QStringList{u"3,500원"_s} << grey << true;
        // Column 6 shows the payment kind above the payment state.
        QTest::newRow("payment method: kind over state")
            << Delivery(pkCredit, pkCredit, psComplete, dsWait) << 6
            << QStringList{u"카드결제"_s, u"결제완료"_s} << kBlack << false;
        // In column 7, when the settle kind differs from the payment kind, the settle kind is
        // shown above the amount in SettledColor. When the kinds match, only the amount is shown,
        // in grey.
        QTest::newRow("settled amount, settle kind differs")
            << row(pkCash, pkCredit) << 7 << QStringList{u"카드결제"_s, u"18,000원"_s} << SettledColor()
            << false;
        QTest::newRow("settled amount, same kind: one grey line")
            << row(pkCredit, pkCredit) << 7 << QStringList{u"18,000원"_s} << grey << false;
    }
    void cellDrawing() {
        QFETCH(TDeliverEnt, row);
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        QFETCH(QColor, firstColor);
        QFETCH(bool, bold);
        const QRect area(0, 0, 160, 70);
        const TCellDrawing drawing = DrawnCell(row, column, area);
        QCOMPARE(Texts(drawing), texts);
        QCOMPARE(drawing.Runs.first().Color, firstColor);
        QCOMPARE(drawing.Runs.first().Bold, bold);
        QVERIFY(drawing.Badge.isNull());
        if (texts.size() == 2) {
            QCOMPARE(drawing.Runs.at(1).Color, CellGrey());
            // One block centred: the second line right beneath the first.
            QCOMPARE(drawing.Runs.at(1).Rect.top(), drawing.Runs.at(0).Rect.bottom() + 1);
            // Equal margins above the first run and below the second mean the two lines are
            // centred as one block.
            QCOMPARE(drawing.Runs.at(0).Rect.top() - area.top(),
                     area.bottom() - drawing.Runs.at(1).Rect.bottom());
        }
    }

    void longTextIsCut() {
        TDeliverEnt row = Delivery(pkCash, pkCash, psWait, dsWait);
        // Six copies of the address are far wider than 120 pixels, so column 8 is cut with an
        // ellipsis and stays left-aligned.
        row.sDeliverAddr = u"예시구 예시동 아주 긴 주소 "_s.repeated(6);
        const TCellDrawing drawing = DrawnCell(row, 8, QRect(0, 0, 120, 70));
        QVERIFY(drawing.Runs.first().Text.endsWith(u'…'));
        QVERIFY(drawing.Runs.first().Align & Qt::AlignLeft);
    }

    void badge_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("unknown") << int(dsUnknown) << u"알수없음"_s << QColor(Qt::black);
        QTest::newRow("wait") << int(dsWait) << u"배정대기"_s << QColor(0x80, 0x80, 0x80);
        QTest::newRow("chosen") << int(dsChoiceComp) << u"배정완료"_s << QColor(0x34, 0xC5, 0xB3);
        QTest::newRow("picked up") << int(dsPickupComp) << u"픽업완료"_s << QColor(0xF1, 0x99, 0x38);
        QTest::newRow("delivered") << int(dsDeliverComp) << u"전달완료"_s << QColor(0x31, 0x77, 0xF9);
        QTest::newRow("cancelled") << int(dsCancel) << u"주문취소"_s << QColor(0xEF, 0x05, 0x40);
    }
    void badge() {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const TDeliverEnt row = Delivery(pkCash, pkCash, psWait, TDeliverState(state));
        const QRect area(10, 0, 90, 70);
        const TCellDrawing drawing = DrawnCell(row, 2, area);
        // The badge is 60×30 and centred in the area: x = 10+(90−60)/2 = 25, and y = (70−30)/2 =
        // 20.
        QCOMPARE(drawing.Badge, QRect(25, 20, 60, 30));
        QCOMPARE(drawing.BadgeColor, color);
        QCOMPARE(Texts(drawing), QStringList{text});
        QCOMPARE(drawing.Runs.first().Color, QColor(Qt::white));
        QVERIFY(drawing.Runs.first().Bold);

        // The delegate paints what the layout says: the badge's colour at its corner.
        TDeliverListModel model;
        model.Append(row);
        TDeliveryCellDelegate delegate;
        QImage image(100, 70, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = area;
        delegate.paint(&painter, option, model.index(0, 2));
        painter.end();
        // Pixel (27,22) lies two pixels inside the badge's corner. Pixel (12,2) is inside the cell
        // but outside the badge, and keeps the image's white.
        QCOMPARE(image.pixelColor(27, 22), color);
        QCOMPARE(image.pixelColor(12, 2), QColor(Qt::white));
    }

    void scrollRange_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("shown");
        // The list's client area is 420 pixels: six rows fit exactly.
        QTest::newRow("none") << 0 << false;
        QTest::newRow("rows fill the client area, header aside") << 6 << false;
        QTest::newRow("one row more") << 7 << true;
        QTest::newRow("many") << 30 << true;
    }
    void scrollRange() {
        QFETCH(int, rows);
        QFETCH(bool, shown);
        TFrDeliveringPage page;
        // Removes the sample rows the page is created with, so the row count is exactly `rows`.
        while (page.RowCount() > 0)
            page.btnMinusClick();
        for (int i = 0; i < rows; ++i)
            page.btnPlusClick();
        // The height is the tool bar plus the header plus 420, so the rows area is exactly 420
        // pixels.
        page.resize(900, TFrDeliveryListPage::kToolHeight + TFrDeliveryListPage::kHeaderHeight + 420);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.List()->horizontalHeader()->height(), TFrDeliveryListPage::kHeaderHeight);
        QCOMPARE(page.List()->verticalHeader()->defaultSectionSize(), TFrDeliveryListPage::kRowHeight);
        tav::controls::TFrQvScrollBar* bar = page.ScrollBar();
        QCOMPARE(bar->isVisible(), shown);
        QCOMPARE(bar->width(), 40);
        // When the bar is shown, its 40 pixels come out of the 900: 900−40 = 860.
        QCOMPARE(page.List()->width(), shown ? 860 : 900);
        // The bar stands beside header and rows; what it scrolls is what lies beyond the client area.
        QCOMPARE(bar->Range(), rows * 70 - 420);
        if (!shown)
            return;
        // The bar moves the list, the list moves the bar.
        bar->SetPosition(50);
        QCOMPARE(page.List()->verticalScrollBar()->value(), 50);
        page.List()->verticalScrollBar()->setValue(30);
        QCOMPARE(bar->Position(), 30);
        // Releasing the down button moves the list by 20, from 30 to 50.
        QTest::mouseRelease(bar->DownButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(page.List()->verticalScrollBar()->value(), 50);
        // A position past the end is clamped to the largest range. The top visible row is then
        // rows−6, for example row 24 of 30.
        bar->SetPosition(100000);
        QCOMPARE(page.List()->verticalScrollBar()->value(), rows * 70 - 420);
        QCOMPARE(page.List()->indexAt(QPoint(10, 5)).row(), rows - 6);
    }

    void plusMinus_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("배달중") << 0;
        QTest::newRow("주문조회") << 1;
        QTest::newRow("카드내역") << 2;
    }
    void plusMinus() {
        QFETCH(int, kind);
        std::unique_ptr<TFrDeliveryListPage> page;
        if (kind == 0)
            page = std::make_unique<TFrDeliveringPage>();
        else if (kind == 1)
            page = std::make_unique<TFrFindOrderPage>();
        else
            page = std::make_unique<TFrHisCardPage>();
        QVERIFY2(page->RowCount() > 0, "example rows at creation");
        // Only the order-lookup and card-history pages have a filter bar.
        QCOMPARE(page->FilterBar() != nullptr, kind != 0);
        while (page->RowCount() > 0)
            QTest::mouseClick(page->MinusButton(), Qt::LeftButton);
        // "-" on an empty list does nothing.
        QTest::mouseClick(page->MinusButton(), Qt::LeftButton);
        QCOMPARE(page->RowCount(), 0);
        QCOMPARE(page->Model()->rowCount(), 0);
        QTest::mouseClick(page->PlusButton(), Qt::LeftButton);
        QTest::mouseClick(page->PlusButton(), Qt::LeftButton);
        QCOMPARE(page->RowCount(), 2);
        // Rows added with "+" are filled with sample text, not left empty.
        QVERIFY(!page->Model()->index(1, 0).data().toString().isEmpty());
    }

    void addDataAndCounts() {
        TFrFindOrderPage orders;
        while (orders.RowCount() > 0)
            orders.btnMinusClick();
        // The fifth argument is the amount cell. It may hold a kind line above the amount.
        orders.AddData(u"12월 15일\n11:02"_s, u"-"_s, u"라이더"_s, u"3,500원"_s, u"카드결제\n18,000원"_s,
                       u"D1"_s, u"-"_s, pkCash, pkCredit, psWait, dsWait);
        orders.AddData(u"12월 15일\n11:20"_s, u"-"_s, u"라이더"_s, u"3,000원"_s, u"2,500원"_s, u"D2"_s,
                       u"-"_s, pkCash, pkCash, psWait, dsCancel);
        QCOMPARE(orders.Row(1).sOderNum, u"D2"_s);
        // Column 1 of the order-lookup page shows the delivery state, here the cancelled state's
        // text.
        QCOMPARE(orders.Model()->index(1, 1).data().toString(), u"주문취소"_s);
        // Only the amounts are summed: 18,000 + 2,500 = 20,500. The fees of 3,500 and 3,000 are
        // not added.
        QCOMPARE(orders.CountText(), u"주문건 2건 금액 20,500원"_s);

        TFrHisCardPage cards;
        while (cards.RowCount() > 0)
            cards.btnMinusClick();
        cards.AddData(u"a\nb"_s, u"c\nd"_s, u"접수"_s, u"처리"_s, u"라이더"_s, u"9,000원"_s, u"123"_s,
                      u"카드사"_s, u"D9"_s);
        QCOMPARE(cards.Model()->columnCount(), 9);
        QCOMPARE(cards.Model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(),
                 u"카드 승인번호"_s);
        QCOMPARE(cards.Model()->index(0, 8).data().toString(), u"D9"_s);
        // The card page counts its one row and sums its 9,000 amount.
        QCOMPARE(cards.CountText(), u"카드결제 1건 금액 9,000원"_s);
    }

    void riderMainPages() {
        TFrRiderMain frame({});
        frame.resize(1024, 666);
        frame.show();
        QCOMPARE(frame.ActivePage(), 0);
        QCOMPARE(frame.PageButtonText(0), u"배달중 %1건"_s.arg(frame.DeliveringPage()->RowCount()));
        // Clicking the buttons in a mixed order shows that each button activates the page with its
        // own tag.
        for (int tag : {2, 1, 3, 0}) {
            QTest::mouseClick(frame.PageButton(tag), Qt::LeftButton);
            QCOMPARE(frame.ActivePage(), tag);
        }
        frame.DeliveringPage()->btnMinusClick();
        QCOMPARE(frame.PageButtonText(0), u"배달중 %1건"_s.arg(frame.DeliveringPage()->RowCount()));
    }

    void messageLink_data() {
        QTest::addColumn<int>("opener"); // 0 none, 1 no chat (false), 2 chat shown (true)
        QTest::addColumn<int>("dims");
        QTest::addColumn<int>("notes");
        QTest::newRow("no opener: a note only") << 0 << 0 << 1;
        QTest::newRow("no chat: a note") << 1 << 1 << 1;
        QTest::newRow("chat: dimmed around it") << 2 << 1 << 0;
    }
    void messageLink() {
        QFETCH(int, opener);
        QFETCH(int, dims);
        QFETCH(int, notes);
        int shown = 0, hidden = 0, noted = 0;
        bool dimmedWhileOpen = false;
        QWidget tab;
        TRiderMainHooks hooks;
        // The hooks only count calls. The dim layer must be asked for on the tab widget, which is
        // the frame's parent.
        hooks.ShowDimLayer = [&](QWidget* area) {
            QCOMPARE(area, &tab);
            ++shown;
        };
        hooks.HideDimLayer = [&] { ++hidden; };
        hooks.ShowStatus = [&](const QString& text, int) {
            QVERIFY(!text.isEmpty());
            ++noted;
        };
        auto* frame = new TFrRiderMain(std::move(hooks), &tab);
        if (opener > 0)
            frame->SetChatOpener([&, opener](QWidget*) -> QCoro::Task<bool> {
                dimmedWhileOpen = shown == 1 && hidden == 0;
                co_return opener == 2;
            });
        // With no opener, only a note is shown. An opener that returns false gets the dim layer
        // shown and hidden, then a note. One that returns true gets the dim layer with no note.
        // The counts are checked right after the click, and this works because the opener finishes
        // without suspending.
        QTest::mouseClick(frame->MessageButton(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(shown, dims);
        QCOMPARE(hidden, dims);
        QCOMPARE(noted, notes);
        QCOMPARE(dimmedWhileOpen, opener > 0);
        // The counter is a way in too.
        QTest::mouseClick(frame->MessageCounter(), Qt::LeftButton, {}, QPoint(3, 3));
        // A click on the counter repeats the same hooks, so every count doubles.
        QCOMPARE(shown + noted, 2 * (dims + notes));
    }
};

QTEST_MAIN(TestDeliveryLists)
#include "test_deliverylists.moc"
