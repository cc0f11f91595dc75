#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace tav::vprinter {

// A receipt printer at the end of a pseudo-terminal: the desk writes to the terminal side as to
// a serial port, and everything it sends is collected here. The terminal side is kept open by
// this object as well, so that it never hangs up between the desk's open and close.
class TPseudoTerminalPrinter {
public:
    TPseudoTerminalPrinter() = default;
    ~TPseudoTerminalPrinter();
    TPseudoTerminalPrinter(const TPseudoTerminalPrinter&) = delete;
    TPseudoTerminalPrinter& operator=(const TPseudoTerminalPrinter&) = delete;

    // Creates the pair and starts collecting; `linkPath`, when given, becomes a symbolic link to
    // the terminal device. False with `error` set when the system gives no pseudo-terminal.
    bool Start(QString* error, const QString& linkPath = {});
    // Closes both sides: a writer still holding the device gets an error on its next write.
    void Stop();
    bool IsRunning() const { return FRunning; }

    // The device the desk is told to print to.
    const QString& DevicePath() const { return FDevicePath; }
    QByteArray Received() const;
    QByteArray TakeReceived();
    // Waits until no byte has arrived for `quietMs` since the call or the last byte, whichever is
    // later (true), or until `timeoutMs` passed (false).
    bool WaitForQuiet(int quietMs, int timeoutMs) const;
    // Called on the reading thread for every piece that arrives.
    void SetOnData(std::function<void(const QByteArray&)> onData) { FOnData = std::move(onData); }

private:
    void ReadLoop();

    int FMaster = -1;
    int FSlave = -1;
    QString FDevicePath;
    QString FLinkPath;
    std::atomic<bool> FRunning{false};
    std::thread FReader;
    mutable std::mutex FLock;
    QByteArray FReceived;
    std::atomic<qint64> FLastDataMs{0};
    std::function<void(const QByteArray&)> FOnData;
};

} // namespace tav::vprinter
