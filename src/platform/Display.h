#pragma once

namespace tav::platform {

// Without a display (no DISPLAY, no WAYLAND_DISPLAY) and without a platform chosen by the caller
// (QT_QPA_PLATFORM), picks Qt's offscreen platform, so that a program that draws can still run
// headless. Call before the application object is created.
void UseOffscreenWithoutDisplay();

} // namespace tav::platform
