/*
 * Draws a flat rectangle. It fills the inside with the brush colour when that colour is valid,
 * then draws a border as four filled strips of pen width along the edges. Each setter schedules a
 * repaint. A left-button release inside the rectangle emits Clicked.
 */
#include "controls/QvShape.h"

#include <QMouseEvent>
#include <QPainter>

namespace tav::controls {

TQvShape::TQvShape(QWidget* parent) : QWidget(parent) {}

void TQvShape::SetPenColor(const QColor& color) {
    FPenColor = color;
    update();
}

void TQvShape::SetPenWidth(int width) {
    FPenWidth = width;
    update();
}

void TQvShape::SetBrushColor(const QColor& color) {
    FBrushColor = color;
    update();
}

void TQvShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (FBrushColor.isValid())
        painter.fillRect(rect(), FBrushColor);
    // A width of zero or less draws no border at all.
    if (FPenWidth <= 0)
        return;
    // The pen lies inside the rectangle, so a 2-pixel border is fully visible.
    const int w = FPenWidth;
    painter.fillRect(0, 0, width(), w, FPenColor);
    painter.fillRect(0, height() - w, width(), w, FPenColor);
    painter.fillRect(0, 0, w, height(), FPenColor);
    painter.fillRect(width() - w, 0, w, height(), FPenColor);
}

void TQvShape::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the rectangle, after dragging off it, emits nothing. The base class still
    // receives the event either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tav::controls
