#pragma once

#include "print/PrinterState.h"
#include "print/PrinterThread.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace tav {

// Which printer the desk prints on now.
struct TPrinterChoice {
    bool Configured = false;
    // Set for a port printer; a configured printer without it is a spooler printer.
    std::optional<TPortTarget> Port;
    // The spooler printer's name, for a spooler printer.
    QString Spooler = {};
};

// The desk's knowledge of its receipt printer's state. Jobs report what the printer said before
// and after them; while idle the printer is asked every minute. Every report is emitted, so that a
// status line and the settings tab follow it.
class TPrinterMonitor : public QObject {
    Q_OBJECT
public:
    TPrinterMonitor(TPrinterThread& thread, std::function<TPrinterChoice()> choice,
                    QObject* parent = nullptr);

    static constexpr int kIdleAskMs = 60000;

    EPrinterState State() const { return FState; }
    TPrinterChoice Choice() const { return FChoice ? FChoice() : TPrinterChoice{}; }
    // Asks the printer now (on the printer thread) and reports the answer; while a job runs, the
    // job's last report stands.
    QCoro::Task<EPrinterState> AskPrinterState();
    // A job's report.
    void Report(EPrinterState state);
    // While a job holds the port, idle questions wait.
    void SetBusy(bool busy) { FBusy = busy; }
    bool Busy() const { return FBusy; }
    // `allowed` says whether the idle question may open the port now (printing switched on: the
    // restaurant's POS program may share the port and is not disturbed otherwise).
    void StartIdleAsks(std::function<bool()> allowed, int intervalMs = kIdleAskMs);
    void StopIdleAsks() { FIdle.stop(); }

Q_SIGNALS:
    void PrinterStateChanged(tav::EPrinterState state, QString reasonText);

private:
    TPrinterThread& FThread;
    std::function<TPrinterChoice()> FChoice;
    EPrinterState FState = EPrinterState::Unknown;
    bool FBusy = false;
    bool FAsking = false;
    std::function<bool()> FIdleAllowed;
    QTimer FIdle;
};

} // namespace tav
