/*
 * Maps the delivery-state, payment-kind and payment-state enums to the display texts and colours
 * that the list cells use, and builds the two-line payment-method and settled-amount cell texts
 * from those texts. Each switch ends its unknown case with a break, so that case, and any value no
 * case names, falls through to the shared "알수없음" text or to black.
 */
#include "delivery/DeliveryTypes.h"

#include "print/ReceiptFormat.h"

namespace tav::delivery {

QString DeliverStateText(TDeliverState state) {
    switch (state) {
    case dsWait:
        return QStringLiteral("배정대기");
    case dsChoiceComp:
        return QStringLiteral("배정완료");
    case dsPickupComp:
        return QStringLiteral("픽업완료");
    case dsDeliverComp:
        return QStringLiteral("전달완료");
    case dsCancel:
        return QStringLiteral("주문취소");
    case dsUnknown:
        break;
    }
    return QStringLiteral("알수없음");
}

// A cell colour for each known state; the unknown state gets plain black.
QColor DeliverStateColor(TDeliverState state) {
    switch (state) {
    case dsWait:
        return QColor(0x80, 0x80, 0x80);
    case dsChoiceComp:
        return QColor(0x34, 0xC5, 0xB3);
    case dsPickupComp:
        return QColor(0xF1, 0x99, 0x38);
    case dsDeliverComp:
        return QColor(0x31, 0x77, 0xF9);
    case dsCancel:
        return QColor(0xEF, 0x05, 0x40);
    case dsUnknown:
        break;
    }
    return QColor(Qt::black);
}

QString PaymentKindText(TPaymentKind kind) {
    switch (kind) {
    case pkCash:
        return QStringLiteral("현금결제");
    case pkCredit:
        return QStringLiteral("카드결제");
    case pkUnknown:
        break;
    }
    return QStringLiteral("알수없음");
}

QString PaymentStateText(TPaymentState state) {
    switch (state) {
    case psWait:
        return QStringLiteral("결제대기");
    case psComplete:
        return QStringLiteral("결제완료");
    case psUnknown:
        break;
    }
    return QStringLiteral("알수없음");
}

QString PaymentMethodText(TPaymentKind kind, TPaymentState state) {
    return PaymentKindText(kind) + u'\n' + PaymentStateText(state);
}

// Cash paid but settled by card gives "카드결제\n20,500원" for amount "20,500원"; when both kinds match,
// only the amount is returned, on one line.
QString SettledAmountText(TPaymentKind paymentKind, TPaymentKind settleKind, const QString& amount) {
    if (settleKind != paymentKind)
        return PaymentKindText(settleKind) + u'\n' + amount;
    return amount;
}

// For 20500 this gives "20,500원", provided FormatNumber groups thousands as the declared "#,##0원"
// format needs.
QString WonText(qint64 amount) {
    return FormatNumber(amount) + QStringLiteral("원");
}

} // namespace tav::delivery
