#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace tav::controls {

// Full path of a picture or sound in the program folder's "Resources/".
QString ResourcePath(const QString& fileName);
// Loads the picture into `target` (a QLabel) when the file exists; otherwise leaves what it shows.
bool LoadResourcePicture(QWidget* target, const QString& fileName);
// Reads a picture file. PNG files are read by Qt's own PNG reader directly: asking Qt to guess the
// format loads and probes every image plugin installed (tens of milliseconds at start); any other
// file is read as before. A null pixmap when the file cannot be read.
QPixmap ReadPicture(const QString& path);

// A label with its name, text, pixel size, weight and colour.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold,
                  const QColor& color);

// Background colour of a plain widget (fills its background with it).
void SetBackgroundColor(QWidget* widget, const QColor& color);
QColor BackgroundColor(const QWidget* widget);
void SetTextColor(QWidget* widget, const QColor& color);
QColor TextColor(const QWidget* widget);

} // namespace tav::controls
