#pragma once

#include "delivery/DeliveryTypes.h"

#include <QFrame>
#include <QList>
#include <memory>

class QLabel;
class QTableWidget;

namespace tav::controls {
class TQvPageControl;
class TVirtualButtonGroup;
} // namespace tav::controls

namespace tav::delivery {

class TFrAppointFareOrderResult;
class TFrDistAddrEdit;
class TFrDistAddrInput;
class TFrDistAddrList;
class TFrDistAddrOrderResult;

// A row of caption labels carrying tags, of which the chosen one is drawn white on #77757F; with a
// rounded back, that back moves behind the chosen label.
class TChoiceLabels : public QObject {
    Q_OBJECT
public:
    TChoiceLabels(QWidget* parent, const QString& name, bool roundedBack);
    QLabel* Add(const QString& caption, int tag, const QRect& at);
    void Choose(int tag);
    int Chosen() const { return FChosen; }
    QLabel* Label(int tag) const;
    QLabel* Back() const { return FBack; }

Q_SIGNALS:
    void ChoiceMade(int tag);

private:
    QWidget* FParent;
    QString FName;
    QLabel* FBack = nullptr;
    QList<QLabel*> FLabels;
    int FChosen = -1;
};

// The order registration page: the fare plans, the delivery time, the distance plan's address
// editor with its key pad and address list, the fixed plan's fare index and list, and the two order
// forms. Its confirm page holds the distance order form.
class TFrRegOrderPage : public QFrame {
    Q_OBJECT
public:
    enum TFarePlan { fpDistance = 0, fpAppoint = 1 };
    enum TRegPage { rpBasic = 0, rpConfirm = 1 };

    explicit TFrRegOrderPage(QWidget* parent = nullptr);
    ~TFrRegOrderPage() override;

    void SetFarePlan(int tag);
    int FarePlan() const { return FFarePlan; }
    int ActivePage() const;
    void SetActivePage(int page);
    // The delivery time's tag: 0 for "즉시", otherwise the minutes.
    int DeliveryTime() const;
    void SetDeliveryTime(int tag);
    // The fare index: tags 0 ("전체") to 15 ("기타").
    int FareIndex() const;
    void SetFareIndex(int tag);
    // The fares the list shows, in order.
    const QList<TConstEnt>& ShownFares() const { return FShownFares; }
    void SelectFare(int row);
    // Which index a fare belongs to (1 to 14 by the first letter's consonant, 15 for any other).
    static int FareIndexOf(const QString& desc);

    TFrDistAddrEdit* AddressEditor() const { return FEditor; }
    TFrDistAddrInput* AddressPad() const { return FPad; }
    TFrDistAddrList* AddressList() const { return FList; }
    TFrDistAddrOrderResult* DistanceForm() const { return FDistanceForm; }
    TFrAppointFareOrderResult* AppointForm() const { return FAppointForm; }
    QTableWidget* FareList() const { return FFares; }
    QWidget* PlanButton(int tag) const;
    TChoiceLabels* TimeLabels() const { return FTimes; }
    TChoiceLabels* IndexLabels() const { return FIndex; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildBasicPage(QWidget* page);
    void BuildDistancePlan(QWidget* page);
    void BuildAppointPlan(QWidget* page);
    void RefillFares();
    void Arrange();

    controls::TQvPageControl* FPages = nullptr;
    controls::TQvPageControl* FPlans = nullptr;
    std::unique_ptr<controls::TVirtualButtonGroup> FPlanGroup;
    QList<QWidget*> FPlanButtons;
    int FFarePlan = fpDistance;
    TChoiceLabels* FTimes = nullptr;
    TChoiceLabels* FIndex = nullptr;
    TFrDistAddrEdit* FEditor = nullptr;
    TFrDistAddrInput* FPad = nullptr;
    TFrDistAddrList* FList = nullptr;
    TFrDistAddrOrderResult* FDistanceForm = nullptr;
    TFrAppointFareOrderResult* FAppointForm = nullptr;
    QTableWidget* FFares = nullptr;
    QList<TConstEnt> FShownFares;
};

} // namespace tav::delivery
