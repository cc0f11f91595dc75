/*
 * Keeps the stop flag under its own mutex and condition variable, separate from SimState::Mutex,
 * so RequestStop wakes any SleepFor at once.
 */
#include "SimState.h"

namespace tav::sim {

bool SimState::SleepFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(FStopMutex);
    return !FStopCv.wait_for(lock, duration, [this] { return FStopping; });
}

void SimState::RequestStop() {
    {
        std::lock_guard lock(FStopMutex);
        FStopping = true;
    }
    FStopCv.notify_all();
}

bool SimState::Stopping() {
    std::lock_guard lock(FStopMutex);
    return FStopping;
}

} // namespace tav::sim
