#pragma once

#include "core/AppInfo.h"
#include "print/PortIo.h"
#include "print/PrinterHandler.h"
#include "print/PrinterState.h"
#include "print/SpoolerJobs.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFuture>
#include <QThreadPool>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tav {

class TESCPOSHandler;

// A port printer as the printer thread reaches it.
struct TPortTarget {
    TPrintType Type = TPrintType::ptComPort;
    QString Port;
    TSerialLine Line;
    bool operator==(const TPortTarget&) const = default;
};
// The port printer a stored set-up describes; none for a spooler printer or no set-up.
std::optional<TPortTarget> PortTargetOf(const TPrintSetting& setting);

// How one job on a port printer ended.
struct TPortJobResult {
    EPrinterState After = EPrinterState::Unknown;
    bool Written = false;
    // Every byte written and the printer, asked again, fine (or unable to say).
    bool Printed() const { return Written && PrinterAcceptsJobs(After); }
};

// The one thread on which every port printer is opened, asked and written. Nothing here runs on
// the user-interface thread; each call gives a future to await. Whether a printer answers status
// questions is remembered per port: a printer that never answered costs the wait once, and later
// counts as "no status support"; one that answered before and is silent now is off line.
class TPrinterThread {
public:
    TPrinterThread();
    ~TPrinterThread();
    TPrinterThread(const TPrinterThread&) = delete;
    TPrinterThread& operator=(const TPrinterThread&) = delete;

    // How long the printer has to answer a status question.
    static constexpr int kStatusLimitMs = 1500;

    // Opens the port, asks, closes.
    QFuture<EPrinterState> AskState(TPortTarget target);
    // Opens the port and asks; the port stays open for Finish when the printer may take a job.
    // Right after a Finish that kept the same port open, its answer after that job stands for
    // this one's: nothing reached the printer in between.
    QFuture<EPrinterState> Begin(TPortTarget target);
    // Writes the job on the port Begin opened and asks again. The port closes, unless `keepOpen`
    // and the printer took the job: the next copy's Begin then goes on from here.
    QFuture<TPortJobResult> Finish(QByteArray bytes, bool keepOpen = false);
    // How long a port kept open by Finish stays usable for the next Begin.
    static constexpr int kKeptOpenMs = 1000;
    // Closes a port Begin left open without writing.
    QFuture<void> Abandon();
    // Opens the port, writes and closes, asking nothing (the set-up's test print). Not written:
    // `After` says why (no permission, or off line when the port cannot be opened or written).
    QFuture<TPortJobResult> WriteOnce(TPortTarget target, QByteArray bytes);
    // Forgets what a port's printer was known to answer (a new set-up).
    void ForgetPrinter(const QString& port);
    // For tests: the system calls behind the port (default: the real devices).
    void SetPortIoMaker(std::function<std::unique_ptr<TPortIo>()> maker);
    // Spooler printers' jobs, on a thread of their own.
    TSpoolerJobs& Spooler() { return FSpooler; }

private:
    std::unique_ptr<TESCPOSHandler> OpenPort(const TPortTarget& target, EPrinterState* failure);
    EPrinterState Ask(TESCPOSHandler& printer);
    void CloseSession();

    QThreadPool FPool;
    std::mutex FLock;
    std::map<QString, bool> FAnswers;
    std::function<std::unique_ptr<TPortIo>()> FIoMaker;
    // The port between Begin and Finish, or kept open by Finish for the next copy (printer thread
    // only).
    struct TOpenPort {
        std::unique_ptr<TESCPOSHandler> Printer;
        TPortTarget Target;
        // Kept open by Finish: the printer's answer after that job, and since when.
        struct TKept {
            EPrinterState After = EPrinterState::Unknown;
            QElapsedTimer Since;
        };
        std::optional<TKept> Kept;
    };
    std::optional<TOpenPort> FOpen;
    TSpoolerJobs FSpooler;
};

} // namespace tav
