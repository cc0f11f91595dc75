/*
 * Builds the address widgets of the distance-fare flow: a list of found addresses that reports a
 * double-clicked entry, and an editor whose search, lot-number and detail fields are typed into
 * through an external key pad by way of a TKeyPadTarget. The pad, the list and the confirm form
 * are bound later through setters and held as QPointer, so each one may be unset or destroyed, and
 * every use checks for that. Searching filters a fixed example set into the list and shows the
 * list in place of the pad, choosing an entry fills the search field and swaps back, and "다음"
 * hands a composed address to the confirm form and then emits NextRequested.
 */
#include "delivery/DistAddr.h"

#include "controls/ControlResources.h"
#include "controls/EditHint.h"
#include "controls/PanelButton.h"
#include "controls/QvCombo.h"
#include "delivery/OrderForms.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace tav::delivery {

namespace {

const QColor kHint(0xAD, 0xAD, 0xAD);

// Creates a line edit with a 15-pixel font at a fixed geometry; an empty hint leaves the field
// with no hint text, colour or alignment.
QLineEdit* AddressField(QWidget* parent, const QString& name, const QString& hint, const QRect& at) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(at);
    QFont font = edit->font();
    font.setPixelSize(15);
    edit->setFont(font);
    if (!hint.isEmpty()) {
        controls::SetEditHintText(edit, hint);
        controls::SetEditHintColor(edit, kHint);
        controls::SetEditHintAlign(edit, controls::kHintLeft);
    }
    return edit;
}

} // namespace

TFrDistAddrList::TFrDistAddrList(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TFrDistAddrList"));
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbAddrList"));
    // With NoFocus, a click on the list does not take the window's focus away from the editor's
    // fields, and the key pad target looks that focus up.
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid #DDDDDD; font-size: 15px; }"
                                        "QListWidget::item { height: 44px; border-bottom: 1px solid #E4E4E4;"
                                        " padding-left: 8px; color: #333333; }"
                                        "QListWidget::item:selected { background: #E6F2FF; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FList);
    // Only a double click reports an address, and it reports the item's text; a single click only
    // selects the item.
    connect(FList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Q_EMIT SelectAddrEvent(item->text()); });
}

void TFrDistAddrList::ClearList() {
    FList->clear();
}

void TFrDistAddrList::AddAddress(const QString& sAddress) {
    FList->addItem(sAddress);
}

void TFrDistAddrList::AddAddressFromStrings(const QStringList& list) {
    for (const QString& address : list)
        AddAddress(address);
}

int TFrDistAddrList::Count() const {
    return FList->count();
}

// A row out of range gives an empty string instead of failing.
QString TFrDistAddrList::Address(int row) const {
    const QListWidgetItem* item = FList->item(row);
    return item ? item->text() : QString();
}

TFrDistAddrEdit::TFrDistAddrEdit(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TFrDistAddrEdit"));
    controls::SetBackgroundColor(this, Qt::white);
    // The editor's children are placed at absolute positions inside this 400 by 330 frame, so they
    // do not follow a resize.
    resize(400, 330);
    FSearch = AddressField(this, QStringLiteral("edSearch"), QString(), QRect(16, 16, 260, 42));
    QFrame* search =
        controls::MakePanelButton(this, QStringLiteral("btnAddrSearch"), QStringLiteral("주소검색"),
                                  QColor(0x77, 0x75, 0x7F), Qt::white, 14);
    search->setGeometry(284, 16, 100, 42);
    controls::PanelLabel(search)->setGeometry(search->rect());
    controls::OnClick(search, [this] { btnSearchClick(); });
    FSearchButton = search;

    FDong = new controls::TFrQvCombo(this);
    FDong->setObjectName(QStringLiteral("cbDong"));
    FDong->setGeometry(16, 70, 368, 42);
    FDong->SetArrowType(controls::TArrowType::atBlack);
    FDong->SetText(QStringLiteral("동명선택"));
    // Each neighbourhood's item value is the item count before it is added, which numbers them 0
    // to 3 in order.
    for (const char* dong : {"예시동", "견본동", "샘플동", "보기동"})
        FDong->AddItem(QString::fromUtf8(dong), FDong->ItemCount());

    FJibun = AddressField(this, QStringLiteral("edJibun"), QStringLiteral("지번주소, 도로명주소 입력"),
                          QRect(16, 124, 368, 42));
    FDetail = AddressField(this, QStringLiteral("edDetail"), QStringLiteral("상세주소 입력"),
                           QRect(16, 178, 368, 42));
    QFrame* next = controls::MakePanelButton(this, QStringLiteral("btnNext"), QStringLiteral("다음"),
                                             QColor(0x40, 0xC7, 0xC2), Qt::white, 17);
    next->setGeometry(16, 240, 368, 50);
    controls::PanelLabel(next)->setGeometry(next->rect());
    controls::OnClick(next, [this] { btnNextClick(); });
    FNextButton = next;

    // Only these three fields take pad input, and the neighbourhood chooser does not. "확인" moves
    // the focus from search to lot number to detail; detail has no next field, so "확인" there does
    // nothing.
    FTarget.SetFields({FSearch, FJibun, FDetail});
    FTarget.SetNext(FSearch, FJibun);
    FTarget.SetNext(FJibun, FDetail);
}

void TFrDistAddrEdit::SetFrDistAddrInput(TFrDistAddrInput* input) {
    // Dropping every connection from the old pad stops it from editing this form, and keeps a pad
    // that is set twice from being connected twice.
    if (FInput)
        disconnect(FInput, nullptr, this, nullptr);
    FInput = input;
    if (input)
        connect(input, &TFrDistAddrInput::AddrInputEvent, this,
                [this](const QString& caption) { FTarget.PressKey(caption); });
}

void TFrDistAddrEdit::SetFrDistAddrList(TFrDistAddrList* list) {
    if (FList)
        disconnect(FList, nullptr, this, nullptr);
    FList = list;
    if (list)
        connect(list, &TFrDistAddrList::SelectAddrEvent, this, &TFrDistAddrEdit::SelectAddress);
}

void TFrDistAddrEdit::SetFrDistAddrOrderResult(TFrDistAddrOrderResult* result) {
    if (FResult)
        disconnect(FResult, nullptr, this, nullptr);
    FResult = result;
    if (result)
        connect(result, &TFrDistAddrOrderResult::PrevButtonEvent, this, &TFrDistAddrEdit::PrevRequested);
}

QStringList TFrDistAddrEdit::ExamplePlaces() {
    // Example entries: this desk has no address search service.
    QStringList places;
    for (const char* place : {"예시구 예시동 101-1", "예시구 예시동 견본아파트 101동", "예시구 견본로 22",
                              "예시구 견본동 45-7", "예시구 샘플동 12-4", "예시구 샘플로 105 샘플빌라",
                              "예시구 보기로 8 보기상가", "예시구 보기동 31-2"})
        places.append(QString::fromUtf8(place));
    return places;
}

void TFrDistAddrEdit::btnSearchClick() {
    if (!FList)
        return;
    // An empty search matches every place. Matching is a case-sensitive substring test; for
    // example "견본" finds 3 of the 8 places.
    const QString wanted = FSearch->text().trimmed();
    QStringList found;
    for (const QString& place : ExamplePlaces())
        if (wanted.isEmpty() || place.contains(wanted))
            found.append(place);
    FList->ClearList();
    FList->AddAddressFromStrings(found);
    // When nothing matches, the list is left empty and the visibility of the list and the pad
    // stays as it was.
    if (FList->Count() > 0)
        ShowList(true);
}

// The chosen address replaces the search text, not the lot-number field.
void TFrDistAddrEdit::SelectAddress(const QString& address) {
    FSearch->setText(address);
    ShowList(false);
}

void TFrDistAddrEdit::ShowList(bool list) {
    // The list and the pad are toggled separately, so whichever one is bound is still switched
    // when the other is unset.
    if (TFrDistAddrList* shownList = FList.data())
        shownList->setVisible(list);
    if (TFrDistAddrInput* pad = FInput.data())
        pad->setVisible(!list);
}

void TFrDistAddrEdit::btnNextClick() {
    if (FResult) {
        QStringList parts;
        // The search and lot-number texts are trimmed, blanks are skipped and the rest are joined
        // by one space; "예시구 견본로 22" with an empty lot number stays as it is. The chosen
        // neighbourhood is not included.
        for (const QLineEdit* edit : {FSearch, FJibun})
            if (!edit->text().trimmed().isEmpty())
                parts.append(edit->text().trimmed());
        // Example distance and cost: this desk has no fare service.
        FResult->SetOrderInfo(parts.join(u' '), FDetail->text().trimmed(), QStringLiteral("3,500원"),
                              QStringLiteral("1.2km"));
    }
    // Emitted even when no confirm form is bound.
    Q_EMIT NextRequested();
}

} // namespace tav::delivery
