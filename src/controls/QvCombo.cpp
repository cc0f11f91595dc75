/*
 * A combo-box look-alike: a frame holding a border shape, a read-only edit that shows the chosen
 * text, an arrow picture and a QMenu of items. Pressing the arrow shows its active picture;
 * releasing the left button inside it sizes and styles the menu and pops it up just below the
 * frame. Choosing a menu action puts its caption into the edit through SetText, which emits
 * Changed only when the text differs. Items are kept in order in FItems, named by position and
 * carrying an integer tag.
 */
#include "controls/QvCombo.h"

#include "controls/ControlResources.h"
#include "controls/QvShape.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <stdexcept>

namespace tav::controls {

TFrQvCombo::TFrQvCombo(QWidget* parent) : QFrame(parent) {
    resize(321, 38);
    SetBackgroundColor(this, Qt::white);
    FBorder = new TQvShape(this);
    FBorder->setObjectName(QStringLiteral("shpBorder"));
    FBorder->SetPenColor(QColor(0xCC, 0xCC, 0xCC));
    // The border and the text ignore the mouse, so clicks go to the frame and the arrow beneath
    // them.
    FBorder->setAttribute(Qt::WA_TransparentForMouseEvents);
    FText = new QLineEdit(this);
    FText->setObjectName(QStringLiteral("edText"));
    FText->setReadOnly(true);
    FText->setFocusPolicy(Qt::NoFocus);
    FText->setFrame(false);
    FText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPixelSize(14);
    font.setBold(true);
    FText->setFont(font);
    SetTextColor(FText, QColor(0x33, 0x33, 0x33));
    FArrow = new QLabel(this);
    FArrow->setObjectName(QStringLiteral("imgDropDown"));
    FArrow->resize(36, 36);
    FArrow->installEventFilter(this);
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("pmCombo"));
    SetArrowType(TArrowType::atWhite);
    PlaceChildren(); // a hidden frame gets its resize event only when shown
}

QString TFrQvCombo::ArrowFile(bool pressed) const {
    const bool white = FArrowType == TArrowType::atWhite;
    if (pressed)
        return white ? QStringLiteral("dropdown_w_active.png") : QStringLiteral("dropdown_b_active.png");
    return white ? QStringLiteral("dropdown_w_inactive.png") : QStringLiteral("dropdown_b_inactive.png");
}

void TFrQvCombo::ShowArrow(bool pressed) {
    LoadResourcePicture(FArrow, ArrowFile(pressed));
}

void TFrQvCombo::SetArrowType(TArrowType type) {
    FArrowType = type;
    ShowArrow(false);
}

int TFrQvCombo::AddItem(const QString& ACaption, qintptr ATag) {
    auto* item = FMenu->addAction(ACaption);
    // Items are numbered from 1 in the order they are added (the third is "MenuItem3"); CurrentTag
    // finds an item by this name, and after ClearItem the numbering starts again at 1.
    item->setObjectName(QStringLiteral("MenuItem%1").arg(FItems.size() + 1));
    item->setData(QVariant::fromValue<qlonglong>(ATag));
    // The caption, trimmed of surrounding spaces, becomes the shown text.
    connect(item, &QAction::triggered, this, [this, item] { SetText(item->text().trimmed()); });
    FItems.append(item);
    return static_cast<int>(FItems.size()) - 1;
}

void TFrQvCombo::ClearItem() {
    while (!FItems.isEmpty()) {
        QAction* last = FItems.takeLast();
        FMenu->removeAction(last);
        // The action is taken off the menu first, so the menu keeps no pointer to the deleted
        // action.
        delete last; // owned by the menu; removed from it first
    }
}

int TFrQvCombo::IndexOf(const QString& ACaption) const {
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i)->text() == ACaption)
            return i;
    return -1;
}

int TFrQvCombo::ItemCount() const {
    return static_cast<int>(FItems.size());
}

QString TFrQvCombo::ItemCaption(int index) const {
    return index >= 0 && index < FItems.size() ? FItems.at(index)->text() : QString();
}

void TFrQvCombo::SetItemIndex(int index) {
    // A negative index throws, while an index past the last item is ignored and leaves the text as
    // it is.
    if (index < 0)
        throw std::out_of_range("TFrQvCombo::ItemIndex");
    if (index >= ItemCount())
        return;
    SetText(FItems.at(index)->text());
}

QString TFrQvCombo::Text() const {
    return FText->text();
}

void TFrQvCombo::SetText(const QString& text) {
    // Setting the same text again emits no Changed.
    if (text == FText->text())
        return;
    FText->setText(text);
    Q_EMIT Changed(FText);
}

qintptr TFrQvCombo::CurrentTag() const {
    // The tag comes from the action named after ItemIndex() + 1; for example, index 0 looks for
    // "MenuItem1". It is -1 when no item has that name.
    const QString name = QStringLiteral("MenuItem%1").arg(ItemIndex() + 1);
    for (QAction* item : FItems)
        if (item->objectName() == name)
            return static_cast<qintptr>(item->data().toLongLong());
    return -1;
}

QColor TFrQvCombo::BorderColor() const {
    return FBorder->PenColor();
}

void TFrQvCombo::SetBorderColor(const QColor& color) {
    FBorder->SetPenColor(color);
}

QPoint TFrQvCombo::MenuPosition() const {
    // The frame's offset summed up its parent chain, plus the window's screen position.
    QPoint offset(0, height());
    const QWidget* w = this;
    while (w && !w->isWindow()) {
        offset += w->pos();
        w = w->parentWidget();
    }
    // If the walk ends without reaching a window, the summed offset alone is returned. Example: a
    // frame 38 high at (10,20) inside a child at (5,5) of a window whose geometry starts at
    // (100,100) gives (115,163).
    return w ? w->geometry().topLeft() + offset : offset;
}

void TFrQvCombo::ApplyMenuLook() {
    // Every item is as large as the border rectangle; the highlighted one is dark grey.
    const QFont font = FText->font();
    FMenu->setFont(font);
    // For the default 321×38 frame, whose text starts at x 12, each item is 309 pixels wide, 38
    // high and indented 12 pixels, matching the text in the frame.
    FMenu->setStyleSheet(QStringLiteral("QMenu { background: white; border: 0px; padding: 0px; }"
                                        "QMenu::item { background: white; color: #333333; min-width: %1px;"
                                        " max-width: %1px; min-height: %2px; max-height: %2px;"
                                        " padding: 0px 0px 0px %3px; margin: 0px; }"
                                        "QMenu::item:selected { background: rgb(80, 80, 80); color: white; }")
                             .arg(FBorder->width() - FText->x())
                             .arg(FBorder->height())
                             .arg(FText->x()));
}

void TFrQvCombo::DropDown() {
    // The look is applied again at each drop-down so it follows the frame's current size and the
    // edit's font.
    ApplyMenuLook();
    FMenu->popup(MenuPosition());
}

void TFrQvCombo::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceChildren();
}

void TFrQvCombo::PlaceChildren() {
    FBorder->setGeometry(rect());
    // The 36×36 arrow sits 1 pixel from the right edge and is centred vertically. In a 321×38
    // frame it lands at (284,1), and the text then spans x 12 to 284, 36 pixels high.
    FArrow->move(width() - FArrow->width() - 1, (height() - FArrow->height()) / 2);
    FText->setGeometry(12, 1, qMax(0, FArrow->x() - 12), height() - 2);
}

bool TFrQvCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FArrow) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Any mouse button pressed on the arrow shows the active picture; its release brings
            // back the inactive one.
            ShowArrow(true);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            ShowArrow(false);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && FArrow->rect().contains(mouse->position().toPoint()))
                DropDown();
        }
    }
    // The filter only watches; the arrow still receives every event.
    return QFrame::eventFilter(watched, event);
}

} // namespace tav::controls
