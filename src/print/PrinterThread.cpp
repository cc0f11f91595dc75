#include "print/PrinterThread.h"

#include "core/DiagnosticLog.h"
#include "print/EscPosHandler.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace tav {

namespace {
quint8 Byte(int value) {
    return static_cast<quint8>(std::clamp(value, 0, 255));
}

bool SameTarget(const TPortTarget& a, const TPortTarget& b) {
    return a.Type == b.Type && a.Port == b.Port && a.Line.BaudRate == b.Line.BaudRate &&
           a.Line.ByteSize == b.Line.ByteSize && a.Line.Parity == b.Line.Parity &&
           a.Line.StopBits == b.Line.StopBits;
}
} // namespace

std::optional<TPortTarget> PortTargetOf(const TPrintSetting& setting) {
    if (setting.Port.trimmed().isEmpty())
        return std::nullopt;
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
    FPool.setExpiryTimeout(-1);
}

TPrinterThread::~TPrinterThread() {
    FPool.waitForDone();
    CloseSession();
}

void TPrinterThread::CloseSession() {
    FSession.reset();
    FKept.reset();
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
    std::optional<bool> answered;
    {
        const std::lock_guard<std::mutex> hold(FLock);
        const auto known = FAnswers.find(port);
        if (known != FAnswers.end())
            answered = known->second;
    }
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
        CloseSession();
        EPrinterState failure = EPrinterState::Offline;
        std::unique_ptr<TESCPOSHandler> printer = OpenPort(target, &failure);
        return printer ? Ask(*printer) : failure;
    });
}

QFuture<EPrinterState> TPrinterThread::Begin(TPortTarget target) {
    return QtConcurrent::run(&FPool, [this, target] {
        if (FSession && FKept && SameTarget(FSessionTarget, target) &&
            FKept->Since.elapsed() <= kKeptOpenMs) {
            const EPrinterState after = FKept->After;
            FKept.reset();
            return after;
        }
        CloseSession();
        EPrinterState failure = EPrinterState::Offline;
        std::unique_ptr<TESCPOSHandler> printer = OpenPort(target, &failure);
        if (!printer)
            return failure;
        const EPrinterState state = Ask(*printer);
        if (PrinterAcceptsJobs(state)) {
            FSession = std::move(printer);
            FSessionTarget = target;
        }
        return state;
    });
}

QFuture<TPortJobResult> TPrinterThread::Finish(QByteArray bytes, bool keepOpen) {
    return QtConcurrent::run(&FPool, [this, bytes, keepOpen] {
        TPortJobResult result;
        FKept.reset();
        std::unique_ptr<TESCPOSHandler> printer = std::move(FSession);
        if (!printer) {
            result.After = EPrinterState::Offline;
            return result;
        }
        result.Written = printer->WriteAll(bytes);
        result.After = result.Written ? Ask(*printer) : EPrinterState::Offline;
        if (keepOpen && result.Printed()) {
            FSession = std::move(printer);
            FKept.emplace();
            FKept->After = result.After;
            FKept->Since.start();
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
        result.After = result.Written ? EPrinterState::Unknown : EPrinterState::Offline;
        return result;
    });
}

QFuture<void> TPrinterThread::Abandon() {
    return QtConcurrent::run(&FPool, [this] { CloseSession(); });
}

} // namespace tav
