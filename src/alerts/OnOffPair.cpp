/*
 * Paints each side of an on/off pair with a style sheet and records its state in the "tag"
 * property, which IsOnOffPanelSelected reads back. ShowOnOffPair always paints the two panels
 * opposite to each other.
 */
#include "alerts/OnOffPair.h"

#include <QVariant>
#include <QWidget>

namespace tav::alerts {

void PaintOnOffPanel(bool selected, QWidget* panel) {
    if (selected)
        panel->setStyleSheet(
            QStringLiteral("background-color: #44C0B7; color: #FFFFFF; border: 1px solid #44C0B7;"));
    else
        panel->setStyleSheet(
            QStringLiteral("background-color: #FFFFFF; color: #999999; border: 1px solid #DDDDDD;"));
    panel->setProperty("tag", selected ? 1 : 0);
}

void ShowOnOffPair(bool on, QWidget* onPanel, QWidget* offPanel) {
    PaintOnOffPanel(on, onPanel);
    PaintOnOffPanel(!on, offPanel);
}

bool IsOnOffPanelSelected(const QWidget* panel) {
    // A panel never painted has no tag; toInt then gives 0, so it reads as not selected.
    return panel->property("tag").toInt() == 1;
}

} // namespace tav::alerts
