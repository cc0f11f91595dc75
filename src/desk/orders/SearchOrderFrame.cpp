/*
 * Builds and runs the order search panel: a bar of filter boxes, a row of column headings and a
 * list of result rows scrolled by the desk's own scroll bar. The constructor lays out every child
 * at fixed pixel positions, and resizeEvent then fits the list and scroll bar into the height left
 * below the bar and headings. A search, started by the button or by Enter in a box, reads the
 * boxes into criteria and asks the store for hits. ReplaceRows then rebuilds every row, and
 * FitList resizes the content and the scroll range after each change of rows or height.
 */
#include "desk/orders/SearchOrderFrame.h"

#include "controls/ControlResources.h"
#include "controls/EditHint.h"
#include "controls/QvCombo.h"
#include "controls/QvScrollBar.h"
#include "controls/QvShape.h"
#include "core/DiagnosticLog.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/OrderTime.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

namespace tav::orders {

namespace {
const QColor kTextDark(0x33, 0x33, 0x33);
const QColor kBoxBorder(0xCC, 0xCC, 0xCC);
const QColor kHint(0xAA, 0xAA, 0xAA);
const QColor kHeadingBack(0xEB, 0xEB, 0xEB);
const QColor kBarBack(0xF5, 0xF5, 0xF5);
constexpr int kBoxTop = 10;
constexpr int kBoxHeight = 36;

// The one font of the panel, 13 pixels high; only the weight differs between the boxes, the button
// and the headings.
QFont BoxFont(bool bold = false) {
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

// A flat white box with a grey border behind an edit.
controls::TQvShape* MakeBoxFrame(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* frame = new controls::TQvShape(parent);
    frame->setObjectName(name);
    frame->SetBrushColor(Qt::white);
    frame->SetPenColor(kBoxBorder);
    frame->setGeometry(geometry);
    return frame;
}

// The edit sits inset in its frame, 6 pixels from the left, 4 from the right and 2 from the top
// and bottom; a 100 by 36 box gives a 90 by 32 edit.
QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QRect& frame) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFrame(false);
    edit->setFont(BoxFont());
    edit->setGeometry(frame.adjusted(6, 2, -4, -2));
    controls::SetTextColor(edit, kTextDark);
    return edit;
}
} // namespace

TFrSearchOrder::TFrSearchOrder(bool phoneShown, QWidget* parent) : QWidget(parent), FPhoneShown(phoneShown) {
    setObjectName(QStringLiteral("SearchOrder"));
    controls::SetBackgroundColor(this, kBarBack);
    resize(kWidth + kScrollBarWidth, 600);

    // Both of the area's own scroll bars stay off. The desk scroll bar moves the area's hidden
    // vertical bar through ScrollChanged, so the list has a single scroll position.
    FListBox = new QScrollArea(this);
    FListBox->setObjectName(QStringLiteral("sbSearchList"));
    FListBox->setFrameShape(QFrame::NoFrame);
    FListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: FitList sets the content size itself from the number of rows.
    FListBox->setWidgetResizable(false);
    FListContent = new QWidget;
    FListContent->setObjectName(QStringLiteral("pnSearchListContent"));
    controls::SetBackgroundColor(FListContent, Qt::white);
    FListBox->setWidget(FListContent);
    // The viewport's wheel events are caught in eventFilter, so they go through WheelScroll and
    // the desk scroll bar, not the area's own scrolling.
    FListBox->viewport()->installEventFilter(this);

    FScrollBar = new controls::TFrQvScrollBar(this);
    FScrollBar->setObjectName(QStringLiteral("frSearchScrollBar"));
    FScrollBar->SetHandler(FListBox);
    connect(FScrollBar, &controls::TFrQvScrollBar::ScrollChanged, this,
            [](QScrollArea* box, int, int position) { box->verticalScrollBar()->setValue(position); });

    BuildHeadings();
    BuildSearchBar();

    FCalendar = new QCalendarWidget(this);
    FCalendar->setObjectName(QStringLiteral("calDate"));
    FCalendar->setGridVisible(true);
    FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The calendar opens just under the date box at y 50 (56 minus 6), over the headings and the
    // list, until it is hidden again.
    FCalendar->setGeometry(10, kBarHeight - 6, 300, 230);
    FCalendar->hide();
    connect(FCalendar, &QCalendarWidget::clicked, this, &TFrSearchOrder::calDayClick);
    // A single click only writes the day into the box and leaves the calendar open.
    connect(FCalendar, &QCalendarWidget::activated, FCalendar, &QWidget::hide); // a double click

    // The scroll bar starts at the top, and FitList sets its range for the still empty list.
    FScrollBar->SetPosition(0);
    FitList();
}

void TFrSearchOrder::BuildSearchBar() {
    // The date box spans x 10 to 137. Its edit loses 26 pixels on the right, and the drop-down
    // label fills that space from x 111 inside the one-pixel border.
    const QRect dateFrame(10, kBoxTop, 128, kBoxHeight);
    MakeBoxFrame(this, QStringLiteral("shpDate"), dateFrame);
    edDate = MakeEdit(this, QStringLiteral("edDate"), dateFrame.adjusted(0, 0, -26, 0));
    // Four digits and two digits are required and the last two are optional, with '_' for the
    // blanks.
    edDate->setInputMask(QStringLiteral("0000-00-99;_"));
    edDate->setText(OrderDateText(platform::Now().date()));
    edDate->installEventFilter(this);
    btnDateDropDown = new QLabel(this);
    btnDateDropDown->setObjectName(QStringLiteral("btnDateDropDown"));
    btnDateDropDown->setGeometry(dateFrame.right() - 26, kBoxTop + 1, 26, kBoxHeight - 2);
    btnDateDropDown->setAlignment(Qt::AlignCenter);
    btnDateDropDown->setCursor(Qt::PointingHandCursor);
    btnDateDropDown->setScaledContents(false);
    // Without its picture the drop-down still shows an arrow character, so it can still be
    // clicked.
    if (!controls::LoadResourcePicture(btnDateDropDown, QStringLiteral("dropdown_b_inactive.png")))
        btnDateDropDown->setText(QStringLiteral("▼"));
    btnDateDropDown->installEventFilter(this);

    cbStatus = new controls::TFrQvCombo(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->SetArrowType(controls::TArrowType::atBlack);
    cbStatus->setGeometry(146, kBoxTop, 108, kBoxHeight);
    // Each item's data is its index among the captions, and the first caption is selected.
    for (int i = 0; i < SearchStatusCaptions().size(); ++i)
        cbStatus->AddItem(SearchStatusCaptions().at(i), i);
    cbStatus->SetItemIndex(0);

    edShop = AddHintBox(QStringLiteral("edShop"), QStringLiteral("주문업소"), 262, 100);
    edOrderNumber = AddHintBox(QStringLiteral("edOrderNumber"), QStringLiteral("주문번호"), 368, 100);
    edCustomerId = AddHintBox(QStringLiteral("edCustomerId"), QStringLiteral("고객아이디"), 474, 92);
    // The phone box keeps its slot when it is hidden, so the search button stays at x 688 either
    // way.
    edPhone = AddHintBox(QStringLiteral("edPhone"), QStringLiteral("고객연락처"), 572, 108, &shpPhone);
    edPhone->setVisible(FPhoneShown);
    shpPhone->setVisible(FPhoneShown);

    auto* search = new QPushButton(QStringLiteral("검색"), this);
    search->setObjectName(QStringLiteral("btnSearch"));
    search->setFont(BoxFont(true));
    search->setCursor(Qt::PointingHandCursor);
    search->setStyleSheet(QStringLiteral("QPushButton{background:#49BAB2;color:white;border:0px;}"
                                         "QPushButton:pressed{background:#3A9A93;}"));
    search->setGeometry(688, kBoxTop, 64, kBoxHeight);
    connect(search, &QPushButton::clicked, this, &TFrSearchOrder::btnSearchClick);
    btnSearch = search;
}

// Adds a framed edit with a grey hint at `left` on the bar's line and hands the frame out through
// `frame` when asked. The frame's name swaps the edit's first two letters for "shp", so "edShop"
// gets "shpShop".
QLineEdit* TFrSearchOrder::AddHintBox(const QString& name, const QString& hint, int left, int width,
                                      QWidget** frame) {
    const QRect geometry(left, kBoxTop, width, kBoxHeight);
    QWidget* box = MakeBoxFrame(this, QStringLiteral("shp") + name.mid(2), geometry);
    if (frame)
        *frame = box;
    QLineEdit* edit = MakeEdit(this, name, geometry);
    controls::SetEditHintText(edit, hint);
    controls::SetEditHintColor(edit, kHint);
    controls::SetEditHintAlign(edit, controls::kHintLeft);
    // Lets eventFilter run the search on Enter in this box.
    edit->installEventFilter(this);
    return edit;
}

void TFrSearchOrder::BuildHeadings() {
    // One caption per column, in the order of TFrSearchItem's column widths.
    static const QString captions[TFrSearchItem::kColumnCount] = {
        QStringLiteral("주문일시"),  QStringLiteral("주문번호"), QStringLiteral("주문업소"),
        QStringLiteral("처리일시"),  QStringLiteral("처리현황"), QStringLiteral("고객아이디"),
        QStringLiteral("고객연락처")};
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnHeadings"));
    controls::SetBackgroundColor(row, kHeadingBack);
    row->setGeometry(0, kBarHeight, kWidth, kHeadingHeight);
    int left = 0;
    // Each heading starts where the previous one ended, so the headings line up with the row
    // columns of the same widths.
    for (int i = 0; i < TFrSearchItem::kColumnCount; ++i) {
        const int width = TFrSearchItem::ColumnWidths()[size_t(i)];
        auto* heading = new QLabel(captions[i], row);
        heading->setObjectName(QStringLiteral("lbHeading%1").arg(i));
        heading->setFont(BoxFont(true));
        heading->setAlignment(Qt::AlignCenter);
        controls::SetTextColor(heading, kTextDark);
        heading->setGeometry(left, 0, width, kHeadingHeight);
        left += width;
        FHeadings[size_t(i)] = heading;
    }
    // Only the phone heading is hidden, and the widths are not changed, so the other columns keep
    // their places.
    FHeadings[TFrSearchItem::colPhone]->setVisible(FPhoneShown);
}

void TFrSearchOrder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list starts 90 pixels down (56 for the bar plus 34 for the headings). A 600-pixel panel
    // leaves 510 for the list, and a panel shorter than 90 leaves zero rather than a negative
    // height.
    const int top = kBarHeight + kHeadingHeight;
    const int listHeight = std::max(0, height() - top);
    FListBox->setGeometry(0, top, kWidth, listHeight);
    FScrollBar->setGeometry(kWidth, top, kScrollBarWidth, listHeight);
    FitList();
}

void TFrSearchOrder::btnSearchClick() {
    FCalendar->hide();
    // SearchDay turns the box text into the day that is searched. The box is then rewritten so it
    // shows exactly that day.
    const QDate day = SearchDay(edDate->text());
    const QString dayText = OrderDateText(day);
    if (edDate->text() != dayText)
        edDate->setText(dayText); // what is not a date shows the day searched: today
    TSearchCriteria criteria;
    criteria.Day = day;
    criteria.StatusCaption = cbStatus->Text();
    criteria.ShopName = edShop->text();
    criteria.OrderNumber = edOrderNumber->text();
    criteria.Phone = edPhone->text();
    std::vector<TSearchHit> hits;
    // Without a store handler, or when the search throws, the list is emptied. The error is only
    // logged, and the panel still counts as having searched.
    if (DBHandler) {
        try {
            hits = SearchOrders(*DBHandler, criteria);
        } catch (const std::exception& error) {
            PrintLog(1, QStringLiteral("btnSearchClick: ") + QString::fromLocal8Bit(error.what()));
        }
    }
    FSearched = true;
    ReplaceRows(std::move(hits));
}

// Rebuilds the list from `hits`, which are expected oldest first. Painting is held off while rows
// are added, and FitList runs before the one repaint.
void TFrSearchOrder::ReplaceRows(std::vector<TSearchHit> hits) {
    FListContent->setUpdatesEnabled(false);
    for (TFrSearchItem* row : FRows) {
        row->hide();
        // Clears the old row's handler before the row is deleted later.
        row->SetDetailClick({});
        row->deleteLater(); // a row's own click may have started this search
    }
    FRows.clear();
    FRows.reserve(hits.size());
    // Each row goes above the ones added before it: the newest order of the day is at the top.
    int top = 0;
    // The hits are walked from the last one. For hits A, B and C, row C goes at y 0, B at one row
    // height and A at two, and FRows holds them as C, B, A.
    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
        auto* row = new TFrSearchItem(FListContent);
        row->setObjectName(QStringLiteral("SearchItem_") + hit->TranId);
        row->Fill(std::move(*hit), FPhoneShown);
        // The handler is looked up on each click, so a handler set later through SetDetailClick
        // still reaches rows made earlier.
        row->SetDetailClick([this](TFrSearchItem* sender) {
            if (FDetailClick)
                FDetailClick(sender);
        });
        row->move(0, top);
        row->show();
        top += TFrSearchItem::kHeight;
        FRows.push_back(row);
    }
    FitList();
    FListContent->setUpdatesEnabled(true);
    FListContent->update();
}

void TFrSearchOrder::FitList() {
    // The content is at least as tall as the viewport, so a short list still fills the white area.
    const int contentHeight = int(FRows.size()) * TFrSearchItem::kHeight;
    FListContent->resize(kWidth, std::max(contentHeight, FListBox->viewport()->height()));
    // A list shorter than the box scrolls nowhere; the position stays where the list is.
    FScrollBar->SetRange(std::max(contentHeight, FScrollBar->height()));
    // Sets the current position again once the range has changed.
    FScrollBar->SetPosition(FScrollBar->Position());
}

int TFrSearchOrder::Position() const {
    return FScrollBar->Position();
}

void TFrSearchOrder::SetPosition(int position) {
    FScrollBar->SetPosition(position);
}

void TFrSearchOrder::WheelScroll(int angleDeltaY) {
    // Only the sign of the delta counts. A delta of 120 or 240 moves the position up by one step
    // of 20, and zero does nothing.
    if (angleDeltaY != 0)
        SetPosition(Position() + (angleDeltaY > 0 ? -kWheelStep : kWheelStep));
}

void TFrSearchOrder::btnDateDropDownClick() {
    // A second click on the drop-down closes the calendar.
    if (FCalendar->isVisible()) {
        FCalendar->hide();
        return;
    }
    const QDate today = platform::Now().date();
    const QDate day = SearchDay(edDate->text());
    edDate->setText(OrderDateText(day));
    // Only the last 90 days up to today can be picked. The box text is first normalised, so the
    // calendar opens on the same day a search would use.
    FCalendar->setDateRange(today.addDays(-kCalendarDays), today);
    FCalendar->setSelectedDate(day);
    FCalendar->show();
    FCalendar->raise();
}

void TFrSearchOrder::calDayClick(const QDate& day) {
    const QString text = OrderDateText(day);
    // The box is written only when its text differs from the picked day.
    if (edDate->text() != text)
        edDate->setText(text);
}

bool TFrSearchOrder::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel:
        // The wheel is consumed here, so the scroll area never moves the list by itself.
        if (watched == FListBox->viewport()) {
            WheelScroll(static_cast<QWheelEvent*>(event)->angleDelta().y());
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Enter in any box of the bar runs the search.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only the watched edits react: the date box and the hint boxes. Other watched objects
        // pass Enter on.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched)) {
            btnSearchClick();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // The label acts as a button, and only on a left-button release.
        if (watched == btnDateDropDown && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            btnDateDropDownClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tav::orders
