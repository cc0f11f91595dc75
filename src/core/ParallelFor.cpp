/*
 * Spreads a loop over indices across the caller and up to three helper threads, which all pull
 * indices from one shared atomic counter.
 */
#include "core/ParallelFor.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace tav {

void ForEachIndexInParallel(size_t count, const std::function<void(size_t)>& work) {
    constexpr size_t kRowsPerThread = 64;
    // The thread count is the ideal count capped at 4, then at one per 64 indices. On 8 cores,
    // count 200 gives min(4, 3) = 3, and count 100 gives 1, so the caller works alone.
    const size_t threads =
        std::clamp<size_t>(std::min<size_t>(size_t(std::max(1, QThread::idealThreadCount())), 4), 1,
                           std::max<size_t>(1, count / kRowsPerThread));
    std::atomic<size_t> next{0};
    const auto drain = [&] {
        // Each next++ hands out an index exactly once across all threads; count 0 runs nothing.
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(drain);
    // The jthreads join when `helpers` is destroyed at return, so every index is done before the
    // function returns.
    drain();
}

} // namespace tav
