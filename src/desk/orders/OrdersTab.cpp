/*
 * Builds and runs the orders tab. A column of list buttons picks what shows, and daDurarChange
 * sends that choice to one of three places: a rebuild of the waiting, processing or done card
 * list, the order search frame, or the lazily made report page. All of these stand over the same
 * area beside the buttons. A rebuild reads rows from the store, deciphers each with its order key
 * and stacks one card per row in a content widget that a separate scroll bar scrolls. Card clicks
 * pass through RunCardClick, so a rebuild during a click only retires the cards. Opening an order
 * still in progress first waits for the host's order turn and cancellation check under a session
 * guard, with TTabBusy disabling the tab meanwhile.
 */
#include "desk/orders/OrdersTab.h"

#include "controls/ControlResources.h"
#include "controls/QvScrollBar.h"
#include "controls/WaitCursor.h"
#include "core/AppInfo.h"
#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/SearchOrderFrame.h"
#include "platform/Paths.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace tav::orders {

namespace {
// Width of the list-button column; the list box, its scroll bar, the search frame and the report
// page all start at this x.
constexpr int kButtonColumnWidth = 170;

QString NoOrderPicturePath() {
    return QDir(platform::ProgramFolder()).filePath(QStringLiteral("Resources/pb00_img.png"));
}

// OpenOrder runs the order turn and cancellation check only for these statuses (new, accepted, or
// any rider status from assigned to delivered); any other status opens the order window at once.
bool OpensAfterCheck(int status) {
    return status == osNew || status == osAccepted ||
           (status >= osRiderAssigned && status <= osRiderDelivered);
}

struct TDecipheredRow {
    QString Order;
    QString State;
    QString Rider;
};

// Decrypts the order, state and rider documents of a row with the key the store gives for its
// transaction id; an empty cipher gives an empty text without calling DecryptString.
TDecipheredRow Decipher(const TOrderRow& row) {
    const QString key = DBHandler->OrderKey(row.TranId);
    auto text = [&key](const QByteArray& cipher) {
        return cipher.isEmpty() ? QString() : DecryptString(QString::fromLatin1(cipher), key);
    };
    return {text(row.JSON), text(row.StateJSON), text(row.RiderJSON)};
}
} // namespace

TFrOrdersTab::TFrOrdersTab(IOrderDeskHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName(QStringLiteral("tsOrders"));
    FButtons = new TListButtonColumn(this);
    connect(FButtons, &TListButtonColumn::ListClicked, this, &TFrOrdersTab::pnBtnWaitClick);
    connect(FButtons, &TListButtonColumn::WaitingPressed, this, &TFrOrdersTab::lbCapWaitMouseDown);

    FListBox = new QScrollArea(this);
    FListBox->setObjectName(QStringLiteral("sbOrderList"));
    FListBox->setFrameShape(QFrame::NoFrame);
    FListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: FitScrollBoxWidth sets the content's size itself from the number of cards.
    FListBox->setWidgetResizable(false);
    FListContent = new QWidget;
    FListContent->setObjectName(QStringLiteral("pnOrderListContent"));
    FListContent->setAutoFillBackground(true);
    FListBox->setWidget(FListContent);

    // The list box's own bar stays hidden; the desk's scroll bar drives it, and wheel turns over
    // the list go to that bar too.
    FListBar = new controls::TFrQvScrollBar(this);
    FListBar->setObjectName(QStringLiteral("frListScrollBar"));
    FListBar->SetHandler(FListBox);
    connect(FListBar, &controls::TFrQvScrollBar::ScrollChanged, this,
            [](QScrollArea* box, int, int position) { box->verticalScrollBar()->setValue(position); });
    // Wheel events on the viewport are caught in eventFilter before the scroll area can scroll by
    // itself.
    FListBox->viewport()->installEventFilter(this);
    // Only marks the waiting list as selected; nothing is read from the store until daDurarChange
    // runs.
    FButtons->SetActiveIndex(liWaiting);
}

TFrOrdersTab::~TFrOrdersTab() = default;

void TFrOrdersTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutArea();
}

// From the left, with the constants: buttons at 0–170, list box at 170–912 (170 + 742), scroll bar
// at 912–954 (912 + 42), all at the tab's full height.
void TFrOrdersTab::LayoutArea() {
    FButtons->setGeometry(0, 0, kButtonColumnWidth, height());
    FButtons->ArrangeLayout();
    FListBox->setGeometry(kButtonColumnWidth, 0, kListBoxWidth, height());
    FListBar->setGeometry(kButtonColumnWidth + kListBoxWidth, 0, kScrollBarWidth, height());
    if (FNoOrderImage)
        FNoOrderImage->setGeometry(FListBox->viewport()->rect());
    FitScrollBoxWidth();
    PlaceOrderSearch();
}

void TFrOrdersTab::SetReportPageMaker(std::function<QWidget*()> make) {
    // Whatever page the given maker returns is made the tab's child, hidden and placed over the
    // list area before it is handed out.
    FReportPage.SetMaker([this, make = std::move(make)] {
        QWidget* page = make();
        page->setParent(this);
        page->hide();
        page->setGeometry(OrderSearchPlace());
        return page;
    });
}

void TFrOrdersTab::ShowReportPage() {
    // get() makes the page on first use; a null page leaves the current view as it is.
    QWidget* page = FReportPage.get();
    if (!page)
        return;
    // The search frame goes first, so only one of the two pages stands over the list.
    FreeOrderSearch();
    FListBox->hide();
    FListBar->hide();
    PlaceOrderSearch();
    page->show();
    page->raise();
}

void TFrOrdersTab::ShowOrderSearch() {
    if (QWidget* report = FReportPage.IfBuilt())
        report->hide();
    // A search frame already shown is kept rather than made again; it searches again only if it
    // had searched before.
    if (TFrSearchOrder* shown = FSearchOrder.data()) {
        if (shown->HasSearched())
            shown->btnSearchClick();
        return;
    }
    // The phone column shows unless the user's active domain is kDomainEatout; without AppInfo it
    // shows.
    const bool phoneShown = !(AppInfo && AppInfo->UserInfo().ActiveDomain() == kDomainEatout);
    auto* search = new TFrSearchOrder(phoneShown, this);
    search->SetDetailClick([this](TFrSearchItem* row) { SearchDetailClick(row); });
    FSearchOrder = search;
    // The cards stay in the hidden list box until the next list rebuilds it.
    FListBox->hide();
    FListBar->hide();
    PlaceOrderSearch();
    search->show();
    search->raise();
}

TFrSearchOrder* TFrOrdersTab::SearchFrame() const {
    return FSearchOrder.data();
}

void TFrOrdersTab::FreeOrderSearch() {
    TFrSearchOrder* search = FSearchOrder.data();
    if (!search)
        return;
    // The pointer and the row click handler are cleared before the deferred delete, so nothing
    // reaches the tab through this frame afterwards.
    FSearchOrder = nullptr;
    search->hide();
    search->SetDetailClick({});
    search->deleteLater(); // a row's own click may have led here
}

QRect TFrOrdersTab::OrderSearchPlace() const {
    return {kButtonColumnWidth, 0, TFrSearchOrder::kWidth + TFrSearchOrder::kScrollBarWidth, height()};
}

void TFrOrdersTab::PlaceOrderSearch() {
    const QRect place = OrderSearchPlace();
    if (TFrSearchOrder* search = FSearchOrder.data())
        search->setGeometry(place);
    if (QWidget* report = FReportPage.IfBuilt())
        report->setGeometry(place);
}

void TFrOrdersTab::pnBtnWaitClick(int tag) {
    // The index is set first because daDurarChange reads it back to choose what to show.
    FButtons->SetActiveIndex(tag);
    daDurarChange();
}

void TFrOrdersTab::daDurarChange() {
    FHost.ArrangeLayout();
    switch (FButtons->ActiveIndex()) {
    case liWaiting:
        GetOrderList();
        break;
    case liProcessing:
        GetProcessingList();
        break;
    case liDone:
        GetDoneList();
        break;
    case liSearch:
        ShowOrderSearch();
        break;
    case liReport:
        ShowReportPage();
        break;
    default: // the delivering list has no content of its own: what is shown stays
        break;
    }
}

void TFrOrdersTab::GetOrderList() {
    RebuildList(TListKind::Waiting);
}
void TFrOrdersTab::GetProcessingList() {
    RebuildList(TListKind::Processing);
}
void TFrOrdersTab::GetDoneList() {
    RebuildList(TListKind::Done);
}

void TFrOrdersTab::RebuildList(TListKind kind) {
    // Indexed by the enum's value, so the order here must stay Waiting, Processing, Done.
    static const QString logNames[] = {QStringLiteral("GetOrderList:"), QStringLiteral("GetProcessingList:"),
                                       QStringLiteral("GetDoneList:")};
    PrintLog(3, logNames[int(kind)]);
    FreeOrderSearch();
    if (QWidget* report = FReportPage.IfBuilt())
        report->hide();
    FListBox->show();
    FListBar->show();
    // The processing and done lists go to the top even when no store is there and the rebuild
    // stops below; the waiting list is moved only after its cards are placed.
    if (kind != TListKind::Waiting)
        SetListPosition(0);
    controls::TWaitCursor busy; // restored however a rebuild ends
    // Old cards are freed before the store is asked, so with no store the list stays empty.
    FreeListArea();
    if (!DBHandler)
        return;

    TOrderRows rows;
    switch (kind) {
    case TListKind::Waiting:
        rows = DBHandler->GetOrderList();
        break;
    case TListKind::Processing:
        rows = DBHandler->GetProcessingList();
        break;
    case TListKind::Done:
        rows = DBHandler->GetDoneList();
        break;
    }
    // The picture shows only for an empty waiting list, and only when its file is present.
    if (kind == TListKind::Waiting && rows.empty() && QFileInfo::exists(NoOrderPicturePath()))
        ShowNoOrderImage();

    // Each card gets the server time gap, 0 without AppInfo.
    const qint64 timeGap = AppInfo ? AppInfo->ServerTimeGap() : 0;
    // Painting is held off while all cards are made and moved, then one update follows.
    FListContent->setUpdatesEnabled(false);
    FCards.reserve(rows.size());
    for (const TOrderRow& row : rows) {
        const TDecipheredRow texts = Decipher(row);
        auto* card = new TFrOrderItem(FListContent);
        card->setObjectName(SanitizeName(QStringLiteral("OrdItem_") + row.TranId, QLatin1Char('_')));
        card->ProcessOrderItem(row.OrderStatus, texts.Order, texts.Rider, texts.State, timeGap);
        card->SetPrintFailed(FHost.PrintFailed(row.TranId));
        // Both clicks go through RunCardClick so FCardClicksRunning counts them while they run.
        card->SetDetailClick(
            [this](TFrOrderItem* sender) { RunCardClick([this, sender] { OrderDetailClick(sender); }); });
        card->SetPrintClick(
            [this](TFrOrderItem* sender) { RunCardClick([this, sender] { PrintCard(sender); }); });
        FCards.push_back(card);
    }
    // Each card is added above the earlier ones, so the screen shows the query's rows in reverse.
    std::reverse(FCards.begin(), FCards.end());
    // Cards stand kHeight apart: the third card from the top sits at y = 2 × kHeight.
    int top = 0;
    for (TFrOrderItem* card : FCards) {
        card->move(0, top);
        card->show();
        top += TFrOrderItem::kHeight;
    }
    FListContent->setUpdatesEnabled(true);
    FListContent->update();
    // The new list starts at the top; FitScrollBoxWidth then sizes the content and the bar's range
    // to it.
    SetListPosition(0);
    FitScrollBoxWidth();
}

void TFrOrdersTab::RefreshPrintMark(const QString& tranId) {
    // Every card with this id is updated, not only the first.
    for (TFrOrderItem* card : FCards)
        if (card->TranId() == tranId)
            card->SetPrintFailed(FHost.PrintFailed(tranId));
}

// The count rises around each click, so a click started inside another only lowers it. Retired
// cards are freed only when it falls back to 0. If the click throws, the count is lowered and the
// exception passes on without freeing them.
void TFrOrdersTab::RunCardClick(const std::function<void()>& click) {
    ++FCardClicksRunning;
    try {
        click();
    } catch (...) {
        --FCardClicksRunning;
        throw;
    }
    if (--FCardClicksRunning > 0)
        return;
    // Freed once the card's own event handler has returned.
    for (const QPointer<TFrOrderItem>& card : FRetiredCards)
        if (card)
            card->deleteLater();
    FRetiredCards.clear();
}

void TFrOrdersTab::FreeListArea() {
    // A card's own click may have started this rebuild: it is freed once its handler returned.
    for (TFrOrderItem* card : FCards) {
        card->hide();
        card->SetDetailClick({});
        card->SetPrintClick({});
        if (FCardClicksRunning > 0)
            FRetiredCards.emplace_back(card);
        else
            card->deleteLater();
    }
    FCards.clear();
    if (FNoOrderImage) {
        FNoOrderImage->hide();
        FNoOrderImage->deleteLater();
        FNoOrderImage = nullptr;
    }
}

void TFrOrdersTab::ShowNoOrderImage() {
    // A child of the list box, laid over the viewport and raised above the cards.
    FNoOrderImage = new QLabel(FListBox);
    FNoOrderImage->setObjectName(QStringLiteral("image_no_order"));
    FNoOrderImage->setAlignment(Qt::AlignCenter);
    FNoOrderImage->setPixmap(controls::ReadPicture(NoOrderPicturePath()));
    FNoOrderImage->setStyleSheet(QStringLiteral("background:white;"));
    FNoOrderImage->setGeometry(FListBox->viewport()->geometry());
    FNoOrderImage->show();
    FNoOrderImage->raise();
}

void TFrOrdersTab::FitScrollBoxWidth() {
    const int contentHeight = int(FCards.size()) * TFrOrderItem::kHeight;
    // Content height is the cards times TFrOrderItem::kHeight, raised to the viewport's height for
    // a short list so the filled background covers the whole box.
    FListContent->resize(kListBoxWidth, std::max(contentHeight, FListBox->viewport()->height()));
    // A list shorter than the box scrolls nowhere.
    FListBar->SetRange(std::max(contentHeight, FListBar->height()));
    FListBar->SetPosition(FListBar->Position());
}

int TFrOrdersTab::ListPosition() const {
    return FListBar->Position();
}

void TFrOrdersTab::SetListPosition(int position) {
    FListBar->SetPosition(position);
}

void TFrOrdersTab::WheelScroll(int angleDeltaY) {
    // While the search frame exists it takes the wheel. Otherwise each event moves the list by
    // kWheelStep whatever its size: a delta of +120 or +15 both give position − 20.
    if (TFrSearchOrder* search = FSearchOrder.data()) {
        search->WheelScroll(angleDeltaY);
        return;
    }
    if (angleDeltaY == 0)
        return;
    SetListPosition(ListPosition() + (angleDeltaY > 0 ? -kWheelStep : kWheelStep));
}

void TFrOrdersTab::wheelEvent(QWheelEvent* event) {
    WheelScroll(event->angleDelta().y());
    event->accept();
}

bool TFrOrdersTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched == FListBox->viewport()) {
        WheelScroll(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Returning true keeps the scroll area from also scrolling its own viewport.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrOrdersTab::UpdateCounters(int& waiting) {
    int processing = 0, done = 0;
    // On failure the buttons, layout and signal are left alone; `waiting` then holds whatever the
    // store call left in it.
    if (!DBHandler || !DBHandler->GetItemsCount(waiting, processing, done))
        return false;
    FButtons->SetCounts(waiting, processing, done);
    FButtons->ArrangeLayout();
    FHost.ArrangeLayout();
    Q_EMIT WaitingCounted(waiting);
    return true;
}

bool TFrOrdersTab::UpdateCounters() {
    int waiting = 0;
    return UpdateCounters(waiting);
}

void TFrOrdersTab::OrderDetailClick(QObject* sender) {
    // A sender that is not an order card does nothing.
    auto* card = qobject_cast<TFrOrderItem*>(sender);
    if (!card)
        return;
    // Copies: a rebuild below frees the card.
    const QString tranId = card->TranId();
    const int status = card->OrderStatus();
    const nlohmann::ordered_json order = card->Json();
    const QString stateJson = card->StatusJson();
    const QString riderJson = card->RiderJsonStr();
    OpenOrder(QStringLiteral("OrderDetailClick"), tranId, status, order, stateJson, riderJson);
}

void TFrOrdersTab::SearchDetailClick(TFrSearchItem* row) {
    if (!row)
        return;
    // Copies: a search run again below frees the row.
    const QString tranId = row->TranId();
    const nlohmann::ordered_json order = row->Json();
    const QString riderJson = row->RiderJsonStr();
    OpenOrder(QStringLiteral("SearchDetailClick"), tranId, row->OrderStatus(), order, row->StatusJsonText(),
              riderJson);
}

// Keeps the tab disabled while any of its steps wait. FBusySteps counts them, so the tab is
// enabled again only when the last one ends. Each instance pushes one override cursor and pops
// one. The QPointer keeps a destroyed tab from being touched.
class TFrOrdersTab::TTabBusy {
public:
    explicit TTabBusy(TFrOrdersTab& tab) : FTab(&tab) {
        ++tab.FBusySteps;
        tab.setEnabled(false);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TTabBusy() {
        TFrOrdersTab* tab = FTab.data();
        if (tab != nullptr && --tab->FBusySteps == 0)
            tab->setEnabled(true);
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
    TTabBusy(const TTabBusy&) = delete;
    TTabBusy& operator=(const TTabBusy&) = delete;

private:
    QPointer<TFrOrdersTab> FTab;
};

// Parameters are taken by value so they stay valid across the waits after the caller's card or row
// is gone. After each wait, a guard that is no longer current ends the step quietly. With no order
// turn, only a log line is written. Any std::exception is logged at level 1.
QCoro::Task<> TFrOrdersTab::OpenOrder(QString logName, QString tranId, int status,
                                      nlohmann::ordered_json order, QString stateJson, QString riderJson) {
    PrintLog(3, logName + QStringLiteral(": TransId = %1").arg(LogQuote(tranId)));
    if (!OpensAfterCheck(status)) {
        ShowOrderDetail(tranId, status, order, stateJson, riderJson);
        co_return;
    }
    const TSessionGuard guard = FHost.Guard(logName);
    const TTabBusy busy(*this);
    try {
        const TOrderTurn turn = co_await FHost.TakeOrderTurn(guard);
        if (!guard.Current())
            co_return;
        if (!turn) {
            PrintLog(3, logName + QStringLiteral(": another order step or a poll still runs; not opened"));
            co_return;
        }
        // Made apart from the co_await: GCC 12 destroys temporaries of a co_await's expression twice.
        QCoro::Task<bool> check = FHost.IsCancelOrder(tranId, JsonPairText(order, "domain"), guard);
        const bool stop = co_await std::move(check);
        if (!guard.Current())
            co_return;
        // The check said stop: instead of opening, the list shown is rebuilt and the counters are
        // read again.
        if (stop) {
            daDurarChange();
            UpdateCounters();
            FitScrollBoxWidth();
            co_return;
        }
        ShowOrderDetail(tranId, status, order, stateJson, riderJson);
    } catch (const std::exception& e) {
        PrintLog(1, logName + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}

QCoro::Task<> TFrOrdersTab::PrintCard(TFrOrderItem* card) {
    // The busy scope lasts through the whole print flow, waits included.
    const TTabBusy busy(*this);
    // The print flow reads the card before its first wait and never after.
    co_await FHost.OrderPrintClick(card);
}

void TFrOrdersTab::ShowOrderDetail(const QString& ATranId) {
    // With no store or no such row, only a level 11 log line is written. An order text that is not
    // a JSON object opens as an empty object.
    std::optional<TOrderRow> row = DBHandler ? DBHandler->GetItem(ATranId) : std::nullopt;
    if (!row) {
        PrintLog(11, QStringLiteral("ShowOrderDetail: Can not Find Item '") + LogQuote(ATranId) +
                         QLatin1Char('\''));
        return;
    }
    const TDecipheredRow texts = Decipher(*row);
    nlohmann::ordered_json order = ParseJson(texts.Order);
    if (!order.is_object())
        order = nlohmann::ordered_json::object();
    ShowOrderDetail(ATranId, row->OrderStatus, order, texts.State, texts.Rider);
}

void TFrOrdersTab::ShowOrderDetail(const QString& ATranId, int AOrderStatus,
                                   const nlohmann::ordered_json& AOrderInfo, const QString& AStatusJson,
                                   const QString& ARiderJson) {
    Q_UNUSED(ATranId);
    // get() makes the window on first use; with no window nothing is shown, not even the dim
    // layer.
    TFrmOrderDetail* detail = FOrderWindow.get();
    if (!detail)
        return;
    FHost.ShowDimLayer();
    detail->SetJson(AOrderStatus, AOrderInfo, AStatusJson, ARiderJson);
    // Lays out and closes the new-order popups without switching to the waiting list.
    lbCapWaitMouseDown(false);
    const QRect frame = window()->frameGeometry();
    const QSize size = detail->size();
    // Centred on the main window's frame: a frame 1000 wide at x = 100 and a window 600 wide give
    // x = 100 + 500 − 300 = 300.
    detail->move(frame.left() + frame.width() / 2 - size.width() / 2,
                 frame.top() + frame.height() / 2 - size.height() / 2);
    detail->show();
    detail->raise();
    detail->activateWindow();
}

void TFrOrdersTab::OrderWindowClosed(bool reload) {
    if (reload) {
        daDurarChange();
        UpdateCounters();
    }
    // The dim layer is hidden whether or not the list was rebuilt.
    FHost.HideDimLayer();
}

void TFrOrdersTab::lbCapWaitMouseDown(bool onBadge) {
    FHost.ArrangeLayout();
    FButtons->ArrangeLayout();
    FHost.CloseAllNewOrder();
    // Only a press on the badge also switches to the waiting list.
    if (onBadge)
        pnBtnWaitClick(liWaiting);
}

std::vector<TFrOrderItem*> TFrOrdersTab::Cards() const {
    // A copy, so the caller keeps it even if a rebuild then clears FCards.
    return FCards;
}

} // namespace tav::orders
