#pragma once

#include "print/PortIo.h"
#include "print/PrinterHandler.h"
#include "print/PrinterState.h"

#include <QStringList>
#include <memory>

namespace tav {

// A POS receipt printer reached through a port device: ESC/POS commands and EUC-KR text written
// straight to a serial or parallel port. The capture kind writes nothing and only collects the
// printed texts in a caller-owned list.
class TESCPOSHandler : public TPrinterHandler {
public:
    // Serial printer.
    TESCPOSHandler(const QString& ComPort, quint32 ABaudRate, quint8 AByteSize, quint8 AParity,
                   quint8 AStopBits, quint8 ALineFeed, std::unique_ptr<TPortIo> io = nullptr);
    // Parallel printer.
    TESCPOSHandler(const QString& Lpt, quint8 ALineFeed, std::unique_ptr<TPortIo> io = nullptr);
    // Capture printer: texts go to `MessagePool` (not owned), nothing is written anywhere.
    explicit TESCPOSHandler(QStringList* MessagePool);
    ~TESCPOSHandler() override;

    const QString& ComPort() const { return FComPort; }
    bool IsOpened() const { return FIsOpened; }
    quint8 LineFeed() const { return FLineFeed; }

    bool PrintLine(const QString& msg) override;
    QString GetPortName() const override { return FComPort; }
    int GetMaxCharCnt() const override { return kReceiptColumns; }
    void Cut() override;
    void PrintText(const QString& msg) override;
    void PrintBigText(const QString& msg) override;
    void PrintReverseText(const QString& msg) override;
    void PrintBoldText(const QString& msg) override;
    // Three probes one second apart; true once the port is open (a capture printer at once).
    bool Open() override;
    void Close() override;
    void InitPrinter() override;
    void PrintLogo() override;

    // The printer's real-time status on the open port: LPGETSTATUS on a line-printer device, the
    // questions DLE EOT 1, 2 and 4 elsewhere. Unknown when no valid answer came within `limitMs`
    // (a printer without status support, or one that is switched off).
    EPrinterState AskStatus(int limitMs);
    // Writes `bytes` to the open port; false when the port is not open or the write failed (the
    // port is then closed).
    bool WriteAll(const QByteArray& bytes);
    // After a failed Open: whether the system refused the permission to open the port.
    bool OpenDenied() const { return FIo && FIo->LastDenied(); }

    // Pause after a failed probe, in milliseconds.
    static constexpr int kProbePauseMs = 1000;
    static constexpr int kProbeAttempts = 3;

private:
    void Write(const QByteArray& bytes);
    void AddToPool(const QString& msg);
    bool Probe(const QString& path);
    int ReadStatusByte(int limitMs);

    QString FComPort;
    TSerialLine FLine;
    quint8 FLineFeed = 0;
    int FComhandle = -1;
    bool FIsOpened = false;
    QStringList* FMessagePool = nullptr;
    std::unique_ptr<TPortIo> FIo;
};

} // namespace tav
