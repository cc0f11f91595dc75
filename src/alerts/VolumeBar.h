#pragma once

#include <QWidget>

namespace tav::alerts {

// The volume bar of the alarm settings: a track with a fill and a round thumb. Pressing the left
// button on it, or moving over it with the button held, moves the position to the pointer.
class TVolumeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMax = 65535;

    explicit TVolumeBar(QWidget* parent = nullptr);

    int Position() const { return FPosition; }
    void SetPosition(int position);
    // min(x, track width) × 65535 / track width, with a negative x counted as 0.
    static int PositionAt(int x, int trackWidth);

Q_SIGNALS:
    // The owner moved the bar.
    void Moved(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void MoveTo(int x);
    int TrackWidth() const;
    int TrackLeft() const;

    int FPosition = 0;
};

} // namespace tav::alerts
