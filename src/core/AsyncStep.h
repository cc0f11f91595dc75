#pragma once

// Waiting for the server without re-entering the event loop: a flow is a QCoro task that awaits
// the future of work run on a request worker, or one signal of an object, and goes on from the
// application's own loop when the answer is there.

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace tav {

// The threads that run requests. Their own pool: a request that hangs (a chat service that does
// not answer) never holds back an order request behind the machine's few cores.
QThreadPool& RequestPool();
// Lets running requests end (transfers stop once the desk ends); at the program's end.
void WaitForRequestWorkers(int ms);

// The deepest event-loop level of the user-interface thread at which a wait started. A wait started
// inside a nested loop (a modal box's exec(), a loop spun to wait) shows here; tests read it.
int DeepestWaitLoopLevel();
void ResetDeepestWaitLoopLevel();
// Called where a wait starts.
void NoteWaitStart();

// Runs `work` on a request worker; await the future it gives.
template <typename F>
auto RunOnWorker(F&& work) {
    NoteWaitStart();
    return QtConcurrent::run(&RequestPool(), std::forward<F>(work));
}

// Awaits one emission of `signal` from `sender`, at most `limit`. False when the sender was deleted
// meanwhile, or the limit passed first: the awaiting step always goes on.
template <typename Sender, typename Signal>
QCoro::Task<bool> AwaitSignal(Sender* sender, Signal signal, std::chrono::milliseconds limit) {
    if (!sender)
        co_return false;
    NoteWaitStart();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> done = promise->future();
    const auto finish = [promise](bool emitted) {
        if (promise->future().isFinished())
            return;
        promise->addResult(emitted);
        promise->finish();
    };
    // The connections die with this object when the step ends, whatever ended it.
    const auto context = std::make_unique<QObject>();
    QObject::connect(sender, signal, context.get(), [finish] { finish(true); });
    QObject::connect(sender, &QObject::destroyed, context.get(), [finish] { finish(false); });
    QTimer::singleShot(limit, context.get(), [finish] { finish(false); });
    const bool emitted = co_await done;
    co_return emitted;
}

// Awaits a worker's future at most `limit`: its result, or nothing when the limit passed first (the
// work goes on; nothing waits for it any more).
template <typename T>
QCoro::Task<std::optional<T>> AwaitWithin(QFuture<T> future, std::chrono::milliseconds limit) {
    if (!future.isFinished()) {
        QFutureWatcher<T> watcher;
        watcher.setFuture(future);
        co_await AwaitSignal(&watcher, &QFutureWatcherBase::finished, limit);
    }
    if (!future.isFinished())
        co_return std::nullopt;
    co_return future.result();
}

// A short pause of a flow, without a nested loop.
QCoro::Task<> Pause(std::chrono::milliseconds length);

} // namespace tav
