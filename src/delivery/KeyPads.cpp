/*
 * Implements a grid key pad that only emits the captions of its keys, the address and number pads
 * built on it, and TKeyPadTarget, which applies a caption to whichever of its registered fields
 * holds its window's focus. Keys never take the focus, so a press leaves the caret in the edited
 * field; an owner connects the pad's signal to the target's PressKey, as the address editor does
 * with AddrInputEvent.
 */
#include "delivery/KeyPads.h"

#include <QLineEdit>
#include <QPushButton>

namespace tav::delivery {

using namespace Qt::StringLiterals;

QLineEdit* TKeyPadTarget::FocusedField() const {
    if (FFields.isEmpty())
        return nullptr;
    // The focus is looked up in the first field's window only, so a field in another window is
    // never found.
    QWidget* focus = FFields.first()->window()->focusWidget();
    for (QLineEdit* field : FFields)
        if (field == focus)
            return field;
    return nullptr;
}

void TKeyPadTarget::PressKey(const QString& caption) const {
    QLineEdit* field = FocusedField();
    if (!field)
        return;
    QString text = field->text();
    const int caret = field->cursorPosition();
    // "확인" only moves the focus; a field with no next field keeps the focus and its text.
    if (caption == QStringLiteral("확인")) {
        if (QLineEdit* next = FNext.value(field))
            next->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (caption == QStringLiteral("정정")) {
        // At caret 0 nothing is deleted. "101동" with the caret at 4 becomes "101" with the caret
        // at 3.
        if (caret <= 0)
            return;
        text.remove(caret - 1, 1);
        field->setText(text);
        field->setCursorPosition(caret - 1);
        return;
    }
    // Any other caption is inserted whole: "번지" pressed at caret 2 in "12" gives "12번지" with the
    // caret at 4.
    const QString insert = caption == QStringLiteral("공백") ? QStringLiteral(" ") : caption;
    text.insert(caret, insert);
    field->setText(text);
    field->setCursorPosition(caret + int(insert.size()));
}

TFrKeyPad::TFrKeyPad(const QList<QStringList>& rows, const QStringList& wideKeys, QWidget* parent)
    : QFrame(parent) {
    setStyleSheet(QStringLiteral("QPushButton { background: white; color: #333333; border: 1px solid #DDDDDD;"
                                 " font-size: 16px; font-weight: bold; }"
                                 "QPushButton:pressed { background: #77757F; color: white; }"));
    FRows = int(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        int column = 0;
        for (const QString& caption : rows.at(row)) {
            auto* key = new QPushButton(caption, this);
            key->setObjectName(QStringLiteral("key_") + caption);
            key->setFocusPolicy(Qt::NoFocus);
            // A wide key takes two columns, and the next key starts after both of them.
            const int span = wideKeys.contains(caption) ? 2 : 1;
            FKeys.append({key, row, column, span});
            column += span;
            connect(key, &QPushButton::clicked, this, [this, caption] { PressKey(caption); });
        }
        // The column count is that of the widest row in column units. In the address pad, the last
        // row's 7 keys, with "공백" spanning two columns, also fill 8 columns.
        FColumns = qMax(FColumns, column);
    }
}

QPushButton* TFrKeyPad::Key(const QString& caption) const {
    for (const TPlacedKey& key : FKeys)
        if (key.Button->text() == caption)
            return key.Button;
    return nullptr;
}

void TFrKeyPad::PressKey(const QString& caption) {
    Q_EMIT KeyPressed(caption);
}

void TFrKeyPad::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (FRows == 0 || FColumns == 0)
        return;
    constexpr int gap = 4;
    // Integer division leaves the spare pixels at the right and the bottom. At width 400 with 8
    // columns, each key is (400-28)/8 = 46 wide, the last one ends at 396, and a two-column key is
    // 96 wide.
    const int keyWidth = (width() - gap * (FColumns - 1)) / FColumns;
    const int keyHeight = (height() - gap * (FRows - 1)) / FRows;
    for (const TPlacedKey& key : FKeys)
        key.Button->setGeometry(key.Column * (keyWidth + gap), key.Row * (keyHeight + gap),
                                key.Span * keyWidth + (key.Span - 1) * gap, keyHeight);
}

TFrDistAddrInput::TFrDistAddrInput(QWidget* parent)
    : TFrKeyPad(
          {{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s},
           {u"9"_s, u"0"_s, u"-"_s, u"·"_s, u"번지"_s, u"동"_s, u"호"_s, u"층"_s},
           {u"지하"_s, u"반지하"_s, u"옥탑방"_s, u"안쪽"_s, u"바깥쪽"_s, u"뒤"_s, u"왼쪽"_s, u"오른쪽"_s},
           {u"가"_s, u"나"_s, u"다"_s, u"라"_s, u"마"_s, u"바"_s, u"A"_s, u"B"_s},
           {u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"공백"_s, u"정정"_s, u"확인"_s}},
          {QStringLiteral("공백")}, parent) {
    setObjectName(QStringLiteral("TFrDistAddrInput"));
    // Every pressed key is passed on, signal to signal, as AddrInputEvent.
    connect(this, &TFrKeyPad::KeyPressed, this, &TFrDistAddrInput::AddrInputEvent);
}

TFrNumberPad::TFrNumberPad(QWidget* parent)
    : TFrKeyPad({{u"1"_s, u"2"_s, u"3"_s},
                 {u"4"_s, u"5"_s, u"6"_s},
                 {u"7"_s, u"8"_s, u"9"_s},
                 {u"정정"_s, u"0"_s, u"확인"_s}},
                {}, parent) {
    // No keys are wide, so the pad is a plain 3 by 4 grid.
    setObjectName(QStringLiteral("TFrNumberPad"));
}

} // namespace tav::delivery
