#pragma once

// Steps through the order list and the order window of a desk under test.

#include "desk/MainWindow.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tav::test {

inline orders::TFrOrderItem* CardFor(desk::TFrmTavdeskMain& main, const QString& tranId) {
    for (orders::TFrOrderItem* card : main.OrdersFrame()->Cards())
        if (card->TranId() == tranId)
            return card;
    return nullptr;
}

// Opens the waiting order from its card and accepts it with 30 minutes typed in; the store then
// holds it as accepted.
inline void AcceptWithThirtyMinutes(desk::TFrmTavdeskMain& main, const QString& tranId) {
    main.SelectTab(desk::TFrmTavdeskMain::OrdersTab);
    main.SelectList(desk::TFrmTavdeskMain::ListWaiting);
    orders::TFrOrderItem* waiting = CardFor(main, tranId);
    QVERIFY(waiting);
    QTest::mouseClick(waiting, Qt::LeftButton, {}, QPoint(300, 60));
    orders::TFrmOrderDetail& window = *main.OrderWindow();
    QTRY_VERIFY(window.isVisible());
    window.btnAcceptClick();
    QTest::keyClicks(window.TypedTime(), QStringLiteral("30"));
    QTest::mouseClick(window.TypedTimeConfirm(), Qt::LeftButton);
    QTRY_VERIFY(window.isHidden());
    QTRY_COMPARE(DBHandler->GetItem(tranId)->OrderStatus, int(osAccepted));
}

} // namespace tav::test
