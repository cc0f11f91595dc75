#include "core/ProgramExit.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace tav {

namespace {

std::atomic<bool> g_exitRequested{false};
std::atomic<int> g_exitCode{0};
constexpr int kRetryMs = 50;

void ExitWhenOutermost() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !g_exitRequested.load())
        return;
    // 1: the application's own loop; more: a wait or a modal box is still unwinding; 0: no loop
    // runs at all (ending then would only make the next loop return at once).
    const int level = QThread::currentThread()->loopLevel();
    if (level > 1)
        QTimer::singleShot(kRetryMs, app, &ExitWhenOutermost);
    else if (level == 1)
        QCoreApplication::exit(g_exitCode.load());
}

} // namespace

void RequestProgramExit(int code) {
    g_exitCode.store(code);
    const bool first = !g_exitRequested.exchange(true);
    if (first && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), &ExitWhenOutermost);
}

bool ProgramExitRequested() {
    return g_exitRequested.load();
}

void ResetProgramExit() {
    g_exitRequested.store(false);
    g_exitCode.store(0);
}

} // namespace tav
