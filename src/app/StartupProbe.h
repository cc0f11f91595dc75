#pragma once

class QWidget;
class QLineEdit;

namespace tav::app {

// The start-up benchmark's measuring point. Only when the environment sets TAV_STARTUP_PROBE: once
// `window` has been painted for the first time (its `edit` with it) and that paint is done, a key is
// typed into `edit`
// (through the event queue, behind whatever the program has queued by then), and when the edit has
// taken it, "login page ready" goes to standard error. Without an edit the line follows the paint.
// With TAV_STARTUP_PROBE=exit the program ends right after that line (for tracing the start alone).
// Otherwise it does nothing.
void ArmStartupProbe(QWidget* window, QLineEdit* edit);

} // namespace tav::app
