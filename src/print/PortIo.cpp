/*
 * Implements the port printer's system side over Linux file descriptors. Devices are opened
 * non-blocking; serial lines are switched to raw bytes through termios; writes and reads turn "try
 * again" into a poll wait, bounded by kWriteStallMs for writes and by the caller's deadline for
 * reads; the parallel driver's status comes from LPGETSTATUS. Failures store strerror text in
 * FLastError, and OpenDevice also records whether permission was refused, for the caller's log and
 * messages.
 */
#include "print/PortIo.h"

#include "print/SerialSpeed.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tav {

namespace {
// A printer that takes no byte for this long counts as gone (paper out with flow control held,
// cable pulled): the print ends instead of freezing the desk.
constexpr int kWriteStallMs = 5000;

// Only the listed standard rates have termios constants here; any other rate returns false and
// OpenDevice sets it by number after tcsetattr.
bool SpeedOf(quint32 baud, speed_t& speed) {
    switch (baud) {
    case 110:
        speed = B110;
        return true;
    case 300:
        speed = B300;
        return true;
    case 600:
        speed = B600;
        return true;
    case 1200:
        speed = B1200;
        return true;
    case 2400:
        speed = B2400;
        return true;
    case 4800:
        speed = B4800;
        return true;
    case 9600:
        speed = B9600;
        return true;
    case 19200:
        speed = B19200;
        return true;
    case 38400:
        speed = B38400;
        return true;
    case 57600:
        speed = B57600;
        return true;
    case 115200:
        speed = B115200;
        return true;
    case 230400:
        speed = B230400;
        return true;
    default:
        return false;
    }
}

// Any value other than 5, 6 or 7, including 0 or 9, gives eight data bits.
tcflag_t SizeFlag(quint8 byteSize) {
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Reads errno at the call, so it must come before any call that may change errno, which is why the
// failure paths below take the text before ::close.
QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

// For example " ttyUSB0 " becomes "/dev/ttyUSB0", while "/dev/serial/by-id/usb-x" is kept as it
// is.
QString TPortIo::DevicePath(const QString& portName) const {
    const QString name = portName.trimmed();
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/dev/") + name;
}

int TPortIo::OpenDevice(const QString& path, const TSerialLine* line) {
    // Reset first so a successful open leaves no earlier failure behind.
    FLastError.clear();
    FLastDenied = false;
    // Never create anything: a missing device is a failure, not a new file. Read and write where
    // the device allows it (status answers come back the same way); a write-only device is
    // written only.
    const int common = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const QByteArray native = path.toLocal8Bit();
    int fd = ::open(native.constData(), O_RDWR | common);
    // The write-only retry is for non-serial devices that exist but refuse reading; a serial port
    // must open read-write.
    if (fd < 0 && !line && errno != ENOENT)
        fd = ::open(native.constData(), O_WRONLY | common);
    if (fd < 0) {
        // Reflects the errno of the last attempt, the write-only retry when there was one.
        FLastDenied = errno == EACCES || errno == EPERM;
        FLastError = ErrnoText();
        return -1;
    }
    if (!line)
        return fd;
    termios tio{};
    // Fails on a device that is not a terminal, so a non-serial path given with a line is refused
    // here.
    if (::tcgetattr(fd, &tio) != 0) {
        FLastError = ErrnoText();
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&tio);
    speed_t speed = 0;
    // Baud rate 0 leaves the speed tcgetattr read.
    if (line->BaudRate != 0 && SpeedOf(line->BaudRate, speed)) {
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
    }
    // Every framing bit is cleared before the stored ones are set, so earlier settings of the port
    // do not linger; with CRTSCTS cleared there is no hardware flow control, and CLOCAL ignores
    // the modem lines.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR | CRTSCTS);
    tio.c_cflag |= SizeFlag(line->ByteSize) | CLOCAL | CREAD;
    // Mark parity is odd plus CMSPAR (stored 3), space parity even plus CMSPAR (stored 4).
    switch (line->Parity) {
    case 1:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        tio.c_cflag |= PARENB;
        break;
    case 3:
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // One and a half stop bits exist only with 5 data bits; POSIX offers two instead.
    if (line->StopBits != 0)
        tio.c_cflag |= CSTOPB;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        FLastError = ErrnoText();
        ::close(fd);
        return -1;
    }
    // Rates without a constant of their own are set by number.
    if (line->BaudRate != 0 && !SpeedOf(line->BaudRate, speed) && !SetAnySpeed(fd, line->BaudRate)) {
        // For example 250000 baud has no constant in SpeedOf, so it reaches SetAnySpeed; if the
        // port refuses it, the handle is closed and the open fails.
        FLastError = QStringLiteral("the port does not take %1 baud").arg(line->BaudRate);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Empty `bytes` returns true without writing. A partial write advances `done` and loops; the stall
// limit applies to each wait, so a printer that keeps taking a few bytes may take longer in total.
bool TPortIo::Write(int handle, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(handle, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write or "try again" falls through to wait for room.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            FLastError = ErrnoText();
            return false;
        }
        pollfd p{handle, POLLOUT, 0};
        const int ready = ::poll(&p, 1, kWriteStallMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout gives the stall text; a failed poll or an error, hangup or invalid flag gives
        // the device text.
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            FLastError = ready == 0 ? QStringLiteral("the printer took no data for %1 ms").arg(kWriteStallMs)
                                    : QStringLiteral("the device reported an error");
            return false;
        }
    }
    return true;
}

// A negative handle does nothing, so closing a port that never opened is harmless; the flush
// applies to terminals only.
void TPortIo::CloseDevice(int handle, bool discard) {
    if (handle < 0)
        return;
    if (discard && ::isatty(handle))
        ::tcflush(handle, TCOFLUSH);
    ::close(handle);
}

void TPortIo::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Returns 0 to 255, or -1. The deadline is fixed on entry, so retries after interrupts or empty
// reads never lengthen the total wait; with timeoutMs 0 there is one read attempt.
int TPortIo::ReadByte(int handle, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(handle, &byte, 1);
        if (n == 1)
            return byte;
        if (n == 0)
            return -1; // the other side hung up
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            FLastError = ErrnoText();
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd p{handle, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return -1;
    }
}

// The non-terminal path reads until read stops returning bytes, so it needs the non-blocking
// handle OpenDevice makes; otherwise the last read would block.
void TPortIo::DropInput(int handle) {
    if (::isatty(handle)) {
        ::tcflush(handle, TCIFLUSH);
        return;
    }
    unsigned char buffer[64];
    while (::read(handle, buffer, sizeof buffer) > 0) {
    }
}

// The ioctl fails on devices that are not line printers; `status` is then left untouched.
bool TPortIo::LineStatus(int handle, int* status) {
    int value = 0;
    if (::ioctl(handle, LPGETSTATUS, &value) != 0) {
        FLastError = ErrnoText();
        return false;
    }
    *status = value;
    return true;
}

} // namespace tav
