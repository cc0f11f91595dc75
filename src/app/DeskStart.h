#pragma once

namespace tav::app {

// The desk's entry sequence: the single-instance lock (a second start asks the running desk to come
// to the front and ends), the updater's turn, the windows, the message loop. Returns the exit code.
int RunDesk(int argc, char* argv[]);

} // namespace tav::app
