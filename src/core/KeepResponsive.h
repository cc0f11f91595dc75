#pragma once

#include <QString>
#include <functional>

namespace tav {

// Runs blocking work (a network request) on a worker thread while the calling user-interface thread
// keeps handling its events (painting, input, timers), and returns when the work is done. An
// exception of the work is raised again on the calling thread.
void RunOffUiThread(const std::function<void()>& work);

// The same for work that answers with a text.
QString RunKeepingResponsive(const std::function<QString()>& work);

} // namespace tav
