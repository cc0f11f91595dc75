#pragma once

#include <QFrame>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;

namespace tav::controls {

class TQvShape;

enum class TArrowType { atWhite, atBlack };

// A flat drop-down list whose items carry an integer tag. The selection is whatever item carries the
// shown caption.
class TFrQvCombo : public QFrame {
    Q_OBJECT
public:
    explicit TFrQvCombo(QWidget* parent = nullptr);

    int AddItem(const QString& ACaption, qintptr ATag);
    // Frees every item; the shown text stays.
    void ClearItem();
    int IndexOf(const QString& ACaption) const;
    int ItemCount() const;
    QString ItemCaption(int index) const;

    int ItemIndex() const { return IndexOf(Text()); }
    // An index at or past ItemCount is ignored; a negative one throws std::out_of_range.
    void SetItemIndex(int index);
    QString Text() const;
    void SetText(const QString& text);
    // Tag of the selected item; -1 when nothing is selected.
    qintptr CurrentTag() const;

    QColor BorderColor() const;
    void SetBorderColor(const QColor& color);
    TArrowType ArrowType() const { return FArrowType; }
    void SetArrowType(TArrowType type);

    // Opens the item menu directly below the frame, left-aligned with it.
    void DropDown();
    // Where DropDown opens the menu, in screen coordinates.
    QPoint MenuPosition() const;
    QMenu* Menu() const { return FMenu; }

Q_SIGNALS:
    // Raised with the text field as sender whenever the shown text changes.
    void Changed(QObject* sender);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString ArrowFile(bool pressed) const;
    void ShowArrow(bool pressed);
    void ApplyMenuLook();
    void PlaceChildren();

    TQvShape* FBorder = nullptr;
    QLabel* FArrow = nullptr;
    QLineEdit* FText = nullptr;
    QMenu* FMenu = nullptr;
    QList<QAction*> FItems;
    TArrowType FArrowType = TArrowType::atWhite;
};

} // namespace tav::controls
