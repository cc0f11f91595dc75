/*
 * Builds a vertical scroll bar from a picture label at the top and another at the bottom, a track
 * between them, and a thumb label inside the track. The position is clamped to 0..FRange, where
 * FRange is the content height minus the bar's own height. Every write to the position moves the
 * thumb and emits the signals. The event filter is installed on both buttons and the track. A
 * track press jumps to a position in proportion to where it lands, and a left-button release on a
 * button steps by kStep. Each resize lays out the children again.
 */
#include "controls/QvScrollBar.h"

#include "controls/ControlResources.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace tav::controls {

namespace {
// Each button is 38 pixels high, so the track gets the bar height minus 76.
constexpr int kButtonHeight = 38;
constexpr int kThumbWidth = 30;
constexpr int kThumbHeight = 58;
} // namespace

TFrQvScrollBar::TFrQvScrollBar(QWidget* parent) : QFrame(parent) {
    SetBackgroundColor(this, QColor(0xDD, 0xDD, 0xDD));
    FUp = new QLabel(this);
    FUp->setObjectName(QStringLiteral("imgScrollUp"));
    FDown = new QLabel(this);
    FDown->setObjectName(QStringLiteral("imgScrollDown"));
    FTrack = new QWidget(this);
    FTrack->setObjectName(QStringLiteral("pnProgressLayer"));
    SetBackgroundColor(FTrack, QColor(0xDD, 0xDD, 0xDD));
    FThumb = new QLabel(FTrack);
    FThumb->setObjectName(QStringLiteral("imgScrollHandle"));
    FThumb->resize(kThumbWidth, kThumbHeight);
    // A press on the thumb passes through to the track beneath it and is handled like any other
    // track press.
    FThumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    LoadResourcePicture(FUp, QStringLiteral("scroll_up.png"));
    LoadResourcePicture(FDown, QStringLiteral("scroll_down.png"));
    // When the handle picture cannot be loaded, a grey block stands in for it so the thumb stays
    // visible.
    if (!LoadResourcePicture(FThumb, QStringLiteral("scroll_handle.png")))
        SetBackgroundColor(FThumb, QColor(0x99, 0x99, 0x99));
    for (QWidget* w : {static_cast<QWidget*>(FUp), static_cast<QWidget*>(FDown), FTrack})
        w->installEventFilter(this);
    resize(42, 704);
    PlaceChildren(); // a hidden frame gets its resize event only when shown
}

QWidget* TFrQvScrollBar::UpButton() const {
    return FUp;
}

QWidget* TFrQvScrollBar::DownButton() const {
    return FDown;
}

int TFrQvScrollBar::TrackHeight() const {
    // Clamped at 0 when the bar is shorter than the two buttons. With the default height of 704,
    // the track is 628.
    return qMax(0, height() - 2 * kButtonHeight);
}

int TFrQvScrollBar::ThumbTop() const {
    return FThumb->y();
}

bool TFrQvScrollBar::ThumbVisible() const {
    return !FThumb->isHidden();
}

void TFrQvScrollBar::SetRange(int Value) {
    // Uses the bar's current height, so call it after the bar is sized. Example: content 1000 with
    // a bar 704 high gives FRange 296. Content no taller than the bar gives 0 or less, which hides
    // the thumb.
    FRange = Value - height();
    FThumb->setVisible(FRange > 0);
    PlaceThumb();
}

void TFrQvScrollBar::SetPosition(int Value) {
    const int old = FPosition;
    FPosition = Value;
    if (FPosition < 0)
        FPosition = 0;
    if (FPosition > FRange)
        FPosition = FRange;
    PlaceThumb();
    if (FHandler)
        Q_EMIT ScrollChanged(FHandler, old, FPosition);
    Q_EMIT PositionChanged(old, FPosition);
}

// r is the distance still to scroll, in thousandths of FRange, and the top moves linearly from 0
// to H-h. Example: H=628, h=58, FRange=296, position 148 gives r=500 and top=628-314-29=285.
// Position 0 gives top 0. The first branch also keeps FRange 0 out of the division.
void TFrQvScrollBar::PlaceThumb() {
    const int H = TrackHeight();
    const int h = FThumb->height();
    int top;
    if (FPosition == FRange || FRange == 0) {
        top = H - h;
    } else {
        const qint64 r = (static_cast<qint64>(FRange) - FPosition) * 1000 / FRange;
        top = static_cast<int>(H - r * H / 1000 - static_cast<qint64>(h) * (1000 - r) / 1000);
    }
    // Centres the thumb horizontally in the bar.
    FThumb->move((width() - FThumb->width()) / 2, top);
}

// Scales y over the track to 0..FRange in thousandths. Example: H=628, y=314, FRange=296 gives
// 500, then 148. The result is not clamped here; SetPosition clamps it.
int TFrQvScrollBar::PositionAtTrack(int y) const {
    const int H = TrackHeight();
    if (H <= 0)
        return 0;
    return static_cast<int>(static_cast<qint64>(y) * 1000 / H * FRange / 1000);
}

void TFrQvScrollBar::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then the children are laid out for the new size.
    QFrame::resizeEvent(event);
    PlaceChildren();
}

void TFrQvScrollBar::PlaceChildren() {
    FUp->setGeometry(0, 0, width(), kButtonHeight);
    FDown->setGeometry(0, height() - kButtonHeight, width(), kButtonHeight);
    FTrack->setGeometry(0, kButtonHeight, width(), TrackHeight());
    // The thumb is placed again because the track height may have changed.
    PlaceThumb();
}

bool TFrQvScrollBar::eventFilter(QObject* watched, QEvent* event) {
    // Consumed, so the track sees no further press handling. y is in track coordinates, below the
    // up button.
    if (event->type() == QEvent::MouseButtonPress && watched == FTrack) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        SetPosition(PositionAtTrack(mouse->position().toPoint().y()));
        return true;
    }
    // Releases of any mouse button on the buttons are consumed, but only the left button steps.
    // Presses are not intercepted.
    if (event->type() == QEvent::MouseButtonRelease && (watched == FUp || watched == FDown)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            SetPosition(Position() + (watched == FUp ? -kStep : kStep));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tav::controls
