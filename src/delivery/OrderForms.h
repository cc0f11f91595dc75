#pragma once

#include "delivery/KeyPads.h"

#include <QFrame>
#include <QList>
#include <memory>

class QLabel;
class QLineEdit;

namespace tav::controls {
class TVirtualButtonGroup;
}

namespace tav::delivery {

// An order form of the registration page: the payment kind buttons "카드결제", "현금결제", "선불결제"
// (tags 0 to 2; the chosen one's caption also shows in its own box), a read-only cost field, the
// form's text fields edited by its 12-key pad, and "주문등록", which has no action in this desk.
class TFrOrderForm : public QFrame {
    Q_OBJECT
public:
    ~TFrOrderForm() override;

    int PaymentKind() const { return FPaymentKind; }
    QString PaymentText() const;
    void SetPaymentKind(int tag);
    QString Cost() const;
    QLineEdit* CostField() const { return FCost; }
    QLineEdit* ContactField() const { return FContact; }
    QLineEdit* RequestField() const { return FRequest; }
    TFrNumberPad* KeyPad() const { return FPad; }
    const TKeyPadTarget& PadTarget() const { return FTarget; }
    QWidget* RegisterButton() const { return FRegister; }

protected:
    // `top`: where the form's rows begin (the distance form shows its address above them);
    // `detailField`: the fixed-fare form's detail address between contact and request.
    TFrOrderForm(const QString& name, int top, bool detailField, QWidget* parent);
    void SetCostText(const QString& text);
    QLineEdit* DetailField() const { return FDetail; }

private:
    QLineEdit* AddField(const QString& name, const QString& title, int top);

    std::unique_ptr<controls::TVirtualButtonGroup> FPayGroup;
    QLabel* FPayShown = nullptr;
    int FPaymentKind = 0;
    QLineEdit* FCost = nullptr;
    QLineEdit* FContact = nullptr;
    QLineEdit* FDetail = nullptr;
    QLineEdit* FRequest = nullptr;
    TFrNumberPad* FPad = nullptr;
    QWidget* FRegister = nullptr;
    TKeyPadTarget FTarget;
};

// The distance fare's order form on the confirm page.
class TFrDistAddrOrderResult : public TFrOrderForm {
    Q_OBJECT
public:
    explicit TFrDistAddrOrderResult(QWidget* parent = nullptr);
    void SetOrderInfo(const QString& sAddr1, const QString& sAddr2, const QString& sCost, const QString& sKm);
    QString Address1() const;
    QString Address2() const;
    QString Distance() const;
    QWidget* PrevButton() const { return FPrev; }

Q_SIGNALS:
    // "이전".
    void PrevButtonEvent();

private:
    QLabel* FAddr1 = nullptr;
    QLabel* FAddr2 = nullptr;
    QLabel* FKm = nullptr;
    QWidget* FPrev = nullptr;
};

// The fixed fare's order form.
class TFrAppointFareOrderResult : public TFrOrderForm {
    Q_OBJECT
public:
    explicit TFrAppointFareOrderResult(QWidget* parent = nullptr);
    void SetCost(int nCost);
    QLineEdit* DetailAddressField() const { return DetailField(); }
};

} // namespace tav::delivery
