#pragma once

namespace tav::platform {

// Whether the desktop blends windows with per-pixel alpha (a compositing manager runs). Without
// one, a window with a transparent surround needs a window shape instead.
bool CompositorRunning();

} // namespace tav::platform
