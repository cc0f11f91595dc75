/*
 * Limits writes per name: Set either writes at once or parks the value in m_pending and arms the
 * one single-shot timer, whose timeout calls Flush to write all parked values in one call; Write
 * stamps each written name on m_clock.
 */
#include "core/CoalescedWrites.h"

#include <algorithm>

namespace tav {

TCoalescedWrites::TCoalescedWrites(TWrite write, int intervalMs)
    : m_write(std::move(write)), m_intervalMs(intervalMs) {
    m_clock.start();
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Flush(); });
}

TCoalescedWrites::~TCoalescedWrites() {
    Flush();
}

void TCoalescedWrites::Set(const QString& name, const QVariant& value) {
    const qint64 now = m_clock.elapsed();
    const auto last = m_lastWriteMs.find(name);
    const bool recent = last != m_lastWriteMs.end() && now - last->second < m_intervalMs;
    // A name still waiting stays waiting even once its interval has passed, so the newer value
    // replaces it rather than being written ahead of it.
    if (!recent && !m_pending.contains(name)) {
        Write({{name, value}});
        return;
    }
    m_pending[name] = value;
    if (!m_timer.isActive()) {
        // With a 1000 ms interval, a last write at 400 and now at 900, the timer is due in 500 ms.
        // The timer is shared, so it keeps the due time of whichever name armed it.
        const qint64 due = last == m_lastWriteMs.end() ? 0 : last->second + m_intervalMs - now;
        m_timer.start(static_cast<int>(std::max<qint64>(0, due)));
    }
}

void TCoalescedWrites::Flush() {
    m_timer.stop();
    if (m_pending.empty())
        return;
    TValues values;
    // Emptying m_pending before `write` runs means a Set made from inside the callback starts a
    // new batch.
    values.swap(m_pending);
    Write(values);
}

void TCoalescedWrites::Write(const TValues& values) {
    const qint64 now = m_clock.elapsed();
    for (const auto& entry : values)
        m_lastWriteMs[entry.first] = now;
    m_write(values);
}

} // namespace tav
