/*
 * A volume slider from 0 to 65535. A mouse x is made relative to a track inset by half the thumb,
 * mapped by PositionAt, clamped in SetPosition and then emitted as Moved. SetPosition alone
 * repaints without emitting anything.
 */
#include "alerts/VolumeBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tav::alerts {

namespace {

constexpr int kThumb = 18;
constexpr int kTrackHeight = 6;

} // namespace

TVolumeBar::TVolumeBar(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(kThumb + 4);
    setCursor(Qt::PointingHandCursor);
}

int TVolumeBar::PositionAt(int x, int trackWidth) {
    if (trackWidth <= 0)
        return 0;
    const qint64 clamped = std::min(std::max(x, 0), trackWidth);
    // The product is computed in 64 bits. For track width 200 and x 50: 50 × 65535 / 200 = 16383,
    // after integer division.
    return static_cast<int>(clamped * kMax / trackWidth);
}

void TVolumeBar::SetPosition(int position) {
    FPosition = std::clamp(position, 0, kMax);
    update();
}

// The thumb may stand half outside the track at either end, so the track is inset by its radius.
int TVolumeBar::TrackLeft() const {
    return kThumb / 2;
}

int TVolumeBar::TrackWidth() const {
    // At least 1, so a narrow bar never divides by zero when painting.
    return std::max(1, width() - kThumb);
}

void TVolumeBar::MoveTo(int x) {
    SetPosition(PositionAt(x - TrackLeft(), TrackWidth()));
    // Moved is emitted on every press or drag step, even when the position is unchanged.
    Q_EMIT Moved(FPosition);
}

void TVolumeBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        MoveTo(event->position().toPoint().x());
}

void TVolumeBar::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        MoveTo(event->position().toPoint().x());
}

void TVolumeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int midY = height() / 2;
    const QRectF track(TrackLeft(), midY - kTrackHeight / 2.0, TrackWidth(), kTrackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xDD, 0xDD, 0xDD));
    painter.drawRoundedRect(track, 3, 3);
    const qreal fill = static_cast<qreal>(FPosition) * TrackWidth() / kMax;
    painter.setBrush(QColor(0x44, 0xC0, 0xB7));
    painter.drawRoundedRect(QRectF(track.left(), track.top(), fill, track.height()), 3, 3);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0x44, 0xC0, 0xB7), 2));
    painter.drawEllipse(QPointF(track.left() + fill, midY), kThumb / 2.0 - 1, kThumb / 2.0 - 1);
}

} // namespace tav::alerts
