#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tav::alerts {

// The flat frame of the alert dialogs: a #363636 title bar across the top with the white bold title at
// its left and a close mark (a picture, or a white cross without one) at its right.
// Returns the close mark, `closeWidth` wide and as high as the bar.
QLabel* AddTitleBar(QWidget* dialog, const QString& title, int height, int closeWidth);

// Places `dialog` centred over `over` (its left: over's left + over's width div 2 - dialog's width div 2,
// likewise its top).
void CentreOver(QWidget* dialog, const QWidget* over);

} // namespace tav::alerts
