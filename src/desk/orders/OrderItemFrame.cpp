/*
 * Renders one order as a self-painted card. ProcessOrderItem parses the stored order document and
 * caches every text the card shows, then SetOrderStatus picks the badge style and starts or stops
 * a one-second timer. While the status is osNew and the badge does not already say hurry,
 * tmOrderStateTimer compares the clock with the waiting deadline; once it is reached it turns the
 * badge and the time red and stops the timer. paintEvent draws only from those cached fields,
 * using fonts shared by all cards. A left click released over the print box goes to the print
 * handler, and one released anywhere else on the card goes to the detail handler.
 */
#include "desk/orders/OrderItemFrame.h"

#include "core/AppInfo.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "desk/orders/OrderText.h"
#include "platform/Clock.h"
#include "store/OrderStatus.h"

#include <QMouseEvent>
#include <QPainter>

namespace tav::orders {

namespace {
const QColor kTextDark(0x33, 0x33, 0x33);
const QColor kTextGrey(0x8A, 0x89, 0x8F);
const QColor kHurryRed(0xE8, 0x55, 0x55);
const QColor kSeparator(0xE5, 0xE5, 0xE5);
const QColor kPrintBoxBorder(0xC4, 0xC4, 0xC4);
const QColor kPrintFailedColour(0xE0, 0x3A, 0x3A);

// Print box geometry. With the card 718 wide and 177 high, the box's left edge is 718 - 20 - 81 =
// 617 and its top is (177 - 110) / 2 = 33.
constexpr int kPrintBoxWidth = 81;
constexpr int kPrintBoxHeight = 110;
constexpr int kPrintBoxRight = 20;
constexpr int kMiddleLeft = TFrOrderItem::kTimeColumnWidth;
// Offsets of the order number inside the print box. When the print label is hidden the number
// moves up into the label's space: its top is 33 + 62 = 95 with the label and 33 + 39 = 72 without
// it.
constexpr int kOrderNumberTop = 62;
constexpr int kOrderNumberTopRaised = 39;

// Fonts are made once: a list builds thousands of cards.
struct TCardFonts {
    QFont Date;
    QFont Time;
    QFont Badge;
    QFont Shop;
    QFont Body;
    QFont Small;
    TCardFonts() {
        const QString family = QStringLiteral("NanumBarunGothic");
        Date = QFont(family);
        Date.setPixelSize(15);
        Time = QFont(family);
        Time.setPixelSize(38);
        Time.setBold(true);
        Badge = QFont(family);
        Badge.setPixelSize(13);
        Badge.setBold(true);
        Shop = QFont(family);
        Shop.setPixelSize(17);
        Shop.setBold(true);
        Body = QFont(family);
        Body.setPixelSize(15);
        Small = QFont(family);
        Small.setPixelSize(13);
    }
};
// A function-local static, so the fonts are built on the first paint and shared by every card
// afterwards.
const TCardFonts& Fonts() {
    static const TCardFonts fonts;
    return fonts;
}

// With no AppInfo the warning margin is zero, so the deadline is just the order time plus the time
// gap.
int WarnMinutes() {
    return AppInfo ? AppInfo->AutoCancelWarn() : 0;
}
} // namespace

TFrOrderItem::TFrOrderItem(QWidget* parent) : QWidget(parent), FTimeColour(kTextDark) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    FOrderStateTimer.setInterval(1000);
    connect(&FOrderStateTimer, &QTimer::timeout, this, &TFrOrderItem::tmOrderStateTimer);
}

void TFrOrderItem::ProcessOrderItem(int AStatus, const QString& AOrderJson, const QString& ARiderJson,
                                    const QString& AStatusJson, qint64 ATimeGap) {
    FTimeGap = ATimeGap;
    FStatusJson = AStatusJson;
    FRiderJsonStr = ARiderJson;
    FOrderStatus = AStatus;
    nlohmann::ordered_json parsed = ParseJson(AOrderJson);
    // A document that fails to parse, or that is not an object, is replaced by an empty object.
    // The lookups below can then assume an object, and an empty one skips the whole block.
    FJson = parsed.is_object() ? std::move(parsed) : nlohmann::ordered_json::object();
    if (!FJson.empty()) {
        FMediaId = JsonPairText(FJson, "mediaid");
        FTranId = JsonPairText(FJson, "tranid");
        FDomainName = JsonPairText(FJson, "domain");
        FOrderNumberText = SplitOrderNumber(FTranId);
        // An empty or unconvertible ordutc gives an invalid time. The date and time texts are then
        // empty, and the waiting check never fires.
        FOrderDate = OrderLocalTime(JsonPairText(FJson, "ordutc"));
        FDateText = CardDateText(FOrderDate);
        FTimeText = FOrderDate.isValid() ? FOrderDate.toString(QStringLiteral("HH:mm")) : QString();
        const auto dlv = FJson.find("dlvInfo");
        if (dlv != FJson.end() && dlv->is_object()) {
            FAddress = JsonPairText(*dlv, "addr");
            // Only the eatout domain gets the delivery-address prefix.
            if (FDomainName == kDomainEatout)
                FAddress = QStringLiteral("[배달주소] ") + FAddress;
        }
        const TCardSummary summary = CardSummary(FJson);
        FSummary = summary.Summary;
        FItemLine = summary.ItemLine;
    }
    // The badge is styled even when the document lacks a delivery part, so that no card shows
    // an empty badge.
    SetOrderStatus(AStatus);
    // The shop name is looked up even when the document was empty; in that case FMediaId is
    // whatever was stored before.
    FShopName = MediaIdToName(FMediaId);
    // Running the check at once means a card that is already past its deadline paints red on the
    // first paint, not a second later.
    tmOrderStateTimer();
    update();
}

void TFrOrderItem::SetOrderStatus(int AStatus) {
    FOrderStatus = AStatus;
    const TBadgeStyle style = BadgeStyleFor(AStatus);
    // Replacing the badge text here also clears an earlier hurry text, so a status change takes
    // the card out of the red state. FTimeColour is reset below for the same reason.
    FBadgeText = OrderStatusText(AStatus, FDomainName);
    FBadgeColour = style.Colour;
    FBadgeLeft = style.Left;
    FBadgeWidth = style.Width;
    FPrintLabelVisible = style.PrintLabelShown;
    FTimeColour = kTextDark;
    UpdateWaitingTimer();
    update();
}

void TFrOrderItem::UpdateWaitingTimer() {
    // Only a waiting card has anything to check; the others keep no timer running.
    if (FOrderStatus == osNew && FBadgeText != kHurryText)
        FOrderStateTimer.start();
    else
        FOrderStateTimer.stop();
}

void TFrOrderItem::tmOrderStateTimer() {
    // Without a valid order time there is no deadline to compare against.
    if (FOrderStatus != osNew || !FOrderDate.isValid())
        return;
    // For example, an order at 12:00:00 with a 30 s time gap and a 10-minute warning has its
    // deadline at 12:10:30; before that the card stays as it is.
    if (platform::Now() < WaitingDeadline(FOrderDate, FTimeGap, WarnMinutes()))
        return;
    FBadgeText = kHurryText;
    // The hurry badge is wider and starts further left than the default 53/59, to fit its longer
    // text.
    FBadgeLeft = 38;
    FBadgeWidth = 89;
    FBadgeColour = kHurryRed;
    FTimeColour = kHurryRed;
    // Red until the list is rebuilt: nothing left to check.
    FOrderStateTimer.stop();
    update();
}

void TFrOrderItem::SetPrintFailed(bool failed) {
    // An unchanged state skips the repaint.
    if (failed == FPrintFailed)
        return;
    FPrintFailed = failed;
    update();
}

QRect TFrOrderItem::PrintBoxRect() const {
    return {kWidth - kPrintBoxRight - kPrintBoxWidth, (kHeight - kPrintBoxHeight) / 2, kPrintBoxWidth,
            kPrintBoxHeight};
}

QRect TFrOrderItem::OrderNumberRect() const {
    const QRect box = PrintBoxRect();
    const int top = FPrintLabelVisible ? kOrderNumberTop : kOrderNumberTopRaised;
    return {box.left(), box.top() + top, box.width(), 40};
}

void TFrOrderItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The whole card is filled first because the constructor sets WA_OpaquePaintEvent, which
    // promises that every pixel is painted.
    p.fillRect(rect(), Qt::white);
    const TCardFonts& f = Fonts();

    p.setFont(f.Date);
    p.setPen(kTextGrey);
    p.drawText(QRect(0, 24, kTimeColumnWidth, 20), Qt::AlignHCenter | Qt::AlignVCenter, FDateText);
    p.setFont(f.Time);
    p.setPen(FTimeColour);
    p.drawText(QRect(0, 46, kTimeColumnWidth, 46), Qt::AlignHCenter | Qt::AlignVCenter, FTimeText);

    // Antialiasing is on only for the rounded badge and is turned off again for the text and the
    // lines.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(FBadgeColour);
    p.drawRoundedRect(BadgeRect(), 12, 12);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(f.Badge);
    p.setPen(Qt::white);
    p.drawText(BadgeRect(), Qt::AlignCenter, FBadgeText);

    // The middle column runs from the time column to 20 px before the print box: 617 - 165 - 20 =
    // 432 px.
    const int middleWidth = PrintBoxRect().left() - kMiddleLeft - 20;
    p.setFont(f.Shop);
    p.setPen(kTextDark);
    p.drawText(QRect(kMiddleLeft, 22, middleWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(FShopName, Qt::ElideRight, middleWidth));
    p.setFont(f.Body);
    p.drawText(QRect(kMiddleLeft, 54, middleWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, FSummary);
    p.setPen(kTextGrey);
    p.drawText(QRect(kMiddleLeft, 80, middleWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(FItemLine, Qt::ElideRight, middleWidth));
    p.setPen(kTextDark);
    p.drawText(QRect(kMiddleLeft, 108, middleWidth, 42), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               FAddress);

    const QRect box = PrintBoxRect();
    p.setPen(kPrintBoxBorder);
    p.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel because a QRect's right and bottom edges are inclusive;
    // this keeps the border inside the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setFont(f.Small);
    if (FPrintLabelVisible) {
        p.setPen(kTextDark);
        p.drawText(QRect(box.left(), box.top() + 18, box.width(), 36), Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("주문표\n인쇄"));
    }
    if (FPrintFailed) {
        p.setPen(kPrintFailedColour);
        // The failure text sits in a 20 px band 22 px above the box, widened by 20 px on each side
        // so it is not clipped to the box's width.
        p.drawText(QRect(box.left() - 20, box.top() - 22, box.width() + 40, 20), Qt::AlignCenter,
                   kPrintFailedText);
    }
    p.setPen(kTextGrey);
    p.drawText(OrderNumberRect(), Qt::AlignHCenter | Qt::AlignTop, FOrderNumberText);

    p.setPen(kSeparator);
    p.drawLine(0, kHeight - 1, kWidth, kHeight - 1);
}

void TFrOrderItem::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms the click; any other button disarms it.
    FPressed = event->button() == Qt::LeftButton;
}

void TFrOrderItem::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only when a left press on this card is followed by a left release still
    // inside it. Dragging off the card before releasing cancels it.
    if (!FPressed || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The flag is cleared before the handler runs, because the handler may free this card.
    FPressed = false;
    // The handler may rebuild the list and so free this card: nothing may touch it afterwards.
    if (PrintBoxRect().contains(event->position().toPoint())) {
        if (FPrintClick)
            FPrintClick(this);
    } else if (FDetailClick) {
        FDetailClick(this);
    }
}

} // namespace tav::orders
