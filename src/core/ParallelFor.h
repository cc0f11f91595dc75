#pragma once

#include <cstddef>
#include <functional>

namespace tav {

// Runs `work` for every index below `count` on up to four threads (the caller's among them) and
// returns when all are done. Small counts stay on the caller's thread. `work` must touch only what
// belongs to its own index.
void ForEachIndexInParallel(size_t count, const std::function<void(size_t)>& work);

} // namespace tav
