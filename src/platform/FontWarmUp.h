#pragma once

#include <thread>

namespace tav::platform {

// Reads the system's font configuration (its files and its caches) on a thread of its own while the
// program loads and sets up the application. The first text a window lays out would otherwise wait
// for this on the user-interface thread. Wait() before the first font is used: two readers at once
// would both do the whole work.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void Wait();

private:
    std::thread m_thread;
};

} // namespace tav::platform
