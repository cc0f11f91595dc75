#pragma once

#include <QColor>
#include <QString>

namespace tav::delivery {

enum TDeliverState { dsUnknown, dsWait, dsChoiceComp, dsPickupComp, dsDeliverComp, dsCancel };
enum TPaymentKind { pkUnknown, pkCash, pkCredit };
enum TPaymentState { psUnknown, psWait, psComplete };

// A delivery under way. Texts are display texts; a text with a line break shows as two lines.
struct TDeliverEnt {
    QString sElapsedTime, sPickupTime, sRiderInfo, sRequiredTime, sDeliverCost, sSettleMoney, sDeliverAddr;
    TPaymentKind PaymentKind = pkUnknown;
    TPaymentKind SettleKind = pkUnknown;
    TPaymentState PaymentState = psUnknown;
    TDeliverState DeliverState = dsUnknown;
};

// An order of the order look-up.
struct TOrderEnt {
    QString sOrderDT, sProcDT, sRiderInfo, sDeliverCost, sSettleMoney, sOderNum, sReDeliver;
    TPaymentKind PaymentKind = pkUnknown;
    TPaymentKind SettleKind = pkUnknown;
    TPaymentState PaymentState = psUnknown;
    TDeliverState DeliverState = dsUnknown;
};

// A card payment of the card history.
struct TCardEnt {
    QString sOrderDT, sProcDT, sRecepDesk, sProcDesk, sRiderInfo, sSettleMoney, sCardNum, sCardCompany,
        sOderNum;
};

struct TAddrRecd {
    QString sAddress;
};

// A fixed fare: its cost in won and what it covers.
struct TConstEnt {
    int nCost = 0;
    QString sDesc;
};

QString DeliverStateText(TDeliverState state);
QColor DeliverStateColor(TDeliverState state);
QString PaymentKindText(TPaymentKind kind);
QString PaymentStateText(TPaymentState state);

// The payment method cell: the kind, a line break, the state.
QString PaymentMethodText(TPaymentKind kind, TPaymentState state);
// The settled amount cell: the settle kind and a line break first when it differs from the payment kind.
QString SettledAmountText(TPaymentKind paymentKind, TPaymentKind settleKind, const QString& amount);

// Whole won as "#,##0원".
QString WonText(qint64 amount);

} // namespace tav::delivery
