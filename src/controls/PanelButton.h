#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QWidget;

namespace tav::controls {

// A panel with one centred label filling it (the desk's flat buttons).
QFrame* MakePanelButton(QWidget* parent, const QString& name, const QString& text, const QColor& back,
                        const QColor& textColor, int pixelSize);
// The label inside a panel button.
QLabel* PanelLabel(const QFrame* panel);
// Runs `action` on a left click (press and release inside) of the widget.
void OnClick(QWidget* target, std::function<void()> action);

} // namespace tav::controls
