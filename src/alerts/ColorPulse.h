#pragma once

#include <QColor>
#include <QObject>
#include <QTimer>
#include <functional>

namespace tav::alerts {

// base − (base − dest) × percent / 100 per channel, rounded to the nearest whole number.
QColor BlendColor(const QColor& base, const QColor& dest, int percent);
// The step after `percent`: (percent mod 99) + 2, so 2, 4, ..., 100, 3, 5, ..., 99, 2, ...
int NextPulsePercent(int percent);

// The colour pulse of a tray note: every 25 ms the note's background moves one step from
// `FColorBase` towards `FColorDest`, then starts over. It runs as a timer on the user-interface
// thread, which paints the note anyway, so stopping it never has to wait for another thread.
class TColorThread : public QObject {
    Q_OBJECT
public:
    static constexpr int kStepMs = 25;
    using TPaint = std::function<void(const QColor&)>;

    TColorThread(QColor base, QColor dest, TPaint paint, QObject* parent = nullptr);

    void Start();
    // Ends the pulse; no colour is painted after it returns.
    void Stop();
    bool IsRunning() const { return FTimer.isActive(); }
    int Percent() const { return FPercent; }
    QColor CurrentColor() const { return BlendColor(FColorBase, FColorDest, FPercent); }

private:
    void Step();

    QColor FColorBase;
    QColor FColorDest;
    int FPercent = 0;
    TPaint FPaint;
    QTimer FTimer;
};

} // namespace tav::alerts
