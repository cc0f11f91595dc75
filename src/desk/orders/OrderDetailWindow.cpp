/*
 * Shows one order's details in a frameless, always-on-top tool window with a title bar and four
 * stacked pages: the order column, the delivery-time choice, the deny reasons and the cancel
 * reasons. SetJson only stores the order document, status and the status and rider JSON strings.
 * Each show from the application rebuilds the column from them: FormShow frees the old frames,
 * ProcessJson creates the rider, header, menu-line, footer and memo frames in FFrames order, and
 * StackColumn lays them out and sizes the separate scroll bar. Choice buttons lead to RunAction,
 * which marks the window busy and passes the window itself to RunOrderAction; the window also
 * forwards the turn, cancel-check, post and popup calls to its host.
 */
#include "desk/orders/OrderDetailWindow.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "desk/orders/OrderDetailFrames.h"
#include "desk/orders/OrderText.h"
#include "net/OrderDocument.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace tav::orders {

namespace {
// Dynamic property name under which ChoiceButton stores a button's position; the click lambdas in
// this file capture the index directly.
const char* const kChoiceIndex = "choiceIndex";
// The %1 placeholder takes the text colour; SetupChoiceButtons fills it with the enabled or
// disabled colour for each time choice.
const QString kTimeButtonCss =
    QStringLiteral("QPushButton{background:#DDDDDD;color:%1;border:none;font-size:16px;}"
                   "QPushButton:pressed{background:#40C7C2;color:white;}");
const QString kReasonButtonCss =
    QStringLiteral("QPushButton{background:white;color:#ADADAD;border:1px solid #DDDDDD;font-size:15px;}"
                   "QPushButton:pressed{background:#40C7C2;color:white;}");
const QString kEnabledTimeText = QStringLiteral("#606064");
const QString kDisabledTimeText = QStringLiteral("#8A898F");
// Pages fill the window below the title bar, so their height is the window height minus
// kTitleHeight.
constexpr int kPageWidth = TFrmOrderDetail::kWidth;
constexpr int kPageHeight = TFrmOrderDetail::kHeight - TFrmOrderDetail::kTitleHeight;

// Returned so the accept page can keep its heading (FAcceptTitle) and retitle it for each domain
// in ProcessJson.
QLabel* PageTitle(QWidget* page, const QString& text) {
    auto* title = new QLabel(text, page);
    title->setGeometry(0, 30, kPageWidth, 40);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color:#333333;font-size:20px;font-weight:bold;"));
    return title;
}

// Builds an unlabelled, unplaced button; each page sets its geometry, and its text is set either
// on that page or later in SetupChoiceButtons.
QPushButton* ChoiceButton(QWidget* page, const QString& name, int index, const QString& css) {
    auto* button = new QPushButton(page);
    button->setObjectName(name);
    button->setProperty(kChoiceIndex, index);
    button->setStyleSheet(css);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Log line written when the status JSON fails the check in FillHeaderByStatus; the bad text is
// quoted through LogQuote.
QString StatusRecordLog(const QString& text) {
    return QStringLiteral("TFrmOrderDetail.ProcessJson: Faild. Invalid Json String strStatusJson - ") +
           LogQuote(text);
}
} // namespace

// Pages are added in the order tsMenuInfo, tsAccept, tsDeny, tsCancel. ShowPage passes the TPage
// value straight to setCurrentIndex, so this order must match the enum's values.
TFrmOrderDetail::TFrmOrderDetail(IOrderDeskHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FHost(host) {
    setObjectName(QStringLiteral("TFrmOrderDetail"));
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("TFrmOrderDetail{background:white;}"));
    // Without this attribute, a plain QWidget subclass does not paint the stylesheet background
    // set above.
    setAttribute(Qt::WA_StyledBackground);
    BuildTitleBar();
    FPages = new QStackedWidget(this);
    FPages->setGeometry(0, kTitleHeight, kPageWidth, kPageHeight);
    FPages->addWidget(BuildMenuPage());
    FPages->addWidget(BuildAcceptPage());
    FPages->addWidget(BuildDenyPage());
    FPages->addWidget(BuildCancelPage());
}

TFrmOrderDetail::~TFrmOrderDetail() = default;

// The bar, back arrow, title and close label all route their mouse events to eventFilter, which
// uses them for dragging, going back and closing. The arrow starts hidden and only ShowPage
// reveals it.
void TFrmOrderDetail::BuildTitleBar() {
    FTitleBar = new QFrame(this);
    FTitleBar->setObjectName(QStringLiteral("pnTitle"));
    FTitleBar->setGeometry(0, 0, kWidth, kTitleHeight);
    FTitleBar->setStyleSheet(QStringLiteral("QFrame#pnTitle{background:#363636;} QLabel{color:white;}"));
    FTitleBar->installEventFilter(this);
    FBackArrow = new QLabel(QStringLiteral("〈"), FTitleBar);
    FBackArrow->setObjectName(QStringLiteral("imgBack"));
    FBackArrow->setGeometry(12, 0, 30, kTitleHeight);
    FBackArrow->setStyleSheet(QStringLiteral("font-size:20px;"));
    FBackArrow->installEventFilter(this);
    FBackArrow->hide();
    FTitle = new QLabel(FTitleBar);
    FTitle->setObjectName(QStringLiteral("lbTitle"));
    FTitle->setGeometry(20, 0, 400, kTitleHeight);
    FTitle->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    FTitle->installEventFilter(this);
    FCloseImage = new QLabel(QStringLiteral("✕"), FTitleBar);
    FCloseImage->setObjectName(QStringLiteral("imgClose"));
    FCloseImage->setGeometry(kWidth - 44, 0, 30, kTitleHeight);
    FCloseImage->setAlignment(Qt::AlignCenter);
    FCloseImage->setStyleSheet(QStringLiteral("font-size:20px;"));
    FCloseImage->installEventFilter(this);
}

// The scroll area's own bars are off. The separate FColumnBar drives the area's vertical bar one
// way through valueChanged, and StackColumn sizes both.
QWidget* TFrmOrderDetail::BuildMenuPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsMenuInfo"));
    FColumn = new QScrollArea(page);
    FColumn->setObjectName(QStringLiteral("sbMenuInfo"));
    FColumn->setFrameShape(QFrame::NoFrame);
    FColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FColumn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FColumnContent = new QWidget;
    FColumnContent->setStyleSheet(QStringLiteral("background:white;"));
    FColumn->setWidget(FColumnContent);
    FColumnBar = new QScrollBar(Qt::Vertical, page);
    FColumnBar->setObjectName(QStringLiteral("frMenuScrollBar"));
    connect(FColumnBar, &QScrollBar::valueChanged, FColumn->verticalScrollBar(), &QScrollBar::setValue);

    // The done bar is itself the "배달완료" button. Deny and accept are its children and split its
    // full width, so while they are shown (new orders) they cover it. For an accepted own-delivery
    // order only the bar is visible, and a click on it finishes the delivery.
    FDoneBar = new QPushButton(QStringLiteral("배달완료"), page);
    FDoneBar->setObjectName(QStringLiteral("pnDone"));
    FDoneBar->setStyleSheet(QStringLiteral(
        "QPushButton{background:#49BAB2;color:white;border:none;font-size:18px;font-weight:bold;}"));
    connect(FDoneBar, &QPushButton::clicked, this, &TFrmOrderDetail::pnDoneClick);
    FDenyButton = new QPushButton(QStringLiteral("주문거부"), FDoneBar);
    FDenyButton->setObjectName(QStringLiteral("btnDeny"));
    FDenyButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#8A898F;color:white;border:none;font-size:18px;font-weight:bold;}"));
    connect(FDenyButton, &QPushButton::clicked, this, &TFrmOrderDetail::btnDenyClick);
    FAcceptButton = new QPushButton(QStringLiteral("주문접수"), FDoneBar);
    FAcceptButton->setObjectName(QStringLiteral("btnAccept"));
    FAcceptButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#49BAB2;color:white;border:none;font-size:18px;font-weight:bold;}"));
    connect(FAcceptButton, &QPushButton::clicked, this, &TFrmOrderDetail::btnAcceptClick);
    FDoneBar->setGeometry(0, kPageHeight - kActionBarHeight, kPageWidth, kActionBarHeight);
    FDenyButton->setGeometry(0, 0, kPageWidth / 2, kActionBarHeight);
    // The right half takes the remainder, so the halves always sum to the page width; for a width
    // of 541 that is 270 plus 271.
    FAcceptButton->setGeometry(kPageWidth / 2, 0, kPageWidth - kPageWidth / 2, kActionBarHeight);
    return page;
}

// Time buttons sit in three columns with rows 90 apart: i = 4 gives column 1 and row 1, so x = 206
// and y = 190. Their texts and enabled states come later, from SetupChoiceButtons.
QWidget* TFrmOrderDetail::BuildAcceptPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsAccept"));
    FAcceptTitle = PageTitle(page, QStringLiteral("배달 예상시간을 선택해주세요."));
    for (int i = 0; i < kTimeButtonCount; ++i) {
        QPushButton* button =
            ChoiceButton(page, QStringLiteral("pnET%1").arg(i + 1), i, kTimeButtonCss.arg(kEnabledTimeText));
        button->setGeometry(42 + (i % 3) * 164, 100 + (i / 3) * 90, 150, 76);
        connect(button, &QPushButton::clicked, this, [this, i] { TimeButtonClick(i); });
        FTimeButtons[size_t(i)] = button;
    }
    FTypedTime = new QLineEdit(page);
    FTypedTime->setObjectName(QStringLiteral("edTime"));
    FTypedTime->setGeometry(42, 300, 356, 50);
    // Only digits and dots can be typed; TypedMinutes and IsTypedTimeAllowed then judge the value
    // in pn11Click.
    FTypedTime->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), FTypedTime));
    FTypedConfirm = new QPushButton(QStringLiteral("확인"), page);
    FTypedConfirm->setObjectName(QStringLiteral("pn11"));
    FTypedConfirm->setGeometry(406, 300, 114, 50);
    FTypedConfirm->setStyleSheet(
        QStringLiteral("QPushButton{background:#363636;color:white;border:none;font-size:16px;}"));
    connect(FTypedConfirm, &QPushButton::clicked, this, &TFrmOrderDetail::pn11Click);
    // Enter in the field and the confirm button both go through pn11Click and its guards.
    connect(FTypedTime, &QLineEdit::returnPressed, this, &TFrmOrderDetail::pn11Click);
    return page;
}

// Two columns of reason buttons: i = 3 gives x = 288 and y = 190. Their texts are set from
// FDenyReasons on each show.
QWidget* TFrmOrderDetail::BuildDenyPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsDeny"));
    PageTitle(page, QStringLiteral("주문거부 사유를 선택해주세요."));
    for (int i = 0; i < kDenyButtonCount; ++i) {
        QPushButton* button = ChoiceButton(page, QStringLiteral("pn%1").arg(i + 1), i, kReasonButtonCss);
        button->setGeometry(42 + (i % 2) * 246, 100 + (i / 2) * 90, 234, 76);
        connect(button, &QPushButton::clicked, this, [this, i] { DenyReasonClick(i); });
        FDenyButtons[size_t(i)] = button;
    }
    return page;
}

// Unlike the deny page, cancel texts are fixed here. CancelReasonClick looks the code up by the
// same index in a fresh CancelReasons() list.
QWidget* TFrmOrderDetail::BuildCancelPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCancel"));
    PageTitle(page, QStringLiteral("주문취소 사유를 선택해주세요."));
    const auto reasons = CancelReasons();
    for (int i = 0; i < int(reasons.size()); ++i) {
        QPushButton* button =
            ChoiceButton(page, QStringLiteral("pnCancel%1").arg(i + 1), i, kReasonButtonCss);
        button->setText(reasons[size_t(i)].Text);
        button->setGeometry(42 + (i % 2) * 246, 100 + (i / 2) * 90, 234, 76);
        connect(button, &QPushButton::clicked, this, [this, i] { CancelReasonClick(i); });
        FCancelButtons[size_t(i)] = button;
    }
    return page;
}

// Nothing is built here; the stored values are read on the next show. A document that is not an
// object becomes an empty object, so every lookup in ProcessJson finds nothing instead of indexing
// an array or a scalar.
void TFrmOrderDetail::SetJson(int OrderStatus, const nlohmann::ordered_json& jsonObj,
                              const QString& strStatusJson, const QString& strRiderJson) {
    FOrderStatus = OrderStatus;
    FJsonObj = jsonObj.is_object() ? jsonObj : nlohmann::ordered_json::object();
    FStatusJson = strStatusJson;
    FRiderJson = strRiderJson;
}

// Spontaneous show events come from the window system, such as a restore. Only a show() from the
// application rebuilds the column and resets the page.
void TFrmOrderDetail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// FreeColumn must run first, or the new frames would stack under the old ones. SetupChoiceButtons
// must run after ProcessJson, because it needs the minimum time limit that ProcessJson reads. The
// placeholder set here is replaced by the domain's hint inside ProcessJson.
void TFrmOrderDetail::FormShow() {
    FreeColumn();
    ShowPage(tsMenuInfo);
    FTypedTime->clear();
    FTypedTime->setPlaceholderText(QStringLiteral("배달 예상시간 입력"));
    ProcessJson();
    SetupChoiceButtons();
}

void TFrmOrderDetail::ProcessJson() {
    const QDateTime orderTime = OrderLocalTime(JsonPairText(FJsonObj, "ordutc"));
    FTranId = JsonPairText(FJsonObj, "tranid");
    FMediaId = JsonPairText(FJsonObj, "mediaid");
    FDomainName = JsonPairText(FJsonObj, "domain");

    // The domain and the order's minimum pickup time decide the typed-time bounds, the accept page
    // heading and hint, and whether typing a time is offered at all.
    const TTimeLimits limits = TimeLimitsFor(FDomainName, JsonPairText(FJsonObj, "minpickuptime"));
    FMinimunTimeLimit = limits.Minimum;
    FMaximunTimeLimit = limits.Maximum;
    FAcceptTitle->setText(limits.Title);
    FTypedTime->setPlaceholderText(limits.Hint);
    FTypedTime->setVisible(limits.TypedTimeShown);
    FTypedConfirm->setVisible(limits.TypedTimeShown);

    const bool ownDelivery = FDomainName == kDomainOwnDelivery;
    const bool platformRiders = FDomainName == kDomainPlatformRiders;
    FAcceptButton->setVisible(FOrderStatus == osNew);
    FDenyButton->setVisible(FOrderStatus == osNew);
    // Own delivery keeps the bar for new and accepted orders; platform riders keep it only while
    // the order is new. An accepted platform-rider order therefore has no action bar.
    FDoneBar->setVisible(((FOrderStatus == osNew || FOrderStatus == osAccepted) && ownDelivery) ||
                         (FOrderStatus == osNew && platformRiders));
    FTitle->setText(OrderStatusText(FOrderStatus, FDomainName));

    // A rider frame is added only when the rider JSON parses to an object and the order is not
    // done. It is pushed first, so it sits at the top of the column.
    const nlohmann::ordered_json rider = ParseJson(FRiderJson);
    if (rider.is_object() && FOrderStatus != osDone) {
        FRider = new TFrRiderInfoHeader(FColumnContent);
        FRider->Fill(rider, FOrderStatus, FHost.HasRiderChat());
        connect(FRider, &TFrRiderInfoHeader::RiderMessageClicked, this,
                [this](const QString& url) { FHost.OpenRiderChat(url); });
        FFrames.push_back(FRider);
    }

    FHeader = new TFrOrderMenuHeader(FColumnContent);
    FHeader->SetTimeValue(DetailDateTimeText(orderTime));
    FHeader->SetOrderInfo(FTranId + QLatin1Char(' ') + MediaIdToName(FMediaId));
    // New and done orders hide the detail row (cooking time or cancel reason); FillHeaderByStatus
    // fills it for the other statuses.
    FHeader->SetDetailVisible(FOrderStatus != osNew && FOrderStatus != osDone);
    FillHeaderByStatus();
    FFrames.push_back(FHeader);

    // Top-level menu lines are named MenuItem_0, MenuItem_1 and so on; AddMenuLines extends these
    // names for nested lines.
    const auto items = FJsonObj.find("ordInfo");
    if (items != FJsonObj.end() && items->is_array())
        AddMenuLines(*items, 0, QStringLiteral("MenuItem"));

    FFooter = new TFrOrderMenuFooter(FColumnContent);
    // The status title is passed in for the footer to show when the document has no payInfo.
    FFooter->Fill(FJsonObj, FTitle->text(), FOrderStatus);
    connect(FFooter, &TFrOrderMenuFooter::CancelClicked, this, &TFrmOrderDetail::btnCancelClick);
    FFrames.push_back(FFooter);

    // A memo frame is added only for a non-empty dlvInfo memo, and it closes the column.
    const QString memo = JsonPairText(DocObject(FJsonObj, "dlvInfo"), "memo");
    if (!memo.isEmpty())
        FFrames.push_back(new TFrOrderMenuMemo(FColumnContent, memo));

    // StackColumn runs after the done bar's visibility is set, because the column height depends
    // on it.
    StackColumn();
    ShowPage(tsMenuInfo);
}

// The status JSON counts only when it parses and IsJsonText accepts it. Otherwise the status is
// logged and the header keeps what ProcessJson set. Statuses not listed in the switch leave the
// header unchanged.
void TFrmOrderDetail::FillHeaderByStatus() {
    const nlohmann::ordered_json state = ParseJson(FStatusJson);
    const bool valid = !state.is_discarded() && IsJsonText(FStatusJson);
    const QString statusText = OrderStatusText(FOrderStatus, FDomainName);
    switch (FOrderStatus) {
    case osAccepted:
    case osRiderAssigned:
    case osRiderPickedUp:
    case osRiderDelivered:
        if (!valid) {
            PrintLog(3, StatusRecordLog(FStatusJson));
            return;
        }
        // For accepted and rider statuses, orddetail holds the cooking time in minutes, shown with
        // the "분" suffix.
        FHeader->SetDetail(QStringLiteral("조리시간"),
                           JsonPairText(state, "orddetail") + QStringLiteral("분"));
        return;
    case osDone: {
        if (!valid) {
            PrintLog(3, StatusRecordLog(FStatusJson));
            return;
        }
        const QString recept = JsonPairText(state, "receptTime");
        // A done order without receptTime shows the current time instead.
        const QDateTime at = recept.isEmpty() ? platform::Now() : OrderLocalTime(recept);
        FHeader->SetTime(statusText, DetailDateTimeText(at));
        return;
    }
    case osCanceledByPlatform:
    case osDenied:
    case osCanceledByCheck: {
        if (!valid) {
            PrintLog(3, StatusRecordLog(FStatusJson));
            return;
        }
        const TCancelRecord record = ReadCancelRecord(state);
        // Deny and platform cancels keep their reasons in different places. Platform and check
        // cancels take a code from the cancel record; a deny takes it from orddetail. For a deny
        // with CanUtc set, the time comes from CanUtc and the reason from orddetail.
        const bool platformCancel = FOrderStatus != osDenied;
        QString detail;
        // With CanUtc, the time is converted to local time and CanCode gives the reason. Without
        // it, CanDate and CanTime are joined as they stand and CanDesc gives the reason.
        if (!record.CanUtc.isEmpty()) {
            FHeader->SetTimeValue(DetailDateTimeText(OrderLocalTime(record.CanUtc)));
            if (platformCancel)
                detail = CancelCodeToText(record.CanCode);
        } else {
            FHeader->SetTimeValue(record.CanDate + QLatin1Char(' ') + record.CanTime);
            if (platformCancel)
                detail = CancelCodeToText(record.CanDesc);
        }
        if (!platformCancel)
            detail = CancelCodeToText(JsonPairText(state, "orddetail"));
        FHeader->SetDetail(QStringLiteral("취소사유"), detail);
        // The time caption becomes the status text, so the header labels the time as the cancel or
        // deny time rather than the order time.
        FHeader->SetTimeCaption(statusText);
        return;
    }
    default:
        return;
    }
}

// Nesting deeper than kMaxMenuDepth is dropped along with its children. The index also counts
// entries that are not objects, so names keep array positions: MenuItem_1_0 is the first submenu
// of the second top-level entry.
void TFrmOrderDetail::AddMenuLines(const nlohmann::ordered_json& items, int indent,
                                   const QString& parentName) {
    if (indent > kMaxMenuDepth)
        return;
    int index = 0;
    for (const auto& item : items) {
        const QString name = parentName + QLatin1Char('_') + QString::number(index++);
        if (!item.is_object())
            continue;
        const QString menu = DocText(item, "menu");
        const QString opt = DocText(item, "opt");
        TFrOrderMenuItem* line = nullptr;
        if (indent == 0) {
            // A top-level line reads "menu(opt)", or just the menu when opt is empty, with a
            // grouped count and the total price. Nested lines read "+opt", adding "(price)" only
            // for a non-zero amount.
            const QString text = opt.isEmpty() ? menu : QStringLiteral("%1(%2)").arg(menu, opt);
            line = new TFrOrderMenuItem(FColumnContent, 0, text, GroupedNumber(DocNumber(item, "qnt")),
                                        WonText(DocNumber(item, "totalAmt")));
        } else {
            const int amt = DocNumber(item, "amt");
            QString text = QStringLiteral("+") + opt;
            if (amt != 0)
                text += QLatin1Char('(') + WonText(amt) + QLatin1Char(')');
            line = new TFrOrderMenuItem(FColumnContent, indent, text, QString(), QString());
        }
        line->setObjectName(name);
        FFrames.push_back(line);
        // Recursion runs before the separator is set, so the nested lines are already in FFrames
        // when the item is closed.
        const auto sub = item.find("submenu");
        if (sub != item.end() && sub->is_array())
            AddMenuLines(*sub, indent + 1, name);
        if (indent == 0) {
            // The separator closes the item: under its last nested line, or under itself.
            if (auto* last = qobject_cast<TFrOrderMenuItem*>(FFrames.back()))
                last->SetSeparator(true);
        }
    }
}

// Frames are stacked by their heights. show() is needed because children created under an already
// visible parent stay hidden. With frames totalling 900 and a column of 600, the range is 0 to 300
// and the page step is 600. The content is never shorter than the column, so a short order still
// fills it.
void TFrmOrderDetail::StackColumn() {
    int top = 0;
    for (QWidget* frame : FFrames) {
        frame->move(0, top);
        frame->show();
        top += frame->height();
    }
    const int columnHeight = kPageHeight - (FDoneBar->isVisible() ? kActionBarHeight : 0);
    FColumn->setGeometry(0, 0, kDetailColumnWidth, columnHeight);
    FColumnBar->setGeometry(kDetailColumnWidth, 0, kScrollBarWidth, columnHeight);
    FColumnContent->resize(kDetailColumnWidth, std::max(top, columnHeight));
    FColumnBar->setPageStep(columnHeight);
    FColumnBar->setSingleStep(kWheelStep);
    FColumnBar->setRange(0, std::max(0, top - columnHeight));
    // The area's bar is set as well, because setValue(0) on a bar already at 0 emits no
    // valueChanged.
    FColumnBar->setValue(0);
    FColumn->verticalScrollBar()->setValue(0);
}

void TFrmOrderDetail::SetupChoiceButtons() {
    // The time choices come from the app's estimated-time list, or an empty list without AppInfo,
    // filtered against the minimum limit. FTimeChoices is indexed per button, and TimeButtonClick
    // reads it with at().
    FTimeChoices =
        TimeChoices(AppInfo ? AppInfo->EstimatedTimeList() : std::vector<int>{}, FMinimunTimeLimit);
    for (size_t i = 0; i < FTimeButtons.size(); ++i) {
        QPushButton* button = FTimeButtons[i];
        button->setText(QStringLiteral("%1분").arg(FTimeChoices[i].Minutes));
        button->setEnabled(FTimeChoices[i].Enabled);
        button->setStyleSheet(
            kTimeButtonCss.arg(FTimeChoices[i].Enabled ? kEnabledTimeText : kDisabledTimeText));
    }
    FDenyReasons = DenyReasons(AppInfo ? AppInfo->ReasonForCancelList() : std::vector<TReasonForCancel>{});
    for (size_t i = 0; i < FDenyButtons.size(); ++i)
        FDenyButtons[i]->setText(FDenyReasons[i].Text);
}

// Frames are hidden at once, but deletion waits for the event loop, so a frame whose signal is
// still being handled is not destroyed under it. The cached pointers are cleared so that none
// refers to a frame pending deletion.
void TFrmOrderDetail::FreeColumn() {
    for (QWidget* frame : FFrames) {
        frame->hide();
        frame->deleteLater();
    }
    FFrames.clear();
    FRider = nullptr;
    FHeader = nullptr;
    FFooter = nullptr;
}

int TFrmOrderDetail::CurrentPage() const {
    return FPages->currentIndex();
}
QString TFrmOrderDetail::TitleText() const {
    return FTitle->text();
}
// isHidden reflects an explicit hide even while the window itself is not shown, unlike isVisible.
bool TFrmOrderDetail::IsBackArrowVisible() const {
    return !FBackArrow->isHidden();
}

// Off the menu page, the arrow appears and the title moves, so clicking either one returns to the
// order.
void TFrmOrderDetail::ShowPage(TPage page) {
    FPages->setCurrentIndex(page);
    const bool back = page != tsMenuInfo;
    FBackArrow->setVisible(back);
    // The title moves right to make room for the arrow.
    FTitle->move(back ? 44 : 20, 0);
}

void TFrmOrderDetail::btnAcceptClick() {
    PrintLog(3, QStringLiteral("btnAccept Clicked"));
    // Clearing the field means a time typed for an earlier attempt is not reused.
    FTypedTime->clear();
    ShowPage(tsAccept);
}

void TFrmOrderDetail::btnDenyClick() {
    PrintLog(3, QStringLiteral("btnDeny Clicked"));
    ShowPage(tsDeny);
}

void TFrmOrderDetail::btnCancelClick() {
    ShowPage(tsCancel);
}
void TFrmOrderDetail::BackToOrderPage() {
    ShowPage(tsMenuInfo);
}
void TFrmOrderDetail::pnDoneClick() {
    ProcessDoneOrder();
}

void TFrmOrderDetail::TimeButtonClick(int index) {
    ProcessAccecptOrder(FTimeChoices.at(size_t(index)).Minutes);
}

// Both guards cover the Enter path from the field as well as the button. An out-of-range time only
// shows a popup and leaves the page open.
void TFrmOrderDetail::pn11Click() {
    if (!FTypedConfirm->isEnabled() || FActionRunning)
        return;
    const int minutes = TypedMinutes(FTypedTime->text());
    if (!IsTypedTimeAllowed(minutes, FMinimunTimeLimit, FMaximunTimeLimit))
        FHost.ShowStatusPopup(kMsgTypedTimeCheck, kActionPopupTimeout);
    else
        ProcessAccecptOrder(minutes);
}

void TFrmOrderDetail::DenyReasonClick(int index) {
    ProcessDenyOrder(FDenyReasons.at(size_t(index)).Code);
}

void TFrmOrderDetail::CancelReasonClick(int index) {
    ProcessCancelOrder(CancelReasons().at(size_t(index)).Code);
}

// Disabling FPages disables every child button and the typed field. The title bar lies outside the
// pages, so eventFilter and keyPressEvent check FActionRunning themselves. Override cursors stack,
// so each busy call must be paired with exactly one restore.
void TFrmOrderDetail::SetActionBusy(bool busy) {
    FActionRunning = busy;
    // The pages hold every button that starts an action or moves between the choices.
    FPages->setEnabled(!busy);
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

// A second action while one runs returns false at once. The order's id, domain and media id are
// taken as they are at the start, and the user id is empty without AppInfo. An exception is logged
// with the step name and gives false.
QCoro::Task<bool> TFrmOrderDetail::RunAction(TOrderAction action, int detail) {
    if (FActionRunning)
        co_return false;
    // Restores the window however the flow ends; a window gone meanwhile (the desk ended) is left.
    struct TBusy {
        QPointer<TFrmOrderDetail> Window;
        explicit TBusy(TFrmOrderDetail* window) : Window(window) { Window->SetActionBusy(true); }
        // The destructor runs on co_return, on an exception or when the coroutine is destroyed. If
        // the window is gone, only the cursor is popped, which keeps the override stack balanced.
        ~TBusy() {
            if (Window)
                Window->SetActionBusy(false);
            else if (qGuiApp)
                QGuiApplication::restoreOverrideCursor();
        }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;
    } busy(this);
    try {
        // Made apart from the co_await: GCC 12 destroys temporaries of a co_await's expression twice.
        QCoro::Task<bool> flow = RunOrderAction(*this, action, {FTranId, FDomainName, FMediaId}, detail,
                                                AppInfo ? AppInfo->UserId() : QString());
        co_return co_await std::move(flow);
    } catch (const std::exception& e) {
        PrintLog(1, ActionStepName(action) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
    co_return false;
}

// Accept passes the minutes as the detail, deny and cancel pass a reason code, and done passes 0.
QCoro::Task<bool> TFrmOrderDetail::ProcessAccecptOrder(int minutes) {
    return RunAction(TOrderAction::Accept, minutes);
}
QCoro::Task<bool> TFrmOrderDetail::ProcessDenyOrder(int code) {
    return RunAction(TOrderAction::Deny, code);
}
QCoro::Task<bool> TFrmOrderDetail::ProcessCancelOrder(int code) {
    return RunAction(TOrderAction::Cancel, code);
}
QCoro::Task<bool> TFrmOrderDetail::ProcessDoneOrder() {
    return RunAction(TOrderAction::Done, 0);
}

// The column is freed on close as well as on the next show, and OrderListChanged(false) tells
// listeners that the detail closed.
void TFrmOrderDetail::CloseDetail() {
    hide();
    FreeColumn();
    Q_EMIT OrderListChanged(false);
}

QCoro::Task<TOrderTurn> TFrmOrderDetail::TakeOrderTurn(const TSessionGuard& guard) {
    return FHost.TakeOrderTurn(guard);
}

QCoro::Task<bool> TFrmOrderDetail::IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) {
    return FHost.IsCancelOrder(std::move(tranId), std::move(domain), guard);
}

QCoro::Task<TActionPostResult> TFrmOrderDetail::PostOrderAction(nlohmann::ordered_json request) {
    return FHost.PostOrderAction(std::move(request));
}

// Without a DBHandler nothing moves and the result is false. The host hears about an acceptance
// only when the move succeeded and the target is the accept status.
bool TFrmOrderDetail::MoveToOrderStatus(int status, const QString& tranId,
                                        const nlohmann::ordered_json& record) {
    const bool moved = DBHandler && DBHandler->MoveToOrderStatus(status, tranId, record);
    if (moved && status == ActionOrderStatus(TOrderAction::Accept))
        FHost.OrderAccepted(tranId);
    return moved;
}

void TFrmOrderDetail::ShowStatusPopup(const QString& text, int timeout) {
    FHost.ShowStatusPopup(text, timeout);
}

// Keys other than Escape go to the base handler.
void TFrmOrderDetail::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (FActionRunning)
            return; // the action ends first; it closes the window itself
        CloseDetail();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Each wheel event moves one kWheelStep whatever its delta size: up scrolls back and down scrolls
// on. setValue clamps the result to the range. The event is always accepted, so it never reaches
// the parent.
void TFrmOrderDetail::wheelEvent(QWheelEvent* event) {
    if (CurrentPage() == tsMenuInfo && event->angleDelta().y() != 0)
        FColumnBar->setValue(FColumnBar->value() + (event->angleDelta().y() > 0 ? -kWheelStep : kWheelStep));
    event->accept();
}

// Releases on the close label, back arrow or title are consumed, and do nothing while an action
// runs. A release on the title returns before the drag code, so dragging is reset at the top. On
// the menu page the title release only re-shows the same page.
bool TFrmOrderDetail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        FDragging = false;
        if (watched == FCloseImage) {
            if (!FActionRunning)
                CloseDetail();
            return true;
        }
        if (watched == FBackArrow || watched == FTitle) {
            if (!FActionRunning)
                BackToOrderPage();
            return true;
        }
    }
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                            event->type() == QEvent::MouseButtonRelease;
    if (mouseEvent && (watched == FTitleBar || watched == FTitle)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            FDragging = true;
            // The press keeps the cursor's offset from the frame corner: pressing at (500,300)
            // with the frame at (400,250) gives (100,50), and moving to (620,340) places the
            // window at (520,290).
            FDragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        } else if (event->type() == QEvent::MouseMove && FDragging) {
            move(mouse->globalPosition().toPoint() - FDragOffset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            FDragging = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tav::orders
