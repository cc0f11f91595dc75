/*
 * Keeps the receipt printer's last known state: jobs call Report, and an idle timer starts a
 * detached AskPrinterState that asks the port or the spooler through the printer thread. FBusy
 * (set by jobs) and FAsking (set while a question is pending) keep idle questions from overlapping
 * a job or each other.
 */
#include "print/PrinterMonitor.h"

#include "core/DiagnosticLog.h"

#include <QCoroFuture>
#include <QPointer>

namespace tav {

TPrinterMonitor::TPrinterMonitor(TPrinterThread& thread, std::function<TPrinterChoice()> choice,
                                 QObject* parent)
    : QObject(parent), FThread(thread), FChoice(std::move(choice)) {
    // Lets EPrinterState travel through queued signal connections.
    qRegisterMetaType<tav::EPrinterState>();
    connect(&FIdle, &QTimer::timeout, this, [this] {
        // A tick is skipped while a job holds the port, a question is pending, or the allowed
        // check says no; with no check set, asking is allowed.
        if (FBusy || FAsking || (FIdleAllowed && !FIdleAllowed()))
            return;
        // A detached step: it catches everything itself.
        [](QPointer<TPrinterMonitor> self) -> QCoro::Task<> {
            try {
                QCoro::Task<EPrinterState> ask = self->AskPrinterState();
                co_await std::move(ask);
            } catch (const std::exception& e) {
                PrintLog(1, QStringLiteral("PrinterMonitor: ") + QString::fromLocal8Bit(e.what()));
            }
        }(this);
    });
}

void TPrinterMonitor::StartIdleAsks(std::function<bool()> allowed, int intervalMs) {
    FIdleAllowed = std::move(allowed);
    FIdle.start(intervalMs);
}

void TPrinterMonitor::Report(EPrinterState state) {
    // Only changes are logged, but every report is emitted.
    if (state != FState)
        PrintLog(
            3,
            QStringLiteral("PrinterMonitor: %1 -> %2").arg(PrinterStateKey(FState), PrinterStateKey(state)));
    FState = state;
    Q_EMIT PrinterStateChanged(state, PrinterStateText(state));
}

QCoro::Task<EPrinterState> TPrinterMonitor::AskPrinterState() {
    const TPrinterChoice choice = Choice();
    if (!choice.Configured) {
        Report(EPrinterState::NotConfigured);
        co_return FState;
    }
    // No target, a running job or a pending question: the last known state is returned without
    // asking.
    if ((!choice.Port && choice.Spooler.isEmpty()) || FBusy || FAsking)
        co_return FState;
    FAsking = true;
    const QPointer<TPrinterMonitor> self(this);
    QFuture<EPrinterState> asked =
        choice.Port ? FThread.AskState(*choice.Port) : FThread.Spooler().AskState(choice.Spooler);
    const EPrinterState state = co_await asked;
    // The monitor was destroyed while waiting: the answer is returned without touching its
    // members.
    if (!self)
        co_return state;
    FAsking = false;
    Report(state);
    co_return state;
}

} // namespace tav
