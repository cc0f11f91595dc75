#pragma once

#include <QString>
#include <functional>

namespace tav::desk {

// Runs blocking work (a network request) on a worker thread while the calling user-interface thread
// keeps handling its events (painting, input, timers), and returns the work's result.
QString RunKeepingResponsive(const std::function<QString()>& work);

} // namespace tav::desk
