/*
 * Blends colours channel by channel and steps a timer-driven pulse percentage. Each 25 ms tick of
 * TColorThread advances FPercent by NextPulsePercent and paints the blend through the callback, if
 * one was given.
 */
#include "alerts/ColorPulse.h"

#include <cmath>

namespace tav::alerts {

namespace {

int BlendChannel(int base, int dest, int percent) {
    // Example: base 200, dest 100, percent 50 gives 200 − 100 × 50 / 100.0 = 150; percent 0 keeps
    // base and 100 reaches dest.
    return static_cast<int>(std::lround(base - (base - dest) * percent / 100.0));
}

} // namespace

QColor BlendColor(const QColor& base, const QColor& dest, int percent) {
    return QColor(BlendChannel(base.red(), dest.red(), percent),
                  BlendChannel(base.green(), dest.green(), percent),
                  BlendChannel(base.blue(), dest.blue(), percent));
}

int NextPulsePercent(int percent) {
    // 100 % 99 + 2 = 3 and 99 % 99 + 2 = 2, so the sequence wraps between the even and odd passes;
    // from the initial 0 the first step is 2.
    return percent % 99 + 2;
}

TColorThread::TColorThread(QColor base, QColor dest, TPaint paint, QObject* parent)
    : QObject(parent), FColorBase(base), FColorDest(dest), FPaint(std::move(paint)) {
    FTimer.setInterval(kStepMs);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TColorThread::Step);
}

void TColorThread::Start() {
    FTimer.start();
}

void TColorThread::Stop() {
    FTimer.stop();
}

void TColorThread::Step() {
    FPercent = NextPulsePercent(FPercent);
    if (FPaint)
        FPaint(CurrentColor());
}

} // namespace tav::alerts
