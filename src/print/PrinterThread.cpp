/*
 * Runs every port-printer open, status question and write on a pool limited to one thread, so work
 * on a port never overlaps. Each public call queues a lambda and returns its future. FOpen carries
 * an open port from Begin to Finish, and from a Finish that kept it to the next Begin. AskState,
 * WriteOnce, Abandon and a Begin that cannot reuse FOpen close it first. FAnswers is guarded by
 * FLock because ForgetPrinter runs on the caller's thread; it records per port whether the printer
 * ever answered a status question.
 */
#include "print/PrinterThread.h"

#include "core/DiagnosticLog.h"
#include "print/EscPosHandler.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace tav {

namespace {
// Stored codings outside a byte are clamped: 300 becomes 255 and -1 becomes 0.
quint8 Byte(int value) {
    return static_cast<quint8>(std::clamp(value, 0, 255));
}

} // namespace

std::optional<TPortTarget> PortTargetOf(const TPrintSetting& setting) {
    if (setting.Port.trimmed().isEmpty())
        return std::nullopt;
    // Only serial and device-file types give a target; any other type, such as a print queue,
    // gives none.
    if (setting.PrintType == static_cast<int>(TPrintType::ptComPort))
        return TPortTarget{TPrintType::ptComPort, setting.Port,
                           TSerialLine{setting.BaudRate, Byte(setting.ByteSize), Byte(setting.ParityBit),
                                       Byte(setting.StopBit)}};
    if (setting.PrintType == static_cast<int>(TPrintType::ptLPT))
        return TPortTarget{TPrintType::ptLPT, setting.Port, TSerialLine{}};
    return std::nullopt;
}

TPrinterThread::TPrinterThread() {
    // One thread, kept for the desk's life: jobs and questions never overlap on a port.
    FPool.setMaxThreadCount(1);
    // -1 keeps the single worker from expiring, so it lives as long as this object.
    FPool.setExpiryTimeout(-1);
}

TPrinterThread::~TPrinterThread() {
    // Queued work may still use FOpen, so it is waited for before the session closes.
    FPool.waitForDone();
    CloseSession();
}

void TPrinterThread::CloseSession() {
    FOpen.reset();
}

void TPrinterThread::SetPortIoMaker(std::function<std::unique_ptr<TPortIo>()> maker) {
    FIoMaker = std::move(maker);
}

void TPrinterThread::ForgetPrinter(const QString& port) {
    const std::lock_guard<std::mutex> hold(FLock);
    FAnswers.erase(port);
}

std::unique_ptr<TESCPOSHandler> TPrinterThread::OpenPort(const TPortTarget& target, EPrinterState* failure) {
    std::unique_ptr<TPortIo> io = FIoMaker ? FIoMaker() : nullptr;
    std::unique_ptr<TESCPOSHandler> printer =
        target.Type == TPrintType::ptLPT
            ? std::make_unique<TESCPOSHandler>(target.Port, 0, std::move(io))
            : std::make_unique<TESCPOSHandler>(target.Port, target.Line.BaudRate, target.Line.ByteSize,
                                               target.Line.Parity, target.Line.StopBits, 0, std::move(io));
    if (printer->Open())
        return printer;
    *failure = printer->OpenDenied() ? EPrinterState::NoPermission : EPrinterState::Offline;
    PrintLog(1, QStringLiteral("PrinterThread: %1 cannot be opened (%2)")
                    .arg(target.Port, PrinterStateKey(*failure)));
    return nullptr;
}

EPrinterState TPrinterThread::Ask(TESCPOSHandler& printer) {
    const QString port = printer.ComPort();
    // The lock covers only the map lookups, not AskStatus, which can wait up to kStatusLimitMs.
    // ForgetPrinter is therefore never held up by a question.
    std::optional<bool> answered;
    {
        const std::lock_guard<std::mutex> hold(FLock);
        const auto known = FAnswers.find(port);
        if (known != FAnswers.end())
            answered = known->second;
    }
    // Three cases follow. A port marked silent is not asked again. A port with no record is asked,
    // and silence marks it silent. A port that answered before and is now silent counts as
    // Offline.
    if (answered == false)
        return EPrinterState::NoStatusSupport;
    const EPrinterState state = printer.AskStatus(kStatusLimitMs);
    if (state != EPrinterState::Unknown) {
        const std::lock_guard<std::mutex> hold(FLock);
        FAnswers[port] = true;
        return state;
    }
    if (answered == true)
        return EPrinterState::Offline;
    PrintLog(3,
             QStringLiteral("PrinterThread: %1 answers no status question; printed when written").arg(port));
    const std::lock_guard<std::mutex> hold(FLock);
    FAnswers[port] = false;
    return EPrinterState::NoStatusSupport;
}

QFuture<EPrinterState> TPrinterThread::AskState(TPortTarget target) {
    return QtConcurrent::run(&FPool, [this, target] {
        // Drops any port left open by Begin or kept by Finish, so this open does not meet a port
        // already in use.
        CloseSession();
        EPrinterState failure = EPrinterState::Offline;
        std::unique_ptr<TESCPOSHandler> printer = OpenPort(target, &failure);
        return printer ? Ask(*printer) : failure;
    });
}

QFuture<EPrinterState> TPrinterThread::Begin(TPortTarget target) {
    return QtConcurrent::run(&FPool, [this, target] {
        // If Finish kept the same target at t=0, a Begin at 800 ms reuses the port and returns the
        // answer given after that job. A Begin at 1200 ms closes the port and reopens it. Clearing
        // Kept turns the port back into a plain Begin-to-Finish session.
        if (FOpen && FOpen->Kept && FOpen->Target == target && FOpen->Kept->Since.elapsed() <= kKeptOpenMs) {
            const EPrinterState after = FOpen->Kept->After;
            FOpen->Kept.reset();
            return after;
        }
        CloseSession();
        EPrinterState failure = EPrinterState::Offline;
        std::unique_ptr<TESCPOSHandler> printer = OpenPort(target, &failure);
        if (!printer)
            return failure;
        const EPrinterState state = Ask(*printer);
        // The port stays open only when a job may follow; otherwise `printer` is destroyed at the
        // end of the lambda.
        if (PrinterAcceptsJobs(state))
            FOpen = TOpenPort{std::move(printer), target, std::nullopt};
        return state;
    });
}

QFuture<TPortJobResult> TPrinterThread::Finish(QByteArray bytes, bool keepOpen) {
    return QtConcurrent::run(&FPool, [this, bytes, keepOpen] {
        TPortJobResult result;
        // Taking FOpen out means the port closes when `open` goes out of scope, unless it is moved
        // back below.
        std::optional<TOpenPort> open = std::exchange(FOpen, std::nullopt);
        // A Finish without a Begin that left a port open writes nothing and reports Offline.
        if (!open) {
            result.After = EPrinterState::Offline;
            return result;
        }
        result.Written = open->Printer->WriteAll(bytes);
        // A failed write is reported as Offline without asking the printer.
        result.After = result.Written ? Ask(*open->Printer) : EPrinterState::Offline;
        if (keepOpen && result.Printed()) { // otherwise the port closes here
            open->Kept.emplace();
            open->Kept->After = result.After;
            open->Kept->Since.start();
            FOpen = std::move(open);
        }
        return result;
    });
}

QFuture<TPortJobResult> TPrinterThread::WriteOnce(TPortTarget target, QByteArray bytes) {
    return QtConcurrent::run(&FPool, [this, target, bytes] {
        CloseSession();
        TPortJobResult result;
        result.After = EPrinterState::Offline;
        std::unique_ptr<TESCPOSHandler> printer = OpenPort(target, &result.After);
        if (!printer)
            return result;
        result.Written = printer->WriteAll(bytes);
        // Nothing is asked, so After is Unknown, for which Printed() is false; callers of
        // WriteOnce must look at Written instead.
        result.After = result.Written ? EPrinterState::Unknown : EPrinterState::Offline;
        return result;
    });
}

QFuture<void> TPrinterThread::Abandon() {
    // Queued on the same thread, so the close happens after any Begin already queued.
    return QtConcurrent::run(&FPool, [this] { CloseSession(); });
}

} // namespace tav
