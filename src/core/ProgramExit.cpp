/*
 * Coordinates the program's end through process-wide atomics and a locked list of hold names.
 * RequestProgramExit records the exit code and, on the first request, starts a timer and posts
 * ExitWhenOutermost to the application's loop. That function posts itself again every 50 ms while
 * holds remain within the time limit or a nested loop runs. It then logs the holds left, marks
 * transfers stopped and ends the loop. Each TExitHold adds its name to the list for as long as it
 * lives.
 */
#include "core/ProgramExit.h"

#include "core/DiagnosticLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace tav {

namespace {

constexpr int kRetryMs = 50;
constexpr int kDefaultHoldLimitMs = 5000;

std::atomic<bool> g_exitRequested{false};
std::atomic<bool> g_transfersStopped{false};
std::atomic<int> g_exitCode{0};
std::atomic<int> g_holdLimitMs{kDefaultHoldLimitMs};
std::mutex g_holdsLock;
QStringList g_holds;
QElapsedTimer g_sinceRequest;

QStringList Holds() {
    const std::lock_guard lock(g_holdsLock);
    // A copy is returned, so the list is not kept locked while the caller reads it.
    return g_holds;
}

void ExitWhenOutermost() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !g_exitRequested.load())
        return;
    const QStringList holds = Holds();
    if (!holds.isEmpty() && g_sinceRequest.elapsed() < g_holdLimitMs.load()) {
        QTimer::singleShot(kRetryMs, app, &ExitWhenOutermost);
        return;
    }
    // 1: the application's own loop; more: a modal box is still unwinding; 0: no loop runs at all
    // (ending then would only make the next loop return at once).
    const int level = QThread::currentThread()->loopLevel();
    if (level > 1) {
        QTimer::singleShot(kRetryMs, app, &ExitWhenOutermost);
        return;
    }
    // With no loop running, the function returns without posting itself again.
    if (level < 1)
        return;
    for (const QString& what : holds)
        PrintLog(1, QStringLiteral("Program exit: no answer in time for ") + what);
    g_transfersStopped.store(true);
    QCoreApplication::exit(g_exitCode.load());
}

} // namespace

void RequestProgramExit(int code) {
    // The code is stored on every call, so the last code given before the exit wins; only the
    // first call starts the timer and posts the check.
    g_exitCode.store(code);
    const bool first = !g_exitRequested.exchange(true);
    if (!first)
        return;
    g_sinceRequest.start();
    // Without an application there is no loop to end, so transfers are marked stopped at once.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), &ExitWhenOutermost);
    else
        g_transfersStopped.store(true);
}

bool ProgramExitRequested() {
    return g_exitRequested.load();
}

bool TransfersStopped() {
    return g_transfersStopped.load();
}

void StopTransfers() {
    g_transfersStopped.store(true);
}

// The holds and the request timer are not touched here; the timer starts again at the next first
// request.
void ResetProgramExit() {
    g_exitRequested.store(false);
    g_transfersStopped.store(false);
    g_exitCode.store(0);
    g_holdLimitMs.store(kDefaultHoldLimitMs);
}

void SetExitHoldLimit(int ms) {
    g_holdLimitMs.store(ms);
}

TExitHold::TExitHold(QString what) : FWhat(std::move(what)) {
    const std::lock_guard lock(g_holdsLock);
    g_holds.append(FWhat);
}

TExitHold::~TExitHold() {
    const std::lock_guard lock(g_holdsLock);
    // removeOne drops a single equal entry, so two holds with the same name each count until both
    // have ended.
    g_holds.removeOne(FWhat);
}

} // namespace tav
