#pragma once

#include <QColor>
#include <QString>

class QLineEdit;

namespace tav::controls {

// Alignment codes of the hint: 0 left, 2 centred, anything else right.
inline constexpr int kHintLeft = 0;
inline constexpr int kHintCenter = 2;

// The hint an empty edit shows while it has no focus, drawn in its own colour and alignment.
// Setting the text, colour or alignment installs the painter once; repeating a call is harmless.
void SetEditHintText(QLineEdit* edit, const QString& text);
void SetEditHintAlign(QLineEdit* edit, int align);
void SetEditHintColor(QLineEdit* edit, const QColor& color);

QString EditHintText(const QLineEdit* edit);
QColor EditHintColor(const QLineEdit* edit);
int EditHintAlign(const QLineEdit* edit);
// True when the painter draws the hint at the next paint: empty text and no focus.
bool EditHintShown(const QLineEdit* edit);

} // namespace tav::controls
