#pragma once

#include <QFrame>
#include <QHash>
#include <QList>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace tav::delivery {

// The text fields one key pad edits and where "확인" moves the focus from each of them.
class TKeyPadTarget {
public:
    void SetFields(QList<QLineEdit*> fields) { FFields = std::move(fields); }
    void SetNext(QLineEdit* from, QLineEdit* to) { FNext.insert(from, to); }
    // Of the fields, the one that has the focus in its window; nullptr when none has.
    QLineEdit* FocusedField() const;
    // The pad's editing rule, on whichever field has the focus (none: nothing happens):
    // "공백" inserts a space at the caret and puts the caret after it, "정정" deletes the character
    // before the caret and moves the caret back, "확인" moves the focus to the next field, any other
    // key inserts its caption at the caret and puts the caret after it.
    void PressKey(const QString& caption) const;

private:
    QList<QLineEdit*> FFields;
    QHash<QLineEdit*, QLineEdit*> FNext;
};

// A pad of flat keys in rows; the keys never take the focus, so the edited field keeps it.
class TFrKeyPad : public QFrame {
    Q_OBJECT
public:
    // `rows` lists each row's captions; a caption may span `wideKeys` columns.
    TFrKeyPad(const QList<QStringList>& rows, const QStringList& wideKeys, QWidget* parent = nullptr);

    QPushButton* Key(const QString& caption) const;
    int KeyCount() const { return int(FKeys.size()); }
    void PressKey(const QString& caption);

Q_SIGNALS:
    void KeyPressed(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TPlacedKey {
        QPushButton* Button;
        int Row, Column, Span;
    };
    QList<TPlacedKey> FKeys;
    int FRows = 0;
    int FColumns = 0;
};

// The 39-key address pad.
class TFrDistAddrInput : public TFrKeyPad {
    Q_OBJECT
public:
    explicit TFrDistAddrInput(QWidget* parent = nullptr);

Q_SIGNALS:
    // Raised with the caption of every key pressed.
    void AddrInputEvent(const QString& sInput);
};

// The 12-key pad of the order forms: digits, "정정" and "확인".
class TFrNumberPad : public TFrKeyPad {
    Q_OBJECT
public:
    explicit TFrNumberPad(QWidget* parent = nullptr);
};

} // namespace tav::delivery
