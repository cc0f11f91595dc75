/*
 * Holds the installed clock in an atomic pointer that Now reads on every call. ScopedClock swaps a
 * clock in and later puts back the one it found.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace tav::platform {

namespace {
std::atomic<const Clock*> g_clock{nullptr};
}

QDateTime Now() {
    const Clock* clock = g_clock.load();
    return clock ? clock->now() : QDateTime::currentDateTime();
}

void InstallClock(const Clock* clock) {
    g_clock.store(clock);
}

ScopedClock::ScopedClock(const Clock& clock) : m_previous(g_clock.exchange(&clock)) {}

ScopedClock::~ScopedClock() {
    g_clock.store(m_previous);
}

qint64 UpTimeMs() {
    timespec ts{};
#ifdef CLOCK_BOOTTIME
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
#endif
        clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: 5 s and 250,000,000 ns give 5250 ms.
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace tav::platform
