/*
 * Helpers for the settings tab's on/off look. ShownText normalises line breaks. PaintOnOffPanel
 * colours a panel, its direct shapes and its label by the selected state, and records that state
 * in the panel's "tag" property. ShowOnOffPair paints its two panels opposite to each other.
 */
#include "desk/DeskUi.h"

#include "controls/ControlResources.h"
#include "controls/QvShape.h"

#include <QFrame>
#include <QLabel>

namespace tav::desk {

QString ShownText(const QString& text) {
    // CRLF is replaced first, so it becomes one break rather than two. The text is copied, so the
    // caller's string stays unchanged.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

void PaintOnOffPanel(bool selected, QFrame* panel) {
    const QColor back = selected ? QColor(0x44, 0xC0, 0xB7) : QColor(Qt::white);
    controls::SetBackgroundColor(panel, back);
    // Only direct child shapes are touched, and they are hidden while the panel is selected.
    for (auto* shape : panel->findChildren<controls::TQvShape*>(QString(), Qt::FindDirectChildrenOnly)) {
        shape->setVisible(!selected);
        shape->SetBrushColor(Qt::white);
        shape->lower(); // under the caption
    }
    if (QLabel* label = PanelLabel(panel)) {
        controls::SetTextColor(label, selected ? QColor(Qt::white) : QColor(0x99, 0x99, 0x99));
        controls::SetBackgroundColor(label, back);
    }
    // The selection is kept as 1 or 0 in the tag property, readable from the panel alone.
    panel->setProperty("tag", selected ? 1 : 0);
}

void ShowOnOffPair(bool flag, QFrame* onPanel, QFrame* offPanel) {
    PaintOnOffPanel(flag, onPanel);
    PaintOnOffPanel(!flag, offPanel);
}

} // namespace tav::desk
