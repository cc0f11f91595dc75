/*
 * Keeps the pool that runs requests and the deepest loop level at which any wait began; Pause
 * sleeps a flow by awaiting a single-shot timer through AwaitSignal, so no nested loop is spun.
 */
#include "core/AsyncStep.h"

#include <QThread>
#include <algorithm>
#include <atomic>

namespace tav {

namespace {
constexpr int kRequestThreads = 32;
std::atomic<int> g_deepestWaitLevel{0};
} // namespace

QThreadPool& RequestPool() {
    static QThreadPool pool;
    // A function-local static is set up only once, even when threads race on the first call, so
    // the thread cap is applied before the pool is first handed out.
    static const bool configured = [] {
        pool.setMaxThreadCount(kRequestThreads);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

void WaitForRequestWorkers(int ms) {
    RequestPool().waitForDone(ms);
}

int DeepestWaitLoopLevel() {
    return g_deepestWaitLevel.load();
}

void ResetDeepestWaitLoopLevel() {
    g_deepestWaitLevel.store(0);
}

void NoteWaitStart() {
    const int level = QThread::currentThread()->loopLevel();
    int seen = g_deepestWaitLevel.load();
    // Only ever raises the stored level: a failed exchange reloads `seen`, and the loop stops once
    // another thread has stored a level at least as deep.
    while (level > seen && !g_deepestWaitLevel.compare_exchange_weak(seen, level)) {
    }
}

QCoro::Task<> Pause(std::chrono::milliseconds length) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->start(length);
    // The timer lives in the coroutine frame until the await ends; the extra second lets its own
    // timeout end the wait.
    co_await AwaitSignal(timer.get(), &QTimer::timeout, length + std::chrono::seconds(1));
}

} // namespace tav
