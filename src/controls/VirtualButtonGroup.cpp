/*
 * Paints a list of panels as tab-like buttons. Setting the active index repaints every panel in
 * the normal colours, then repaints the active one in the pressed colours. Painting a panel sets
 * its background and text colour, the pen colour of each direct TQvShape child as the border, and
 * the background and text of each direct QLabel child. The group owns none of the widgets.
 */
#include "controls/VirtualButtonGroup.h"

#include "controls/ControlResources.h"
#include "controls/QvShape.h"

#include <QLabel>
#include <stdexcept>

namespace tav::controls {

TVirtualButtonGroup::TVirtualButtonGroup(const QColor& ANormal, const QColor& ADown,
                                         const QColor& ANormalText, const QColor& ADownText,
                                         const QColor& ANormalBorder, const QColor& ADownBorder)
    : FNormal(ANormal), FDown(ADown), FNormalText(ANormalText), FDownText(ADownText),
      FNormalBorder(ANormalBorder), FDownBorder(ADownBorder) {}

int TVirtualButtonGroup::AddButton(QWidget* AButton) {
    FPanelList.append(AButton);
    // Returns the new panel's index. Adding a panel twice gives it two indices. Indices count
    // hidden panels, so they can reach past Count.
    return static_cast<int>(FPanelList.size()) - 1;
}

int TVirtualButtonGroup::Count() const {
    // Null entries and hidden panels are left out of the count.
    int visible = 0;
    for (const auto& panel : FPanelList)
        if (panel && !panel->isHidden())
            ++visible;
    return visible;
}

void TVirtualButtonGroup::SetActiveIndex(int Value) {
    if (Value < 0)
        throw std::out_of_range("TVirtualButtonGroup::ActiveIndex");
    FActiveIndex = Value;
    if (Value >= FPanelList.size())
        return;
    // All panels go back to normal first, so the previously pressed one loses its colours.
    for (const auto& panel : FPanelList)
        PaintButton(panel, FNormal, FNormalText, FNormalBorder);
    PaintButton(FPanelList.at(Value), FDown, FDownText, FDownBorder);
}

void TVirtualButtonGroup::PaintButton(QWidget* panel, const QColor& back, const QColor& text,
                                      const QColor& border) const {
    if (!panel)
        return;
    SetBackgroundColor(panel, back);
    SetTextColor(panel, text);
    // Only direct children are painted; labels and shapes nested deeper keep their colours.
    for (QObject* child : panel->children()) {
        if (auto* shape = qobject_cast<TQvShape*>(child)) {
            shape->SetPenColor(border);
        } else if (auto* label = qobject_cast<QLabel*>(child)) {
            SetBackgroundColor(label, back);
            SetTextColor(label, text);
        }
    }
}

} // namespace tav::controls
