#pragma once

#include "controls/ControlResources.h"
#include "controls/PanelButton.h"

#include <QColor>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QWidget;

namespace tav::desk {

// Small builders for the desk's flat look.
using controls::MakeLabel;
using controls::MakePanelButton;
using controls::OnClick;
using controls::PanelLabel;
// "\r" line breaks of the system's texts as shown line breaks.
QString ShownText(const QString& text);

// The on/off pair of the settings tab: the flag paints one panel selected and the other not.
void PaintOnOffPanel(bool selected, QFrame* panel);
void ShowOnOffPair(bool flag, QFrame* onPanel, QFrame* offPanel);

} // namespace tav::desk
