#pragma once

#include "controls/ControlResources.h"

#include <QColor>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QWidget;

namespace tav::desk {

// Small builders for the desk's flat look.
using controls::MakeLabel;
// A panel with one centred label filling it (the desk's flat buttons).
QFrame* MakePanelButton(QWidget* parent, const QString& name, const QString& text, const QColor& back,
                        const QColor& textColor, int pixelSize);
// The label inside a panel button.
QLabel* PanelLabel(const QFrame* panel);
// Runs `action` on a left click (press and release inside) of the widget.
void OnClick(QWidget* target, std::function<void()> action);
// "\r" line breaks of the system's texts as shown line breaks.
QString ShownText(const QString& text);

// The on/off pair of the settings tab: the flag paints one panel selected and the other not.
void PaintOnOffPanel(bool selected, QFrame* panel);
void ShowOnOffPair(bool flag, QFrame* onPanel, QFrame* offPanel);

} // namespace tav::desk
