/*
 * Builds the three list pages of the delivery-agency screen. Each page owns a table model, shows
 * it in a QTableView painted by the cell delegate, and keeps a separate scroll bar in step with
 * the view. Plus and minus buttons add an example row or remove the last one. The order-search and
 * card pages also get a filter bar of date choosers, a combo or buttons, plus counter labels for
 * the row count and a summed amount. Every row insertion or removal in the model refreshes the
 * counters and the scroll range and emits RowCountChanged. Placement is done by hand in Arrange,
 * which runs on each resize and when the filter bar is set.
 */
#include "delivery/DeliveryListPages.h"

#include "controls/ControlResources.h"
#include "controls/PanelButton.h"
#include "controls/QvCombo.h"
#include "controls/QvScrollBar.h"
#include "core/DiagnosticLog.h"
#include "core/ServerNumber.h"
#include "delivery/DeliveryCellDelegate.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <array>
#include <limits>
#include <optional>

namespace tav::delivery {

namespace {

// Shared by the table's grid lines and the header's bottom border.
const QColor kGrid(0xE4, 0xE4, 0xE4);
const QColor kBarText(0x55, 0x55, 0x55);

// A 28 × 28 square with a size-16 caption whose label fills the whole button; it is positioned
// later by Arrange.
QFrame* SmallButton(QWidget* parent, const QString& name, const QString& caption) {
    QFrame* button =
        controls::MakePanelButton(parent, name, caption, QColor(0x77, 0x75, 0x7F), Qt::white, 16);
    button->resize(28, 28);
    controls::PanelLabel(button)->setGeometry(button->rect());
    return button;
}

// A filter bar button: flat, #77757F, no action of its own.
QFrame* BarButton(QWidget* parent, const QString& name, const QString& caption, int left, int width) {
    QFrame* button =
        controls::MakePanelButton(parent, name, caption, QColor(0x77, 0x75, 0x7F), Qt::white, 14);
    // In the 56-pixel filter bar, 38-pixel controls placed at y 9 leave 9 pixels above and below.
    button->setGeometry(left, 9, width, 38);
    controls::PanelLabel(button)->setGeometry(button->rect());
    return button;
}

// Starts at today's date, opens a calendar popup, and shows the date as year-month-day. It uses
// the bar's shared 38-pixel height at y 9.
QDateEdit* DateChooser(QWidget* parent, const QString& name, int left) {
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setGeometry(left, 9, 140, 38);
    return edit;
}

// The 56-pixel height decides how far down Arrange starts the tools row. The width taken here is
// replaced by Arrange, which stretches the bar to the page.
QWidget* MakeFilterBar(QWidget* parent, const QString& name) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(name);
    controls::SetBackgroundColor(bar, QColor(0xF5, 0xF5, 0xF5));
    bar->resize(parent->width(), 56);
    return bar;
}

// Bold, size-14, grey, left-aligned text placed on the bar's common row at y 9.
QLabel* BarLabel(QWidget* bar, const QString& name, const QString& text, int left, int width) {
    QLabel* label = controls::MakeLabel(bar, name, text, 14, true, kBarText);
    label->setGeometry(left, 9, width, 38);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return label;
}

// The amount of a settled amount text: the digits of its last line; absent when they are none or
// more than 64 bits hold.
std::optional<qint64> AmountOf(const QString& text) {
    // Only the last line is read and every non-digit is dropped: a last line of "24,500원" gives
    // the digits 24500.
    QString digits;
    for (const QChar c : text.section(u'\n', -1))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return ServerInteger(digits, 0, std::numeric_limits<qint64>::max(), "Delivery amount");
}

} // namespace

// The page takes over a model created without a parent by reparenting it to itself. The delegate
// is parented to the list view, so both are deleted with the page.
TFrDeliveryListPage::TFrDeliveryListPage(TDeliveryListModel* model, const QString& name, QWidget* parent)
    : QFrame(parent), FModel(model) {
    setObjectName(name);
    controls::SetBackgroundColor(this, Qt::white);
    FModel->setParent(this);

    FList = new QTableView(this);
    FList->setObjectName(QStringLiteral("vstList"));
    FList->setModel(FModel);
    FDelegate = new TDeliveryCellDelegate(FList);
    FList->setItemDelegate(FDelegate);
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPixelSize(13);
    FList->setFont(font);
    FList->setFrameShape(QFrame::NoFrame);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setFocusPolicy(Qt::ClickFocus);
    // Per-pixel scrolling makes the scroll bar value a pixel offset, which is what
    // UpdateScrollRange compares with row heights.
    FList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Both built-in scroll bars are hidden: vertical scrolling is shown on FBar instead, and there
    // is no horizontal bar.
    FList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setShowGrid(true);
    FList->setWordWrap(false);
    FList->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; background: white; border: none; }")
                             .arg(kGrid.name()));
    FList->verticalHeader()->hide();
    // Rows have a fixed height of kRowHeight. Lowering the minimum section size to 1 keeps the
    // style's own minimum from overriding that default.
    FList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FList->verticalHeader()->setMinimumSectionSize(1);
    FList->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = FList->horizontalHeader();
    header->setFixedHeight(kHeaderHeight);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    QFont headerFont(font);
    headerFont.setBold(true);
    header->setFont(headerFont);
    header->setStyleSheet(QStringLiteral("QHeaderView { background: white; border: none; }"
                                         "QHeaderView::section { background: white; color: #888888;"
                                         " font-weight: bold; border: none; border-bottom: 1px solid %1;"
                                         " padding: 0px; }")
                              .arg(kGrid.name()));
    // Each section takes its width from the model's column list. The last section then stretches
    // to take up whatever width remains.
    for (int column = 0; column < FModel->columnCount(); ++column)
        header->resizeSection(column, FModel->Columns().at(column).Width);
    header->setStretchLastSection(true);

    FBar = new controls::TFrQvScrollBar(this);
    FBar->setObjectName(QStringLiteral("sbList"));
    FBar->resize(kScrollBarWidth, height());
    // The bar moves the list; the list (wheel, keys) moves the bar.
    connect(FBar, &controls::TFrQvScrollBar::PositionChanged, this,
            [this](int, int position) { FList->verticalScrollBar()->setValue(position); });
    // Setting the view's value emits valueChanged, which would hand the same position back to
    // FBar. The equality check stops that echo from turning into a loop.
    connect(FList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (FBar->Position() != value)
            FBar->SetPosition(value);
    });
    // Rows added, resizes and header changes alter the view's range, and each change recomputes
    // the custom bar's range.
    connect(FList->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateScrollRange(); });

    FTools = new QWidget(this);
    FTools->setObjectName(QStringLiteral("pnTools"));
    FPlus = SmallButton(FTools, QStringLiteral("btnPlus"), QStringLiteral("+"));
    FMinus = SmallButton(FTools, QStringLiteral("btnMinus"), QStringLiteral("-"));
    controls::OnClick(FPlus, [this] { btnPlusClick(); });
    controls::OnClick(FMinus, [this] { btnMinusClick(); });

    // Runs after every row insertion and removal: the counters are refreshed first, then the
    // scroll range, then the signal with the new row count.
    const auto changed = [this] {
        UpdateCounters();
        UpdateScrollRange();
        Q_EMIT RowCountChanged(RowCount());
    };
    connect(FModel, &QAbstractItemModel::rowsInserted, this, changed);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, changed);
}

int TFrDeliveryListPage::RowCount() const {
    return FModel->rowCount();
}

// The count label (150 wide) and the amount label (200 wide) sit side by side from `left`. The
// first UpdateCounters fills them at once.
void TFrDeliveryListPage::AddCounters(QWidget* bar, const QString& countCaption, int left) {
    FCountCaption = countCaption;
    FCount = BarLabel(bar, QStringLiteral("lbCount"), QString(), left, 150);
    FAmount = BarLabel(bar, QStringLiteral("lbAmount"), QString(), left + 150, 200);
    UpdateCounters();
}

// Gives an empty text for every row, so the page's amounts come from whatever this returns.
QString TFrDeliveryListPage::SettleMoneyText(int) const {
    return {};
}

void TFrDeliveryListPage::UpdateCounters() {
    // Pages that never called AddCounters have no count label, and counting stops here.
    if (!FCount)
        return;
    qint64 sum = 0;
    bool whole = true;
    // A row whose amount is absent adds nothing. A CheckedAdd that reports failure marks the total
    // as not whole, and the amount label then shows its caption with no number.
    for (int row = 0; row < RowCount(); ++row)
        if (const auto amount = AmountOf(SettleMoneyText(row)); amount && !CheckedAdd(sum, *amount))
            whole = false;
    if (!whole)
        PrintLog(13, QStringLiteral("Delivery total: out of range, treated as absent"));
    // The count label reads the page's caption, the row count, and the counting suffix.
    FCount->setText(QStringLiteral("%1 %2건").arg(FCountCaption).arg(RowCount()));
    FAmount->setText(QStringLiteral("금액 ") + (whole ? WonText(sum) : QString()));
}

QString TFrDeliveryListPage::CountText() const {
    // Empty on pages without counters, because FAmount exists only when FCount does.
    return FCount ? FCount->text() + u' ' + FAmount->text() : QString();
}

void TFrDeliveryListPage::SetFilterBar(QWidget* bar) {
    FFilterBar = bar;
    Arrange();
}

void TFrDeliveryListPage::btnPlusClick() {
    // FExamples grows with every click, and AddExampleRow takes it modulo its table size, so
    // successive clicks cycle through the examples.
    AddExampleRow(FExamples++);
}

void TFrDeliveryListPage::btnMinusClick() {
    // On an empty list RemoveLast returns false and nothing changes.
    FModel->RemoveLast();
}

void TFrDeliveryListPage::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Arrange();
}

// Stacks the filter bar (if any, at its own height), the tools row of kToolHeight, and the list
// below them. The minus button sits 16 pixels from the right edge with plus 6 pixels to its left,
// both vertically centred; at a width of 800 that puts minus at x 756 and plus at x 722.
void TFrDeliveryListPage::Arrange() {
    int top = 0;
    if (FFilterBar) {
        FFilterBar->setGeometry(0, 0, width(), FFilterBar->height());
        top = FFilterBar->height();
    }
    FTools->setGeometry(0, top, width(), kToolHeight);
    FMinus->move(width() - 16 - FMinus->width(), (kToolHeight - FMinus->height()) / 2);
    FPlus->move(FMinus->x() - 6 - FPlus->width(), FMinus->y());
    top += kToolHeight;
    FList->setGeometry(0, top, width(), qMax(0, height() - top));
    // The bar covers the right edge of the list area at the list's height; UpdateScrollRange then
    // narrows the list so the two do not overlap.
    FBar->setGeometry(width() - kScrollBarWidth, top, kScrollBarWidth, FList->height());
    UpdateScrollRange();
}

void TFrDeliveryListPage::UpdateScrollRange() {
    // The range runs from the header's height to rows × 70 + the header's height; the page is the
    // list's client height. The bar stands beside the whole list, so its own range is what lies
    // beyond the client area.
    const int header = FList->horizontalHeader()->height();
    // The visible row area leaves out the header. For example, a 400-pixel list with a 40-pixel
    // header leaves 360.
    const int client = FList->height() - header;
    const int rows = RowCount() * kRowHeight;
    // The bar appears only when the rows are taller than that area: 8 rows of 70 give 560, more
    // than 360, so it is shown with a range of 600.
    const bool shown = rows > client;
    FBar->setVisible(shown);
    // The list loses the bar's width while the bar is visible and gets it back when it hides, so
    // the last column is never drawn under the bar.
    FList->resize(width() - (shown ? kScrollBarWidth : 0), FList->height());
    FBar->SetRange(rows + header);
    // After a range change the bar is moved to the view's current offset, which may have been
    // clamped.
    FBar->SetPosition(FList->verticalScrollBar()->value());
}

// ---------------------------------------------------------------- 배달중

TFrDeliveringPage::TFrDeliveringPage(QWidget* parent)
    : TFrDeliveryListPage(new TDeliverListModel, QStringLiteral("TFrDeliveringPage"), parent),
      FRows(static_cast<TDeliverListModel*>(Model())) {
    // The delivering page starts with eight example rows, one of each of its eight examples. It
    // has no filter bar and no counters.
    for (int i = 0; i < 8; ++i)
        btnPlusClick();
}

// Takes the record's values as separate arguments and appends one row, which fires the page's
// update through rowsInserted.
void TFrDeliveringPage::AddData(const QString& sElapsedTime, const QString& sPickupTime,
                                const QString& sRiderInfo, const QString& sRequiredTime,
                                const QString& sDeliverCost, const QString& sSettleMoney,
                                const QString& sDeliverAddr, TPaymentKind PaymentKind,
                                TPaymentKind SettleKind, TPaymentState PaymentState,
                                TDeliverState DeliverState) {
    // Brace initialisation fills the record in its declaration order, so this argument order must
    // follow TDeliverEnt's fields.
    FRows->Append({sElapsedTime, sPickupTime, sRiderInfo, sRequiredTime, sDeliverCost, sSettleMoney,
                   sDeliverAddr, PaymentKind, SettleKind, PaymentState, DeliverState});
}

void TFrDeliveringPage::AddExampleRow(int number) {
    // Example rows: this desk has no data source for the delivery agency.
    struct Example {
        const char *elapsed, *pickup, *rider, *required, *cost, *money, *addr;
        TPaymentKind pay, settle;
        TPaymentState state;
        TDeliverState deliver;
    };
    static const std::array<Example, 8> examples{{
        {"12분\n14:05 접수", "14:20", "예시라이더1", "25분", "3,500원", "18,000원", "예시구 예시동 101-1 2층",
         pkCredit, pkCredit, psComplete, dsPickupComp},
        {"7분\n14:10 접수", "14:25", "예시라이더2", "20분", "3,000원", "24,500원",
         "예시구 견본로 22 101동 305호", pkCash, pkCredit, psWait, dsChoiceComp},
        {"3분\n14:14 접수", "-", "배정 전", "30분", "4,000원", "15,000원", "예시구 샘플동 45-7", pkCash,
         pkCash, psWait, dsWait},
        {"28분\n13:49 접수", "14:01", "예시라이더3", "35분", "3,500원", "32,000원",
         "예시구 보기로 8 상가 1층", pkCredit, pkCredit, psComplete, dsDeliverComp},
        {"40분\n13:37 접수", "-", "-", "-", "0원", "12,000원", "예시구 예시동 9-3", pkCredit, pkCredit,
         psComplete, dsCancel},
        {"18분\n13:59 접수", "14:12", "예시라이더4", "25분", "3,000원", "21,000원",
         "예시구 견본로 105 202동 1101호", pkCash, pkCash, psComplete, dsPickupComp},
        {"9분\n14:08 접수", "14:22", "예시라이더5", "20분", "3,500원", "16,500원",
         "예시구 샘플동 12-4 지하1층", pkCredit, pkCash, psWait, dsChoiceComp},
        {"1분\n14:16 접수", "-", "배정 전", "30분", "4,500원", "27,000원", "예시구 보기로 31-2", pkUnknown,
         pkUnknown, psUnknown, dsUnknown},
    }};
    // The number wraps at the table size: click number 8 shows the first example again.
    const Example& e = examples[size_t(number) % examples.size()];
    AddData(QString::fromUtf8(e.elapsed), QString::fromUtf8(e.pickup), QString::fromUtf8(e.rider),
            QString::fromUtf8(e.required), QString::fromUtf8(e.cost), QString::fromUtf8(e.money),
            QString::fromUtf8(e.addr), e.pay, e.settle, e.state, e.deliver);
}

// ---------------------------------------------------------------- 주문조회

TFrFindOrderPage::TFrFindOrderPage(QWidget* parent)
    : TFrDeliveryListPage(new TOrderListModel, QStringLiteral("TFrFindOrderPage"), parent),
      FRows(static_cast<TOrderListModel*>(Model())) {
    // Date, state combo and search button sit on the bar from x 16 at fixed positions. The
    // counters start at x 580.
    QWidget* bar = MakeFilterBar(this, QStringLiteral("pnFindFilter"));
    BarLabel(bar, QStringLiteral("lbOrderDate"), QStringLiteral("주문일자"), 16, 70);
    DateChooser(bar, QStringLiteral("dtOrderDate"), 86);
    BarLabel(bar, QStringLiteral("lbOrderState"), QStringLiteral("처리현황"), 246, 70);
    auto* state = new controls::TFrQvCombo(bar);
    state->setObjectName(QStringLiteral("cbOrderState"));
    state->setGeometry(316, 9, 140, 38);
    // The first entry carries -1 instead of a state and is selected at the start; the five states
    // follow.
    state->AddItem(QStringLiteral("전체"), -1);
    for (TDeliverState s : {dsWait, dsChoiceComp, dsPickupComp, dsDeliverComp, dsCancel})
        state->AddItem(DeliverStateText(s), s);
    state->SetItemIndex(0);
    BarButton(bar, QStringLiteral("btnFindSearch"), QStringLiteral("검색"), 472, 70);
    AddCounters(bar, QStringLiteral("주문건"), 580);
    SetFilterBar(bar);
    // Eight rows from six examples: the last two repeat the first two.
    for (int i = 0; i < 8; ++i)
        btnPlusClick();
}

// Appends one row to the order model; the argument order must follow TOrderEnt's fields for the
// same reason as on the delivering page.
void TFrFindOrderPage::AddData(const QString& sOrderDT, const QString& sProcDT, const QString& sRiderInfo,
                               const QString& sDeliverCost, const QString& sSettleMoney,
                               const QString& sOderNum, const QString& sReDeliver, TPaymentKind PaymentKind,
                               TPaymentKind SettleKind, TPaymentState PaymentState,
                               TDeliverState DeliverState) {
    FRows->Append({sOrderDT, sProcDT, sRiderInfo, sDeliverCost, sSettleMoney, sOderNum, sReDeliver,
                   PaymentKind, SettleKind, PaymentState, DeliverState});
}

void TFrFindOrderPage::AddExampleRow(int number) {
    struct Example {
        const char *ordered, *processed, *rider, *cost, *money, *number, *again;
        TPaymentKind pay, settle;
        TPaymentState state;
        TDeliverState deliver;
    };
    static const std::array<Example, 6> examples{{
        {"12월 15일\n11:02", "12월 15일\n11:41", "예시라이더1", "3,500원", "18,000원", "D2512150001", "-",
         pkCredit, pkCredit, psComplete, dsDeliverComp},
        {"12월 15일\n11:20", "12월 15일\n11:58", "예시라이더2", "3,000원", "24,500원", "D2512150002",
         "재배달", pkCash, pkCredit, psComplete, dsDeliverComp},
        {"12월 15일\n11:47", "12월 15일\n11:52", "-", "0원", "15,000원", "D2512150003", "-", pkCash, pkCash,
         psWait, dsCancel},
        {"12월 15일\n12:05", "12월 15일\n12:21", "예시라이더3", "4,000원", "32,000원", "D2512150004", "-",
         pkCredit, pkCredit, psComplete, dsPickupComp},
        {"12월 15일\n12:30", "-", "배정 전", "3,500원", "12,000원", "D2512150005", "-", pkCredit, pkCredit,
         psWait, dsWait},
        {"12월 15일\n12:41", "12월 15일\n12:44", "예시라이더4", "3,000원", "21,000원", "D2512150006", "-",
         pkCash, pkCash, psWait, dsChoiceComp},
    }};
    // Wraps at six, so row number 6 shows the first example again.
    const Example& e = examples[size_t(number) % examples.size()];
    AddData(QString::fromUtf8(e.ordered), QString::fromUtf8(e.processed), QString::fromUtf8(e.rider),
            QString::fromUtf8(e.cost), QString::fromUtf8(e.money), QString::fromUtf8(e.number),
            QString::fromUtf8(e.again), e.pay, e.settle, e.state, e.deliver);
}

// ---------------------------------------------------------------- 카드내역

TFrHisCardPage::TFrHisCardPage(QWidget* parent)
    : TFrDeliveryListPage(new TCardListModel, QStringLiteral("TFrHisCardPage"), parent),
      FRows(static_cast<TCardListModel*>(Model())) {
    // Two date choosers either side of a dash, followed by three bar buttons. The counters start
    // at x 660.
    QWidget* bar = MakeFilterBar(this, QStringLiteral("pnCardFilter"));
    BarLabel(bar, QStringLiteral("lbPayDate"), QStringLiteral("결제일자"), 16, 70);
    DateChooser(bar, QStringLiteral("dtPayFrom"), 86);
    BarLabel(bar, QStringLiteral("lbPayDash"), QStringLiteral("~"), 232, 14);
    DateChooser(bar, QStringLiteral("dtPayTo"), 248);
    BarButton(bar, QStringLiteral("btnCardSearch"), QStringLiteral("검색"), 398, 60);
    BarButton(bar, QStringLiteral("btnVan"), QStringLiteral("VAN사"), 464, 70);
    BarButton(bar, QStringLiteral("btnTaxData"), QStringLiteral("부가세 자료"), 540, 100);
    AddCounters(bar, QStringLiteral("카드결제"), 660);
    SetFilterBar(bar);
    // Eight rows from five examples: the last three repeat the first three.
    for (int i = 0; i < 8; ++i)
        btnPlusClick();
}

void TFrHisCardPage::AddData(const QString& sOrderDT, const QString& sProcDT, const QString& sRecepDesk,
                             const QString& sProcDesk, const QString& sRiderInfo, const QString& sSettleMoney,
                             const QString& sCardNum, const QString& sCardCompany, const QString& sOderNum) {
    // The argument order must follow TCardEnt's fields, and CardCell reads the same nine fields in
    // this order.
    FRows->Append({sOrderDT, sProcDT, sRecepDesk, sProcDesk, sRiderInfo, sSettleMoney, sCardNum, sCardCompany,
                   sOderNum});
}

void TFrHisCardPage::AddExampleRow(int number) {
    struct Example {
        const char *ordered, *processed, *recep, *proc, *rider, *money, *card, *company, *number;
    };
    static const std::array<Example, 5> examples{{
        {"12월 15일\n11:02", "12월 15일\n11:41", "예시지점", "예시지점", "예시라이더1", "18,000원",
         "30012345", "예시카드", "D2512150001"},
        {"12월 15일\n11:20", "12월 15일\n11:58", "예시지점", "견본지점", "예시라이더2", "24,500원",
         "30012388", "견본카드", "D2512150002"},
        {"12월 15일\n12:05", "12월 15일\n12:21", "견본지점", "견본지점", "예시라이더3", "32,000원",
         "30012401", "예시카드", "D2512150004"},
        {"12월 15일\n12:30", "12월 15일\n12:58", "예시지점", "예시지점", "예시라이더4", "12,000원",
         "30012467", "샘플카드", "D2512150005"},
        {"12월 15일\n12:52", "12월 15일\n13:20", "예시지점", "샘플지점", "예시라이더5", "16,500원",
         "30012502", "견본카드", "D2512150007"},
    }};
    // Wraps at five, so row number 5 shows the first example again.
    const Example& e = examples[size_t(number) % examples.size()];
    AddData(QString::fromUtf8(e.ordered), QString::fromUtf8(e.processed), QString::fromUtf8(e.recep),
            QString::fromUtf8(e.proc), QString::fromUtf8(e.rider), QString::fromUtf8(e.money),
            QString::fromUtf8(e.card), QString::fromUtf8(e.company), QString::fromUtf8(e.number));
}

} // namespace tav::delivery
