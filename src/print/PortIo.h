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
};

// The operating-system side of a port printer: open a device by name, set its line, write,
// close, wait. Tests derive from it to count probes and pauses.
class TPortIo {
public:
    virtual ~TPortIo() = default;
    // Device path of a stored port name: absolute paths as they are, other names under /dev.
    virtual QString DevicePath(const QString& portName) const;
    // A handle (>= 0) of the device opened for writing, or -1. With `line` the device must be a
    // serial port and is switched to raw bytes with those settings; modem lines are left alone.
    virtual int OpenDevice(const QString& path, const TSerialLine* line);
    // Writes all bytes; false when the device failed or accepted nothing for a long time.
    virtual bool Write(int handle, const QByteArray& bytes);
    // With `discard`, output still queued is dropped first so that closing cannot hang.
    virtual void CloseDevice(int handle, bool discard);
    virtual void Sleep(int milliseconds);
    // Text of the last failure, for the log.
    QString LastError() const { return FLastError; }

protected:
    QString FLastError;
};

} // namespace tav
