/*
 * Hands tasks from worker threads to this object's thread through a mutex-guarded queue, and
 * returns each task's result or exception to its waiting caller through a promise. FWakePosted
 * keeps at most one queued Drain call outstanding, however many tasks arrive before it runs. Close
 * empties the queue and makes later Run calls throw.
 */
#include "net/UiHandOver.h"

#include <QThread>
#include <QTimer>

namespace tav {

namespace {
constexpr int kHoldRetryMs = 50;
}

TUiHandOver::TUiHandOver(QObject* parent) : QObject(parent) {}

TUiHandOver::~TUiHandOver() {
    Close();
}

int TUiHandOver::Run(std::function<int()> task) {
    // Queuing here and then waiting would block this thread on itself, because Drain could never
    // run.
    if (QThread::currentThread() == thread())
        return task();
    auto item = std::make_shared<TTask>();
    item->work = std::move(task);
    std::future<int> result = item->done.get_future();
    {
        QMutexLocker guard(&FLock);
        if (FClosed)
            throw std::future_error(std::future_errc::broken_promise);
        FQueue.push_back(std::move(item));
        if (!FWakePosted) {
            FWakePosted = true;
            QMetaObject::invokeMethod(this, &TUiHandOver::Drain, Qt::QueuedConnection);
        }
    }
    return result.get();
}

void TUiHandOver::Close() {
    std::deque<std::shared_ptr<TTask>> dropped;
    {
        QMutexLocker guard(&FLock);
        FClosed = true;
        dropped.swap(FQueue);
    }
    // Destroying the promises wakes their waiters with broken_promise.
}

void TUiHandOver::Drain() {
    if (FHold && FHold()) {
        // The wake stays posted: tasks that come meanwhile join the queue and wait too.
        QTimer::singleShot(kHoldRetryMs, this, &TUiHandOver::Drain);
        return;
    }
    std::deque<std::shared_ptr<TTask>> batch;
    {
        QMutexLocker guard(&FLock);
        // The batch is swapped out under the lock and run outside it, so other threads can keep
        // queuing while it runs. A task that arrives meanwhile posts a fresh Drain, because the
        // flag was cleared.
        batch.swap(FQueue);
        FWakePosted = false;
    }
    for (const auto& item : batch) {
        try {
            item->done.set_value(item->work());
        } catch (...) {
            item->done.set_exception(std::current_exception());
        }
    }
}

} // namespace tav
