#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <map>

namespace tav {

// Writes named values through `write`, each name at most once per interval: the first change of a
// value is written at once; changes of that name within the interval after its last write wait, and
// only the newest is written when the interval ends. A slider dragged for a few seconds thus costs
// one write a second instead of one per step. What waits is written by Flush() and by the destructor.
class TCoalescedWrites {
public:
    using TValues = std::map<QString, QVariant>;
    using TWrite = std::function<void(const TValues& values)>;

    explicit TCoalescedWrites(TWrite write, int intervalMs = 1000);
    ~TCoalescedWrites();
    TCoalescedWrites(const TCoalescedWrites&) = delete;
    TCoalescedWrites& operator=(const TCoalescedWrites&) = delete;

    void Set(const QString& name, const QVariant& value);
    // Writes every waiting value now, in one call of `write`.
    void Flush();
    int PendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    void Write(const TValues& values);

    TWrite m_write;
    int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    TValues m_pending;
    std::map<QString, qint64> m_lastWriteMs; // by name, on m_clock
};

} // namespace tav
