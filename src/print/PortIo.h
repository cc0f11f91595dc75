#pragma once

#include <QByteArray>
#include <QString>

namespace tav {

// Line settings of a serial printer, in the stored codings: parity 0 none, 1 odd, 2 even,
// 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two. Baud rate 0 keeps the port's rate.
struct TSerialLine {
    quint32 BaudRate = 9600;
    quint8 ByteSize = 8;
    quint8 Parity = 0;
    quint8 StopBits = 0;
    bool operator==(const TSerialLine&) const = default;
};

// The operating-system side of a port printer: open a device by name, set its line, write,
// close, wait. Tests derive from it to count probes and pauses.
class TPortIo {
public:
    virtual ~TPortIo() = default;
    // Device path of a stored port name: absolute paths as they are, other names under /dev.
    virtual QString DevicePath(const QString& portName) const;
    // A handle (>= 0) of the device opened for writing (and reading where the device allows, for
    // status answers), or -1. With `line` the device must be a
    // serial port and is switched to raw bytes with those settings; modem lines are left alone.
    virtual int OpenDevice(const QString& path, const TSerialLine* line);
    // Writes all bytes; false when the device failed or accepted nothing for a long time.
    virtual bool Write(int handle, const QByteArray& bytes);
    // With `discard`, output still queued is dropped first so that closing cannot hang.
    virtual void CloseDevice(int handle, bool discard);
    virtual void Sleep(int milliseconds);
    // One byte the device sent, waiting at most `timeoutMs`; -1 when none came.
    virtual int ReadByte(int handle, int timeoutMs);
    // Drops bytes the device sent earlier (late answers of an earlier question).
    virtual void DropInput(int handle);
    // The line-printer driver's status byte (LPGETSTATUS); false when the device has none.
    virtual bool LineStatus(int handle, int* status);
    // Text of the last failure, for the log.
    QString LastError() const { return FLastError; }
    // True when the last failure was a refused permission (the user is not in the port's group).
    bool LastDenied() const { return FLastDenied; }

protected:
    QString FLastError;
    bool FLastDenied = false;
};

} // namespace tav
