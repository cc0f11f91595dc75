#pragma once

class QWidget;

namespace tav::alerts {

// Paints one side of an on/off switch pair: chosen (#44C0B7, white text, tag 1) or not
// (white, grey #999999 text, tag 0). The "tag" property is how handlers read the state back.
void PaintOnOffPanel(bool selected, QWidget* panel);
void ShowOnOffPair(bool on, QWidget* onPanel, QWidget* offPanel);
// The state a panel was last painted with.
bool IsOnOffPanelSelected(const QWidget* panel);

} // namespace tav::alerts
