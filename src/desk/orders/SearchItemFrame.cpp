/*
 * Fills and paints one row of the search list. Fill copies a search hit's fields and turns them
 * into the seven cell texts once; paintEvent then only draws those texts into fixed-width columns
 * above a separator line. A left press and release inside the row calls Click. Click disables the
 * row while its handler runs and enables it again only if the row still exists.
 */
#include "desk/orders/SearchItemFrame.h"

#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/PhoneText.h"
#include "desk/orders/OrderText.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace tav::orders {

namespace {
const QColor kTextDark(0x33, 0x33, 0x33);
const QColor kTextGrey(0x8A, 0x89, 0x8F);
const QColor kCancelRed(0xE8, 0x55, 0x55);
const QColor kSeparator(0xE5, 0xE5, 0xE5);

const QFont& RowFont() {
    static const QFont font = [] {
        QFont f(QStringLiteral("NanumBarunGothic"));
        f.setPixelSize(13);
        return f;
    }();
    return font;
}

// An invalid time gives an empty cell instead of text.
QString TwoLineTime(const QDateTime& local) {
    return local.isValid() ? local.toString(QStringLiteral("yy.MM.dd\nHH:mm:ss")) : QString();
}

// These three statuses make the status cell red and take the process time from the state's
// "canutc" field.
bool IsCancelStatus(int status) {
    return status == osCanceledByPlatform || status == osDenied || status == osCanceledByCheck;
}

// When the order was last handled: the cancellation or acceptance time of its state document, else
// the order time.
QString ProcessTimeText(int status, const std::optional<nlohmann::ordered_json>& state,
                        const QDateTime& orderDate) {
    // A new order has no processing time, so its cell stays empty.
    if (status == osNew)
        return {};
    QDateTime at;
    if (state)
        at = OrderLocalTime(JsonPairText(*state, IsCancelStatus(status) ? "canutc" : "receptTime"));
    // Without a state document, or with a field that does not read as a time, the order time is
    // shown instead.
    return TwoLineTime(at.isValid() ? at : orderDate);
}
} // namespace

const std::array<int, TFrSearchItem::kColumnCount>& TFrSearchItem::ColumnWidths() {
    // They sum to kWidth: 100 + 110 + 150 + 100 + 90 + 90 + 118 = 758.
    static const std::array<int, kColumnCount> widths{100, 110, 150, 100, 90, 90, 118};
    return widths;
}

TFrSearchItem::TFrSearchItem(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

void TFrSearchItem::Fill(TSearchHit hit, bool phoneShown) {
    FTranId = std::move(hit.TranId);
    FMediaId = std::move(hit.MediaId);
    FOrderStatus = hit.OrderStatus;
    FJson = std::move(hit.Json);
    FStatusJson = std::move(hit.StatusJson);
    FRiderJsonStr = std::move(hit.RiderJsonStr);
    FDomainName = JsonPairText(FJson, "domain");
    FOrderDate = ParseOrderTime(hit.OrderDateTime);

    FCells[colOrderTime] = TwoLineTime(FOrderDate);
    FCells[colOrderNumber] = SplitSearchOrderNumber(FTranId);
    FCells[colShop] = MediaIdToName(FMediaId);
    FCells[colProcessTime] = ProcessTimeText(FOrderStatus, FStatusJson, FOrderDate);
    FCells[colStatus] = OrderStatusText(FOrderStatus, QString());
    // The customer id column is always left empty. The phone is filled only when `phoneShown` is
    // true and "dlvInfo" is a JSON object.
    FCells[colCustomerId].clear();
    FCells[colPhone].clear();
    const auto dlv = FJson.find("dlvInfo");
    if (phoneShown && dlv != FJson.end() && dlv->is_object())
        FCells[colPhone] = FormatPhoneNumber(JsonPairText(*dlv, "phone"));
    update();
}

QString TFrSearchItem::StatusJsonText() const {
    if (!FStatusJson)
        return {};
    // The replace handler puts a replacement character for invalid UTF-8 rather than throwing.
    return QString::fromStdString(
        FStatusJson->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void TFrSearchItem::Click() {
    if (!isEnabled())
        return;
    // The handler may free this row (a search run again rebuilds the rows), so the row is enabled
    // again only if it still exists.
    const QPointer<TFrSearchItem> self(this);
    setEnabled(false);
    if (FDetailClick)
        FDetailClick(this);
    if (self)
        setEnabled(true);
}

void TFrSearchItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(RowFont());
    int left = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        const int width = ColumnWidths()[size_t(column)];
        QColor colour = column == colOrderNumber ? kTextGrey : kTextDark;
        if (column == colStatus && IsCancelStatus(FOrderStatus))
            colour = kCancelRed;
        p.setPen(colour);
        // Each cell keeps 4 pixels clear on both sides. Two-line texts are drawn whole; one-line
        // texts are cut at the right with an ellipsis to fit.
        const QRect cell(left + 4, 0, width - 8, kHeight);
        const QString& text = FCells[size_t(column)];
        p.drawText(cell, Qt::AlignCenter,
                   text.contains(QLatin1Char('\n'))
                       ? text
                       : p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
        left += width;
    }
    p.setPen(kSeparator);
    p.drawLine(0, kHeight - 1, kWidth, kHeight - 1);
}

void TFrSearchItem::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
}

void TFrSearchItem::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release, and the release must fall inside the row.
    const bool click =
        FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        Click();
}

} // namespace tav::orders
