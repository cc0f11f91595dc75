#pragma once

namespace tav {

// Ending the program while the user-interface thread may be inside a nested wait (a request kept
// responsive, a poll, a modal box). Ending the application's loop from inside a nested loop would
// make every later nested loop return at once; so the end is asked for here, every wait and
// transfer sees it and stops, and the application's loop is ended only once control is back in it.

// Marks the program as ending and ends the application's event loop as soon as no nested loop runs
// (checked again every 50 ms). Call on the user-interface thread.
void RequestProgramExit(int code = 0);
// True from RequestProgramExit on: transfers stop, waits and cycles end early. Safe from any thread.
bool ProgramExitRequested();
// A new desk in the same process (a test's next case) starts with no end asked for.
void ResetProgramExit();

} // namespace tav
