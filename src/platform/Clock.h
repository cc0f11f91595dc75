#pragma once

#include <QDateTime>

namespace tav::platform {

// Every reader of the wall clock goes through here, so that tests can fix the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
};

// The clock in use: the system's unless a test installed another.
QDateTime Now();

// Installs a clock for the whole process; nullptr restores the system clock.
// The caller keeps ownership and must outlive its installation.
void InstallClock(const Clock* clock);

// A clock that stands still until moved; for tests and tools.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }
    void advanceSeconds(qint64 seconds) { m_at = m_at.addSecs(seconds); }

private:
    QDateTime m_at;
};

// Installs a clock for one scope and restores the previous one after it.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* m_previous;
};

// Milliseconds since the system started (monotonic, counts suspended time too).
qint64 UpTimeMs();

} // namespace tav::platform
