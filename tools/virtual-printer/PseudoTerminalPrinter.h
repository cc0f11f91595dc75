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
    // What the printer does with a status question (DLE EOT 1, 2, 4) and with the receipt bytes.
    enum class TMode {
        Ready,     // answers "on line, paper in"; prints
        NearEnd,   // answers "paper near end"; prints
        PaperEnd,  // answers "paper end"; prints nothing
        CoverOpen, // answers "cover open"; prints nothing
        Offline,   // answers nothing and prints nothing (switched off)
        NoStatus,  // answers nothing and prints (a printer without status support)
    };
    // The mode named on the command line or typed at run time ("ready", "near-end", "paper-end",
    // "cover-open", "offline", "no-status"); false for another word.
    static bool ModeFromName(const QString& name, TMode* mode);
    // The three answer bytes to DLE EOT 1, 2 and 4 in `mode`; empty when it answers nothing.
    static QByteArray StatusAnswers(TMode mode);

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
    // Switches the printer while it runs; effective for the next byte that arrives.
    void SetMode(TMode mode) { FMode = mode; }
    TMode Mode() const { return FMode; }
    // Status questions answered (or left unanswered) since the start.
    int StatusQuestions() const { return FQuestions; }
    // The printed bytes: status questions are not part of them, nor bytes sent while the printer
    // could not print.
    QByteArray Received() const;
    QByteArray TakeReceived();
    // Waits until no byte has arrived for `quietMs` since the call or the last byte, whichever is
    // later (true), or until `timeoutMs` passed (false).
    bool WaitForQuiet(int quietMs, int timeoutMs) const;
    // Called on the reading thread for every piece that arrives.
    void SetOnData(std::function<void(const QByteArray&)> onData) { FOnData = std::move(onData); }

private:
    void ReadLoop();
    // Splits status questions from printed bytes; answers them; returns what reaches the paper.
    QByteArray TakeQuestions(const QByteArray& piece);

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
    std::atomic<TMode> FMode{TMode::Ready};
    std::atomic<int> FQuestions{0};
    // Bytes of a question split across two reads (reading thread only).
    QByteArray FPending;
};

} // namespace tav::vprinter
