#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
#include <QScrollArea>

namespace tav::controls {

// A slim vertical scroll bar with picture buttons that drives a scroll box whose own bar is hidden.
class TFrQvScrollBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kStep = 20;

    explicit TFrQvScrollBar(QWidget* parent = nullptr);

    // The scroll box's full content height; the bar keeps the scrollable distance (minus its own height).
    void SetRange(int Value);
    int Range() const { return FRange; }
    void SetPosition(int Value);
    int Position() const { return FPosition; }
    void SetHandler(QScrollArea* handler) { FHandler = handler; }
    QScrollArea* Handler() const { return FHandler; }

    int TrackHeight() const;
    int ThumbTop() const;
    bool ThumbVisible() const;
    // A press on the track at height y moves to this position.
    int PositionAtTrack(int y) const;

    QWidget* UpButton() const;
    QWidget* DownButton() const;
    QWidget* Track() const { return FTrack; }

Q_SIGNALS:
    // Raised on every position write while a scroll box is bound, even when the position stayed.
    void ScrollChanged(QScrollArea* handler, int oldPosition, int newPosition);
    // Raised on every position write, bound or not: hosts whose list is not a scroll box follow this.
    void PositionChanged(int oldPosition, int newPosition);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceThumb();
    void PlaceChildren();

    QLabel* FUp = nullptr;
    QLabel* FDown = nullptr;
    QWidget* FTrack = nullptr;
    QLabel* FThumb = nullptr;
    int FPosition = 0;
    int FRange = 100;
    QPointer<QScrollArea> FHandler;
};

} // namespace tav::controls
