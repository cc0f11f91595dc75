#pragma once

#include "delivery/KeyPads.h"
#include "delivery/OrderForms.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace tav::controls {
class TFrQvCombo;
}

namespace tav::delivery {

// The list of found addresses; a double click chooses one.
class TFrDistAddrList : public QFrame {
    Q_OBJECT
public:
    explicit TFrDistAddrList(QWidget* parent = nullptr);

    void ClearList();
    void AddAddress(const QString& sAddress);
    void AddAddressFromStrings(const QStringList& list);
    int Count() const;
    QString Address(int row) const;
    QListWidget* List() const { return FList; }

Q_SIGNALS:
    void SelectAddrEvent(const QString& sSelAddress);

private:
    QListWidget* FList = nullptr;
};

// The address editor of the distance fare: search field with "주소검색", neighbourhood chooser,
// lot-number and detail fields and "다음". Its key pad, its address list and the confirm page's form
// are bound by setting them.
class TFrDistAddrEdit : public QFrame {
    Q_OBJECT
public:
    explicit TFrDistAddrEdit(QWidget* parent = nullptr);

    TFrDistAddrInput* FrDistAddrInput() const { return FInput; }
    void SetFrDistAddrInput(TFrDistAddrInput* input);
    TFrDistAddrList* FrDistAddrList() const { return FList; }
    void SetFrDistAddrList(TFrDistAddrList* list);
    TFrDistAddrOrderResult* FrDistAddrOrderResult() const { return FResult; }
    void SetFrDistAddrOrderResult(TFrDistAddrOrderResult* result);

    QLineEdit* SearchField() const { return FSearch; }
    controls::TFrQvCombo* DongChooser() const { return FDong; }
    QLineEdit* JibunField() const { return FJibun; }
    QLineEdit* DetailField() const { return FDetail; }
    QWidget* SearchButton() const { return FSearchButton; }
    QWidget* NextButton() const { return FNextButton; }
    const TKeyPadTarget& PadTarget() const { return FTarget; }

    // "주소검색": fills the list with the example places that hold the search text and, when any did,
    // shows the list in place of the key pad.
    void btnSearchClick();
    // "다음": the confirm page's form gets the joined address, the detail, a distance and a cost.
    void btnNextClick();
    // The example places "주소검색" offers.
    static QStringList ExamplePlaces();

Q_SIGNALS:
    // The registration page switches to its confirm page, or back.
    void NextRequested();
    void PrevRequested();

private:
    void ShowList(bool list);
    void SelectAddress(const QString& address);

    QPointer<TFrDistAddrInput> FInput;
    QPointer<TFrDistAddrList> FList;
    QPointer<TFrDistAddrOrderResult> FResult;
    QLineEdit* FSearch = nullptr;
    controls::TFrQvCombo* FDong = nullptr;
    QLineEdit* FJibun = nullptr;
    QLineEdit* FDetail = nullptr;
    QWidget* FSearchButton = nullptr;
    QWidget* FNextButton = nullptr;
    TKeyPadTarget FTarget;
};

} // namespace tav::delivery
