#pragma once

#include "delivery/DeliveryListModel.h"

#include <QFrame>

class QLabel;
class QTableView;

namespace tav::controls {
class TFrQvScrollBar;
}

namespace tav::delivery {

class TDeliveryCellDelegate;

// A page with one owner-drawn list, the desk's scroll bar at its right bound to it both ways, the
// "+" and "-" buttons, and optionally a filter bar above the list.
class TFrDeliveryListPage : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr int kHeaderHeight = 71;
    static constexpr int kScrollBarWidth = 40;
    static constexpr int kToolHeight = 40;

    QTableView* List() const { return FList; }
    TDeliveryListModel* Model() const { return FModel; }
    controls::TFrQvScrollBar* ScrollBar() const { return FBar; }
    QWidget* PlusButton() const { return FPlus; }
    QWidget* MinusButton() const { return FMinus; }
    QWidget* FilterBar() const { return FFilterBar; }
    int RowCount() const;
    // The filter bar's counts of rows and of their settled amounts ("주문건 2건 금액 20,500원").
    QString CountText() const;

    // "+": one more example row; "-": the last row goes, when there is one.
    void btnPlusClick();
    void btnMinusClick();
    // The bar's range follows the rows and the list's height.
    void UpdateScrollRange();

Q_SIGNALS:
    void RowCountChanged(int rows);

protected:
    TFrDeliveryListPage(TDeliveryListModel* model, const QString& name, QWidget* parent);
    // The filter bar, built by the pages that have one.
    void SetFilterBar(QWidget* bar);
    virtual void AddExampleRow(int number) = 0;
    // The filter bar's count of rows (captioned `countCaption`) and the sum of the rows' settled
    // amounts, side by side from `left`.
    void AddCounters(QWidget* bar, const QString& countCaption, int left);
    // The settled amount text of a row, summed by the counters.
    virtual QString SettleMoneyText(int row) const;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();
    void UpdateCounters();

    TDeliveryListModel* FModel;
    QTableView* FList = nullptr;
    TDeliveryCellDelegate* FDelegate = nullptr;
    controls::TFrQvScrollBar* FBar = nullptr;
    QWidget* FFilterBar = nullptr;
    QWidget* FTools = nullptr;
    QWidget* FPlus = nullptr;
    QWidget* FMinus = nullptr;
    QLabel* FCount = nullptr;
    QLabel* FAmount = nullptr;
    QString FCountCaption;
    int FExamples = 0;
};

// "배달중": deliveries under way.
class TFrDeliveringPage : public TFrDeliveryListPage {
    Q_OBJECT
public:
    explicit TFrDeliveringPage(QWidget* parent = nullptr);
    void AddData(const QString& sElapsedTime, const QString& sPickupTime, const QString& sRiderInfo,
                 const QString& sRequiredTime, const QString& sDeliverCost, const QString& sSettleMoney,
                 const QString& sDeliverAddr, TPaymentKind PaymentKind, TPaymentKind SettleKind,
                 TPaymentState PaymentState, TDeliverState DeliverState);
    const TDeliverEnt& Row(int row) const { return FRows->At(row); }

protected:
    void AddExampleRow(int number) override;

private:
    TDeliverListModel* FRows;
};

// "주문조회": the order look-up with its filter bar.
class TFrFindOrderPage : public TFrDeliveryListPage {
    Q_OBJECT
public:
    explicit TFrFindOrderPage(QWidget* parent = nullptr);
    void AddData(const QString& sOrderDT, const QString& sProcDT, const QString& sRiderInfo,
                 const QString& sDeliverCost, const QString& sSettleMoney, const QString& sOderNum,
                 const QString& sReDeliver, TPaymentKind PaymentKind, TPaymentKind SettleKind,
                 TPaymentState PaymentState, TDeliverState DeliverState);
    const TOrderEnt& Row(int row) const { return FRows->At(row); }

protected:
    void AddExampleRow(int number) override;
    QString SettleMoneyText(int row) const override { return Row(row).sSettleMoney; }

private:
    TOrderListModel* FRows;
};

// "카드내역": the card payment history with its filter bar.
class TFrHisCardPage : public TFrDeliveryListPage {
    Q_OBJECT
public:
    explicit TFrHisCardPage(QWidget* parent = nullptr);
    void AddData(const QString& sOrderDT, const QString& sProcDT, const QString& sRecepDesk,
                 const QString& sProcDesk, const QString& sRiderInfo, const QString& sSettleMoney,
                 const QString& sCardNum, const QString& sCardCompany, const QString& sOderNum);
    const TCardEnt& Row(int row) const { return FRows->At(row); }

protected:
    void AddExampleRow(int number) override;
    QString SettleMoneyText(int row) const override { return Row(row).sSettleMoney; }

private:
    TCardListModel* FRows;
};

} // namespace tav::delivery
