#pragma once

#include <QString>

namespace tav {

// Ending the program. The end is asked for here; steps that wait see it and end at their next step.
// Steps whose answer must be kept (an order action on its way, a poll's documents) hold the end for
// at most a few seconds; then the application's loop ends once control is back in it (not inside a
// modal box's loop) and every transfer still running stops.

// Marks the program as ending; the application's loop ends when no hold remains (or the holds' time
// is up) and no nested loop runs (checked every 50 ms). Call on the user-interface thread.
void RequestProgramExit(int code = 0);
// True from RequestProgramExit on: no new step starts, waiting steps end. Safe from any thread.
bool ProgramExitRequested();
// True once the end is final: transfers still running stop. Safe from any thread.
bool TransfersStopped();
// Stops every transfer still running, with or without an end asked for (the desk is going).
void StopTransfers();
// A new desk in the same process (a test's next case) starts with no end asked for.
void ResetProgramExit();
// How long the end waits for holds (5 s; tests may shorten it).
void SetExitHoldLimit(int ms);

// Held by a step whose answer must be kept when the desk ends. `what` names it in the log line
// written when the end stops waiting for it.
class TExitHold {
public:
    explicit TExitHold(QString what);
    ~TExitHold();
    TExitHold(const TExitHold&) = delete;
    TExitHold& operator=(const TExitHold&) = delete;

private:
    QString FWhat;
};

} // namespace tav
