/*
 * Builds the fixed-position frames of an order's detail column: a header with order info and
 * times, one frame per menu line, a footer with payment and delivery info, a memo block and a
 * rider block. Each frame places its labels at absolute coordinates within kDetailColumnWidth and
 * sets its own fixed height from the wrapped text it holds. Values a user may want to copy sit in
 * TCopyLabels, which put a stored copy text, or the shown text, on the clipboard on double-click.
 * The footer's and rider block's Fill methods rewrite texts, visibility and positions from a JSON
 * document and can be called again for another document.
 */
#include "desk/orders/OrderDetailFrames.h"

#include "core/JsonText.h"
#include "core/PhoneText.h"
#include "desk/orders/OrderText.h"
#include "net/OrderDocument.h"
#include "store/OrderStatus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>

namespace tav::orders {

namespace {
const QString kSecureMark = QStringLiteral("(안심번호)");
constexpr int kMargin = 20;
constexpr int kCaptionWidth = 90;
constexpr int kRowHeight = 25;

// Bold adds a font-weight rule to the colour and size. Captions pass the grey colour, and values
// keep the dark default.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h, bool bold = false,
                  const char* colour = "#333333") {
    auto* label = new QLabel(text, parent);
    // Order texts (menu names, address, memo, rider) are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, w, h);
    label->setStyleSheet(
        QStringLiteral("color:%1;font-size:14px;%2")
            .arg(QLatin1String(colour), bold ? QStringLiteral("font-weight:bold;") : QString()));
    return label;
}

// Copy labels share MakeLabel's plain look but take no caption options; their copy text is set
// separately through SetCopyText.
TCopyLabel* MakeCopyLabel(QWidget* parent, int x, int y, int w, int h) {
    auto* label = new TCopyLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, w, h);
    label->setStyleSheet(QStringLiteral("color:#333333;font-size:14px;"));
    return label;
}

// Only the first mark is removed. With the secure flag, the phone label shows the mark before the
// number, and the clipboard gets the number alone.
QString WithoutFirstSecureMark(QString text) {
    const int at = int(text.indexOf(kSecureMark));
    if (at >= 0)
        text.remove(at, kSecureMark.size());
    return text;
}
} // namespace

void TCopyLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    // A null copy text falls back to the shown text. An empty but non-null one puts an empty
    // string on the clipboard.
    QGuiApplication::clipboard()->setText(FCopyText.isNull() ? text() : FCopyText);
}

// ---- header

TFrOrderMenuHeader::TFrOrderMenuHeader(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("OrderMenuHeader_0"));
    setFixedWidth(kDetailColumnWidth);
    MakeLabel(this, QStringLiteral("주문현황"), kMargin, 20, 200, 30, true)
        ->setStyleSheet(QStringLiteral("color:#333333;font-size:18px;font-weight:bold;"));
    MakeLabel(this, QStringLiteral("주문정보"), kMargin, 70, kCaptionWidth, kRowHeight, false, "#8A898F");
    // The value column starts at x 110 (margin 20 plus caption 90) and ends 20 px before the
    // column's right edge.
    lbOrderInfo = MakeCopyLabel(this, kMargin + kCaptionWidth, 70,
                                kDetailColumnWidth - 2 * kMargin - kCaptionWidth, kRowHeight);
    lbOrderInfo->setObjectName(QStringLiteral("lbOrderInfo"));
    lbTimeCaption = MakeLabel(this, QStringLiteral("주문접수"), kMargin, 100, kCaptionWidth, kRowHeight,
                              false, "#8A898F");
    lbTime = MakeLabel(this, QString(), kMargin + kCaptionWidth, 100, 300, kRowHeight);
    lbDetailCaption = MakeLabel(this, QStringLiteral("조리시간"), kMargin, 130, kCaptionWidth, kRowHeight,
                                false, "#8A898F");
    lbDetail = MakeLabel(this, QString(), kMargin + kCaptionWidth, 130, 300, kRowHeight);
    // The header starts with the detail row shown, at 345 px; hiding the row shrinks the frame to
    // 320.
    SetDetailVisible(true);
}

void TFrOrderMenuHeader::SetOrderInfo(const QString& text) {
    lbOrderInfo->setText(text);
    // The copy text is the shown text itself, so a double-click copies the order info unchanged.
    lbOrderInfo->SetCopyText(text);
}

void TFrOrderMenuHeader::SetTime(const QString& caption, const QString& value) {
    SetTimeCaption(caption);
    SetTimeValue(value);
}

void TFrOrderMenuHeader::SetTimeValue(const QString& value) {
    lbTime->setText(value);
}
void TFrOrderMenuHeader::SetTimeCaption(const QString& caption) {
    lbTimeCaption->setText(caption);
}

void TFrOrderMenuHeader::SetDetail(const QString& caption, const QString& value) {
    lbDetailCaption->setText(caption);
    lbDetail->setText(value);
}

void TFrOrderMenuHeader::SetDetailVisible(bool visible) {
    lbDetailCaption->setVisible(visible);
    lbDetail->setVisible(visible);
    setFixedHeight(visible ? 345 : 320);
}

// ---- menu line

TFrOrderMenuItem::TFrOrderMenuItem(QWidget* parent, int indent, const QString& name, const QString& count,
                                   const QString& price)
    : QFrame(parent), FIndent(indent) {
    setFixedWidth(kDetailColumnWidth);
    // Each indent level shifts the name 14 px right and narrows it so it still ends at x 320.
    // Indent 2 gives left 48 and width 272.
    const int left = kMargin + indent * 14;
    lbName = new QLabel(name, this);
    lbName->setTextFormat(Qt::PlainText);
    lbName->setWordWrap(true);
    lbName->setStyleSheet(indent == 0 ? QStringLiteral("color:#333333;font-size:15px;")
                                      : QStringLiteral("color:#8A898F;font-size:14px;"));
    const int nameWidth = 300 - (left - kMargin);
    lbName->setFixedWidth(nameWidth);
    // Height follows the wrapped name, with at least one 25 px row; the frame adds 6 px above and
    // below. A 40 px two-line name gives a 52 px frame.
    const int nameHeight = std::max(kRowHeight, lbName->heightForWidth(nameWidth));
    lbName->setGeometry(left, 6, nameWidth, nameHeight);
    lbCount = MakeLabel(this, count, 330, 6, 60, kRowHeight);
    lbCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbPrice = MakeLabel(this, price, 400, 6, kDetailColumnWidth - 400 - kMargin, kRowHeight);
    lbPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Option lines (indent above 0) show only a grey, smaller name, with no count or price.
    lbCount->setVisible(indent == 0);
    lbPrice->setVisible(indent == 0);
    setFixedHeight(nameHeight + 12);
}

void TFrOrderMenuItem::SetSeparator(bool on) {
    FSeparator = on;
    // Repaints so the separator line appears or disappears at once.
    update();
}

void TFrOrderMenuItem::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!FSeparator)
        return;
    QPainter p(this);
    p.setPen(QColor(0xE5, 0xE5, 0xE5));
    // The line sits on the last pixel row, inset by the margin on both sides.
    p.drawLine(kMargin, height() - 1, width() - kMargin, height() - 1);
}

// ---- footer

TFrOrderMenuFooter::TFrOrderMenuFooter(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("OrderMenuFooter_0"));
    setFixedWidth(kDetailColumnWidth);
    lbPayKind = MakeLabel(this, QString(), kMargin, 14, 290, kRowHeight, true);
    lbQuantity = MakeLabel(this, QStringLiteral("수량"), 330, 14, 60, kRowHeight, true);
    lbQuantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbAmount = MakeLabel(this, QStringLiteral("금액"), 400, 14, kDetailColumnWidth - 400 - kMargin,
                         kRowHeight, true);
    lbAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MakeLabel(this, QStringLiteral("배달정보"), kMargin, 64, 200, 30, true)
        ->setStyleSheet(QStringLiteral("color:#333333;font-size:18px;font-weight:bold;"));
    const int valueLeft = kMargin + kCaptionWidth;
    const int valueWidth = kDetailColumnWidth - valueLeft - kMargin;
    lbPhoneCaption =
        MakeLabel(this, QStringLiteral("수령자"), kMargin, 104, kCaptionWidth, kRowHeight, false, "#8A898F");
    lbPhone = MakeCopyLabel(this, valueLeft, 104, valueWidth, kRowHeight);
    lbPhone->setObjectName(QStringLiteral("lbPhone"));
    lbAddressCaption =
        MakeLabel(this, QStringLiteral("배송지"), kMargin, 134, kCaptionWidth, kRowHeight, false, "#8A898F");
    lbAddress = MakeCopyLabel(this, valueLeft, 134, valueWidth, kRowHeight);
    lbAddress->setObjectName(QStringLiteral("lbAddress"));
    lbAddress->setWordWrap(true);
    lbSecureNote = MakeLabel(this, QStringLiteral("*안심번호는 주문접수 후 최대 3시간 동안 유효합니다."),
                             kMargin, 0, kDetailColumnWidth - 2 * kMargin, kRowHeight, false, "#E85555");
    btnCancel = new QPushButton(QStringLiteral("주문취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setStyleSheet(QStringLiteral(
        "QPushButton{background:white;color:#E85555;border:1px solid #E85555;font-size:14px;}"));
    btnCancel->setGeometry(kMargin, 0, 120, 36);
    // The frame relays the button's click through its own CancelClicked signal.
    connect(btnCancel, &QPushButton::clicked, this, &TFrOrderMenuFooter::CancelClicked);
}

void TFrOrderMenuFooter::Fill(const nlohmann::ordered_json& order, const QString& titleText, int status) {
    const nlohmann::ordered_json& pay = DocObject(order, "payInfo");
    // Without a payInfo object, the pay row shows the title text, and quantity and amount keep
    // whatever they showed before (at first their captions).
    if (order.contains("payInfo") && order["payInfo"].is_object()) {
        QString kind;
        // prepost "1" wins over method. Otherwise method "1" means cash, and anything else,
        // including a missing method, means card.
        if (DocText(pay, "prepost") == QLatin1String("1"))
            kind = QStringLiteral("바로결제(결제완료)");
        else if (DocText(pay, "method") == QLatin1String("1"))
            kind = QStringLiteral("만나서결제(현금)");
        else
            kind = QStringLiteral("만나서결제(카드)");
        qint64 quantity = 0;
        const auto items = order.find("ordInfo");
        if (items != order.end() && items->is_array())
            for (const auto& item : *items)
                quantity += DocNumber(item, "qnt");
        lbPayKind->setText(kind);
        lbQuantity->setText(GroupedNumber(quantity));
        lbAmount->setText(WonText(DocNumber(pay, "pay")));
    } else {
        lbPayKind->setText(titleText);
    }

    const nlohmann::ordered_json& dlv = DocObject(order, "dlvInfo");
    const bool secure = DocFlag(dlv, "isSecureNo");
    // The secure mark is prefixed to the shown number only; the copy text below drops it again.
    const QString phone = (secure ? kSecureMark : QString()) + FormatPhoneNumber(DocText(dlv, "phone"));
    lbPhone->setText(phone);
    lbPhone->SetCopyText(WithoutFirstSecureMark(phone));
    const QString address = DocText(dlv, "addr");
    lbAddress->setText(address);
    lbAddress->SetCopyText(WithoutFirstSecureMark(address));

    const QString domain = DocText(order, "domain");
    // For the platform-riders domain, the phone row is hidden and the address moves up into its
    // place at y 104.
    const bool eatout = domain == kDomainPlatformRiders;
    lbPhoneCaption->setVisible(!eatout);
    lbPhone->setVisible(!eatout);
    const int addressTop = eatout ? 104 : 134;
    lbAddressCaption->move(kMargin, addressTop);
    // The address wraps to as many rows as its text needs, with at least 25 px.
    const int addressHeight = std::max(kRowHeight, lbAddress->heightForWidth(lbAddress->width()));
    lbAddress->setGeometry(lbAddress->x(), addressTop, lbAddress->width(), addressHeight);
    const int addressBottom = addressTop + addressHeight;
    int bottom = addressBottom;
    lbSecureNote->setVisible(secure);
    if (secure) {
        lbSecureNote->move(kMargin, addressBottom + 6);
        // QRect::bottom is inclusive, so adding 1 gives the first free pixel row below the note.
        bottom = lbSecureNote->geometry().bottom() + 1;
    }
    // The cancel button appears only for an accepted own-delivery order, 30 px below the address
    // whether or not the note shows. An address at 134 ends at 159, the note's bottom is 190, and
    // the button's is 225, so the frame is 265.
    const bool cancellable = domain == kDomainOwnDelivery && status == osAccepted;
    btnCancel->setVisible(cancellable);
    if (cancellable) {
        btnCancel->move(kMargin, addressBottom + 30);
        bottom = std::max(bottom, btnCancel->geometry().bottom() + 1);
    }
    // Leaves 40 px of padding below the lowest shown element.
    setFixedHeight(bottom + 40);
}

// ---- memo

TFrOrderMenuMemo::TFrOrderMenuMemo(QWidget* parent, const QString& memo) : QFrame(parent) {
    setObjectName(QStringLiteral("OrderMenuMemo_0"));
    setFixedWidth(kDetailColumnWidth);
    MakeLabel(this, QStringLiteral("요청사항"), kMargin, 10, 200, 30, true)
        ->setStyleSheet(QStringLiteral("color:#333333;font-size:18px;font-weight:bold;"));
    lbMemo = MakeLabel(this, memo, kMargin, 48, kDetailColumnWidth - 2 * kMargin, kRowHeight);
    lbMemo->setWordWrap(true);
    // The frame is 48 px of title area, the wrapped memo (at least 25 px) and 20 px below it.
    const int memoHeight = std::max(kRowHeight, lbMemo->heightForWidth(lbMemo->width()));
    lbMemo->setFixedHeight(memoHeight);
    setFixedHeight(48 + memoHeight + 20);
}

// ---- rider

TFrRiderInfoHeader::TFrRiderInfoHeader(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("RiderInfoHeader_0"));
    // Unlike the other frames, this one keeps a fixed height no matter what Fill writes.
    setFixedSize(kDetailColumnWidth, kHeight);
    const int valueLeft = kMargin + kCaptionWidth;
    MakeLabel(this, QStringLiteral("배정정보"), kMargin, 20, kCaptionWidth, kRowHeight, false, "#8A898F");
    lbDeliveryId = MakeCopyLabel(this, valueLeft, 20, 200, kRowHeight);
    lbDeliveryId->setObjectName(QStringLiteral("lbDeliveryId"));
    MakeLabel(this, QStringLiteral("라이더"), kMargin, 52, kCaptionWidth, kRowHeight, false, "#8A898F");
    lbRider = MakeLabel(this, QString(), valueLeft, 52, 260, kRowHeight);
    MakeLabel(this, QStringLiteral("픽업시간"), kMargin, 84, kCaptionWidth, kRowHeight, false, "#8A898F");
    lbPickupTime = MakeLabel(this, QString(), valueLeft, 84, 60, kRowHeight);
    lbPickupState = MakeLabel(this, QString(), valueLeft + 64, 84, 60, kRowHeight, true, "#49BAB2");
    lbRedelivery = MakeLabel(this, QString(), kMargin, 116, 300, kRowHeight, true, "#E85555");
    lbRedelivery->hide();
    btnRiderMessage = new QPushButton(QStringLiteral("라이더 메시지"), this);
    btnRiderMessage->setObjectName(QStringLiteral("btnRiderMessage"));
    btnRiderMessage->setGeometry(kDetailColumnWidth - kMargin - 120, 20, 120, 36);
    connect(btnRiderMessage, &QPushButton::clicked, this,
            [this] { Q_EMIT RiderMessageClicked(FMessageUrl); });
}

// New, accepted and rider-assigned share one word; done, picked-up and delivered share another.
// Any other status leaves the word empty.
QString TFrRiderInfoHeader::PickupStateWord(int status) {
    switch (status) {
    case osNew:
    case osAccepted:
    case osRiderAssigned:
        return QStringLiteral("예정");
    case osDone:
    case osRiderPickedUp:
    case osRiderDelivered:
        return QStringLiteral("완료");
    default:
        return {};
    }
}

void TFrRiderInfoHeader::Fill(const nlohmann::ordered_json& riderDocument, int status, bool chatReachable) {
    // Without an `eatoutinfo` object the rows stay empty: there is no rider to show yet.
    const auto info = riderDocument.find("eatoutinfo");
    const bool hasInfo = info != riderDocument.end() && info->is_object();
    const TRiderInfo rider = hasInfo ? ReadRiderDocument(riderDocument) : TRiderInfo{};
    FMessageUrl = rider.MessageUrl;
    lbDeliveryId->setText(rider.DeliveryId);
    lbDeliveryId->SetCopyText(rider.DeliveryId);
    lbRider->setText(hasInfo ? rider.RiderName + QLatin1Char(' ') + FormatPhoneNumber(rider.RiderPhoneNo)
                             : QString());
    // An invalid pickup time leaves the time blank rather than showing an invalid-date text.
    const QDateTime pickup = OrderLocalTime(rider.PickupTime);
    lbPickupTime->setText(pickup.isValid() ? pickup.toString(QStringLiteral("HH:mm")) : QString());
    lbPickupState->setText(hasInfo ? PickupStateWord(status) : QString());
    // The redelivery text is rewritten only when flagged; otherwise the label is just hidden.
    lbRedelivery->setVisible(rider.Redelivery);
    if (rider.Redelivery)
        lbRedelivery->setText(QStringLiteral("↻ 재배달 ") + WonText(rider.RedeliveryFee));
    // The message button needs a reachable chat, rider info and a non-empty message URL.
    btnRiderMessage->setVisible(chatReachable && hasInfo && !FMessageUrl.isEmpty());
}

} // namespace tav::orders
