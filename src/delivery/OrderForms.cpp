/*
 * Builds the order forms of the registration page. A shared base frame lays out three payment kind
 * buttons, a box that repeats the chosen kind's caption, and the cost, contact, optional detail
 * address and request fields. It also adds a register button and a number pad. The constructor's
 * `top` sets where the rows begin, so the distance form can place its address labels and back
 * button above them, while the fixed-fare form starts at 0 and adds the detail row. Subclasses
 * write the cost only through SetCostText.
 */
#include "delivery/OrderForms.h"

#include "controls/ControlResources.h"
#include "controls/PanelButton.h"
#include "controls/VirtualButtonGroup.h"
#include "delivery/DeliveryTypes.h"

#include <QLabel>
#include <QLineEdit>

namespace tav::delivery {

namespace {

// Shared grid: titles fill 16 to kFieldLeft, fields run from kFieldLeft to 336 (86 + 250), and
// each row advances by kRowHeight.
constexpr int kFieldLeft = 86;
constexpr int kFieldWidth = 250;
constexpr int kRowHeight = 46;
const QColor kText(0x33, 0x33, 0x33);
const QColor kChosen(0x77, 0x75, 0x7F);

} // namespace

TFrOrderForm::TFrOrderForm(const QString& name, int top, bool detailField, QWidget* parent) : QFrame(parent) {
    setObjectName(name);
    controls::SetBackgroundColor(this, Qt::white);
    resize(580, 420);

    FPayGroup = std::make_unique<controls::TVirtualButtonGroup>(Qt::white, kChosen, kText, Qt::white,
                                                                QColor(0xDD, 0xDD, 0xDD), kChosen);
    const QString captions[3] = {QStringLiteral("카드결제"), QStringLiteral("현금결제"),
                                 QStringLiteral("선불결제")};
    // The tag is both the stored payment kind and the index passed to FPayGroup, and buttons are
    // added in tag order 0 to 2.
    for (int tag = 0; tag < 3; ++tag) {
        QFrame* button = controls::MakePanelButton(this, QStringLiteral("btnPay%1").arg(tag), captions[tag],
                                                   Qt::white, kText, 14);
        button->setFrameShape(QFrame::Box);
        button->setProperty("tag", tag);
        button->setGeometry(16 + tag * 80, top, 76, 38);
        controls::PanelLabel(button)->setGeometry(button->rect().adjusted(1, 1, -1, -1));
        FPayGroup->AddButton(button);
        controls::OnClick(button, [this, tag] { SetPaymentKind(tag); });
    }
    FPayShown = controls::MakeLabel(this, QStringLiteral("lbPayShown"), QString(), 14, true, kChosen);
    // The box starts 8 px after the third button, at x 264, and is 86 + 250 - 264 = 72 wide, so
    // its right edge lines up with the fields at 336.
    FPayShown->setGeometry(16 + 3 * 80 + 8, top, kFieldLeft + kFieldWidth - 264, 38);
    FPayShown->setAlignment(Qt::AlignCenter);
    FPayShown->setFrameShape(QFrame::Box);
    top += 54;
    // Remembered so the pad lines up with the first field rather than with the payment row.
    const int fieldsTop = top;

    FCost = AddField(QStringLiteral("edCost"), QStringLiteral("배달요금"), top);
    FCost->setReadOnly(true);
    // The cost field is display only and takes no focus; it is also left out of the pad's target
    // below.
    FCost->setFocusPolicy(Qt::NoFocus);
    top += kRowHeight;
    FContact = AddField(QStringLiteral("edContact"), QStringLiteral("연락처"), top);
    top += kRowHeight;
    // Worked layout: the fixed-fare form (top 0) puts cost at 54, contact at 100, detail at 146,
    // request at 192 and register at 246. The distance form (top 120, no detail) puts cost at 174,
    // request at 266 and register at 320.
    if (detailField) {
        FDetail = AddField(QStringLiteral("edDetailAddr"), QStringLiteral("상세주소"), top);
        top += kRowHeight;
    }
    FRequest = AddField(QStringLiteral("edRequest"), QStringLiteral("요청사항"), top);
    top += kRowHeight;

    QFrame* reg = controls::MakePanelButton(this, QStringLiteral("btnRegOrder"), QStringLiteral("주문등록"),
                                            QColor(0x40, 0xC7, 0xC2), Qt::white, 16);
    reg->setGeometry(16, top + 8, kFieldLeft + kFieldWidth - 16, 48);
    controls::PanelLabel(reg)->setGeometry(reg->rect());
    FRegister = reg; // no action in this desk

    FPad = new TFrNumberPad(this);
    FPad->setGeometry(kFieldLeft + kFieldWidth + 24, fieldsTop, 220, 4 * 50);

    // Only the editable fields are given to FTarget, and SetNext links each one to the field below
    // it on screen.
    if (FDetail) {
        FTarget.SetFields({FContact, FDetail, FRequest});
        FTarget.SetNext(FContact, FDetail);
        FTarget.SetNext(FDetail, FRequest);
    } else {
        FTarget.SetFields({FContact, FRequest});
        FTarget.SetNext(FContact, FRequest);
    }
    connect(FPad, &TFrKeyPad::KeyPressed, this,
            [this](const QString& caption) { FTarget.PressKey(caption); });
    // Runs last, once FPayGroup and FPayShown exist, so the form opens with kind 0 highlighted and
    // its caption repeated in the box.
    SetPaymentKind(0);
}

TFrOrderForm::~TFrOrderForm() = default;

QLineEdit* TFrOrderForm::AddField(const QString& name, const QString& title, int top) {
    QLabel* label = controls::MakeLabel(this, name + QStringLiteral("Title"), title, 14, true, kText);
    label->setGeometry(16, top, kFieldLeft - 16, 38);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(kFieldLeft, top, kFieldWidth, 38);
    QFont font = edit->font();
    font.setPixelSize(15);
    edit->setFont(font);
    return edit;
}

// Keeps the stored kind, the group highlight and the repeated caption in step; the caption is read
// from the button's own label. Callers in this file pass 0 to 2.
void TFrOrderForm::SetPaymentKind(int tag) {
    FPaymentKind = tag;
    FPayGroup->SetActiveIndex(tag);
    FPayShown->setText(controls::PanelLabel(static_cast<QFrame*>(FPayGroup->Button(tag)))->text());
}

QString TFrOrderForm::PaymentText() const {
    return FPayShown->text();
}

QString TFrOrderForm::Cost() const {
    return FCost->text();
}

void TFrOrderForm::SetCostText(const QString& text) {
    FCost->setText(text);
}

// width() is already 580 from the base resize, so the address labels are 460 wide and the back
// button sits at x 490, above the rows that start at 120.
TFrDistAddrOrderResult::TFrDistAddrOrderResult(QWidget* parent)
    : TFrOrderForm(QStringLiteral("TFrDistAddrOrderResult"), 120, false, parent) {
    FAddr1 = controls::MakeLabel(this, QStringLiteral("lbAddr1"), QString(), 17, true, kText);
    FAddr1->setGeometry(16, 12, width() - 120, 28);
    FAddr2 =
        controls::MakeLabel(this, QStringLiteral("lbAddr2"), QString(), 15, false, QColor(0x66, 0x66, 0x66));
    FAddr2->setGeometry(16, 44, width() - 120, 24);
    FKm = controls::MakeLabel(this, QStringLiteral("lbKm"), QString(), 15, true, QColor(0x34, 0xC5, 0xB3));
    FKm->setGeometry(16, 74, 300, 28);
    QFrame* prev = controls::MakePanelButton(this, QStringLiteral("btnPrev"), QStringLiteral("이전"),
                                             QColor(0x8A, 0x89, 0x8F), Qt::white, 15);
    prev->setGeometry(width() - 90, 12, 90, 40);
    controls::PanelLabel(prev)->setGeometry(prev->rect());
    controls::OnClick(prev, [this] { Q_EMIT PrevButtonEvent(); });
    FPrev = prev;
}

void TFrDistAddrOrderResult::SetOrderInfo(const QString& sAddr1, const QString& sAddr2, const QString& sCost,
                                          const QString& sKm) {
    FAddr1->setText(sAddr1);
    FAddr2->setText(sAddr2);
    FKm->setText(sKm);
    // The strings are shown as given; only the cost goes through the protected setter.
    SetCostText(sCost);
}

QString TFrDistAddrOrderResult::Address1() const {
    return FAddr1->text();
}

QString TFrDistAddrOrderResult::Address2() const {
    return FAddr2->text();
}

QString TFrDistAddrOrderResult::Distance() const {
    return FKm->text();
}

TFrAppointFareOrderResult::TFrAppointFareOrderResult(QWidget* parent)
    : TFrOrderForm(QStringLiteral("TFrAppointFareOrderResult"), 0, true, parent) {}

void TFrAppointFareOrderResult::SetCost(int nCost) {
    SetCostText(WonText(nCost));
}

} // namespace tav::delivery
