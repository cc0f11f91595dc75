/*
 * Drives a serial or parallel receipt printer through a TPortIo. A third mode only collects
 * printed lines into a message pool. Open probes the device, with retries and pauses, then opens
 * it again for writing. Write closes the port on the first failed write, so later print calls do
 * nothing and WriteAll reports the loss. AskStatus reads the status of a parallel port directly.
 * For a serial port it sends three queries and filters the answers.
 */
#include "print/EscPosHandler.h"

#include "core/DiagnosticLog.h"
#include "print/EscPosCommands.h"
#include "print/EucKr.h"
#include "print/PortStatus.h"

#include <QElapsedTimer>

namespace tav {

namespace {
// A null io gets the default TPortIo, so tests can pass their own and callers can pass nothing.
std::unique_ptr<TPortIo> OrDefault(std::unique_ptr<TPortIo> io) {
    return io ? std::move(io) : std::make_unique<TPortIo>();
}
} // namespace

TESCPOSHandler::TESCPOSHandler(const QString& ComPort, quint32 ABaudRate, quint8 AByteSize, quint8 AParity,
                               quint8 AStopBits, quint8 ALineFeed, std::unique_ptr<TPortIo> io)
    : TPrinterHandler(TPrintType::ptComPort),
      FComPort(ComPort), FLine{ABaudRate, AByteSize, AParity, AStopBits}, FLineFeed(ALineFeed),
      FIo(OrDefault(std::move(io))) {}

TESCPOSHandler::TESCPOSHandler(const QString& Lpt, quint8 ALineFeed, std::unique_ptr<TPortIo> io)
    : TPrinterHandler(TPrintType::ptLPT), FComPort(Lpt), FLine{0, 0, 0, 0}, FLineFeed(ALineFeed),
      FIo(OrDefault(std::move(io))) {}

// No port I/O is created in text mode; every use of FIo sits behind FIsOpened or Open's text-mode
// return, and Open never sets FIsOpened here.
TESCPOSHandler::TESCPOSHandler(QStringList* MessagePool)
    : TPrinterHandler(TPrintType::ptText), FLine{0, 0, 0, 0}, FMessagePool(MessagePool) {}

TESCPOSHandler::~TESCPOSHandler() {
    // Closing in the destructor lets a replaced current printer release its device.
    Close();
}

bool TESCPOSHandler::Probe(const QString& path) {
    // Only a serial port has line settings applied; a parallel port is probed with none.
    const TSerialLine* line = PrintType() == TPrintType::ptComPort ? &FLine : nullptr;
    const int handle = FIo->OpenDevice(path, line);
    if (handle < 0)
        return false;
    FIo->CloseDevice(handle, false);
    return true;
}

bool TESCPOSHandler::Open() {
    if (PrintType() == TPrintType::ptText)
        return true;
    if (FIsOpened)
        return true;
    const QString path = FIo->DevicePath(FComPort);
    bool probed = false;
    // Each failed attempt is logged and followed by a pause, the last one included.
    for (int attempt = 1; attempt <= kProbeAttempts && !probed; ++attempt) {
        probed = Probe(path);
        if (!probed) {
            PrintLog(1, QStringLiteral("TESCPOSHandler.Open: %1 attempt %2 failed: %3")
                            .arg(path)
                            .arg(attempt)
                            .arg(FIo->LastError()));
            FIo->Sleep(kProbePauseMs);
        }
    }
    if (!probed)
        return false;
    // The line settings made on the probe stay in force for this handle.
    FComhandle = FIo->OpenDevice(path, nullptr);
    if (FComhandle < 0) {
        PrintLog(1, QStringLiteral("TESCPOSHandler.Open: %1 vanished after the probe: %2")
                        .arg(path, FIo->LastError()));
        return false;
    }
    FIsOpened = true;
    return true;
}

void TESCPOSHandler::Close() {
    if (!FIsOpened)
        return;
    FIo->CloseDevice(FComhandle, false);
    FComhandle = -1;
    FIsOpened = false;
}

void TESCPOSHandler::Write(const QByteArray& bytes) {
    if (!FIsOpened)
        return;
    if (FIo->Write(FComhandle, bytes))
        return;
    // A port that fails mid-print (unplugged adapter, printer off) ends the print: the rest of
    // the receipt is skipped and the port is released instead of hanging on a dead device.
    PrintLog(1, QStringLiteral("TESCPOSHandler: writing to %1 failed, closing the port: %2")
                    .arg(FComPort, FIo->LastError()));
    // After this, FIsOpened is false, so the rest of the receipt's writes return early.
    FIo->CloseDevice(FComhandle, true);
    FComhandle = -1;
    FIsOpened = false;
}

void TESCPOSHandler::AddToPool(const QString& msg) {
    if (FMessagePool)
        FMessagePool->append(msg);
}

void TESCPOSHandler::InitPrinter() {
    // Each receipt starts a fresh capture in the pool.
    if (FMessagePool)
        FMessagePool->clear();
    Write(escpos::kReset);
}

bool TESCPOSHandler::PrintLine(const QString& msg) {
    AddToPool(msg);
    // Returns true even when the port is closed and nothing was sent.
    if (FIsOpened)
        Write(ToEucKr(msg + QStringLiteral("\n\r")));
    return true;
}

void TESCPOSHandler::PrintText(const QString& msg) {
    PrintLine(msg);
}

void TESCPOSHandler::PrintBoldText(const QString& msg) {
    if (FMessagePool) {
        QString plain = msg;
        // The line ending is stripped so that the pool holds plain lines.
        plain.remove(QStringLiteral("\n\r"));
        FMessagePool->append(plain);
    }
    if (!FIsOpened)
        return;
    Write(escpos::kBoldOn + ToEucKr(msg));
    // The reset that follows the text also ends the bold mode.
    Write(escpos::kReset);
}

void TESCPOSHandler::PrintBigText(const QString& msg) {
    // In text mode FIsOpened stays false, so big text returns here and never reaches the pool.
    if (!FIsOpened)
        return;
    Write(escpos::kBigMode);
    PrintLine(msg);
    Write(escpos::kReset);
}

void TESCPOSHandler::PrintReverseText(const QString& msg) {
    AddToPool(msg);
    if (FIsOpened)
        Write(escpos::kReverseOn + ToEucKr(msg) + escpos::kReverseOff);
}

void TESCPOSHandler::PrintLogo() {
    if (!FIsOpened)
        return;
    // FLineFeed blank lines are fed before the cut; with 0, none are fed.
    for (int i = 0; i < FLineFeed; ++i)
        PrintLine(QStringLiteral(" "));
}

void TESCPOSHandler::Cut() {
    Write(escpos::kCut);
}

} // namespace tav

namespace tav {

int TESCPOSHandler::ReadStatusByte(int limitMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // One limit covers all skipped bytes: with limitMs 500 and noise read at 200 ms, the next
        // read waits at most 300 ms.
        const int left = limitMs - static_cast<int>(waited.elapsed());
        if (left <= 0)
            return -1;
        const int byte = FIo->ReadByte(FComhandle, left);
        if (byte < 0)
            return -1;
        // Anything that is not a status answer (automatic reports, noise) is passed over.
        if (IsStatusByte(static_cast<quint8>(byte)))
            return byte;
    }
}

EPrinterState TESCPOSHandler::AskStatus(int limitMs) {
    if (!FIsOpened)
        return EPrinterState::Offline;
    const QString path = FIo->DevicePath(FComPort);
    // A parallel device answers through a line status read rather than through printer queries.
    if (IsLinePrinterDevice(path)) {
        int status = 0;
        if (FIo->LineStatus(FComhandle, &status))
            return DecodeLinePrinterStatus(status);
        return EPrinterState::Unknown;
    }
    // Clearing pending input keeps an earlier reply from being taken as an answer to these
    // queries.
    FIo->DropInput(FComhandle);
    quint8 answers[3] = {};
    const int questions[3] = {1, 2, 4};
    // Each answer gets its own full limitMs, so the worst case is about three times the limit; a
    // failed write gives Offline and a missing answer gives Unknown.
    for (int i = 0; i < 3; ++i) {
        if (!FIo->Write(FComhandle, StatusQuestion(questions[i])))
            return EPrinterState::Offline;
        const int byte = ReadStatusByte(limitMs);
        if (byte < 0)
            return EPrinterState::Unknown;
        answers[i] = static_cast<quint8>(byte);
    }
    return DecodeEscPosStatus(answers[0], answers[1], answers[2]);
}

bool TESCPOSHandler::WriteAll(const QByteArray& bytes) {
    if (!FIsOpened)
        return false;
    // Write closes the port on failure, so FIsOpened tells whether the bytes went out.
    Write(bytes);
    return FIsOpened;
}

} // namespace tav
