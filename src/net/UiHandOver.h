#pragma once

#include <QMutex>
#include <QObject>
#include <deque>
#include <functional>
#include <future>
#include <memory>

namespace tav {

// Runs work from other threads on the thread this object lives in (the user-interface thread) and
// lets the calling thread wait for the result. The user-interface thread only has to keep handling
// its events; it never blocks on a worker.
class TUiHandOver : public QObject {
    Q_OBJECT
public:
    explicit TUiHandOver(QObject* parent = nullptr);
    ~TUiHandOver() override;

    // Runs `task` on this object's thread and returns its result. Rethrows what the task threw;
    // throws std::future_error when the hand-over was closed before the task ran. On this object's
    // own thread the task runs at once.
    int Run(std::function<int()> task);
    // Refuses further tasks and fails the waiting ones, so that no worker waits for ever.
    void Close();
    // While `hold` answers true, queued tasks wait (looked at again every 50 ms); they then run in
    // the order they came. Empty: never held.
    void SetHold(std::function<bool()> hold) { FHold = std::move(hold); }

private:
    struct TTask {
        std::function<int()> work;
        std::promise<int> done;
    };
    void Drain();

    std::function<bool()> FHold; // read on this object's thread only
    QMutex FLock;
    std::deque<std::shared_ptr<TTask>> FQueue;
    bool FClosed = false;
    bool FWakePosted = false;
};

} // namespace tav
