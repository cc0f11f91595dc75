/*
 * Ties waiting steps to the login they started in. The keeper holds the only shared mark and
 * guards hold weak references to it, so ending or replacing the mark makes every guard of that
 * login answer false.
 */
#include "core/SessionGuard.h"

#include "core/DiagnosticLog.h"
#include "core/ProgramExit.h"

#include <utility>

namespace tav {

TSessionGuard::TSessionGuard(std::weak_ptr<TSessionMark> mark, QString step)
    : FMark(std::move(mark)), FStep(std::move(step)) {}

bool TSessionGuard::SessionAlive() const {
    const std::shared_ptr<TSessionMark> mark = FMark.lock();
    return mark && !mark->Ended();
}

bool TSessionGuard::Current() const {
    const bool alive = SessionAlive();
    const bool ending = ProgramExitRequested();
    if (alive && !ending)
        return true;
    if (!FEndLogged) {
        FEndLogged = true;
        // If `alive` is still true here, only the program exit stopped the step, and that choice
        // picks the wording of the single log line.
        PrintLog(7, FStep + (alive ? QStringLiteral(": the desk is ending; the step ends")
                                   : QStringLiteral(": the login ended during the wait; the step ends")));
    }
    return false;
}

TSessionKeeper::TSessionKeeper() : FMark(std::make_shared<TSessionMark>()) {}

TSessionKeeper::~TSessionKeeper() {
    FMark->End();
}

void TSessionKeeper::Renew() {
    // Ending the old mark before dropping it also covers a guard that has it locked at that
    // moment.
    FMark->End();
    FMark = std::make_shared<TSessionMark>();
    ++FNumber;
}

} // namespace tav
