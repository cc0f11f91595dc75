#include "print/PortIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tav {

namespace {
// A printer that takes no byte for this long counts as gone (paper out with flow control held,
// cable pulled): the print ends instead of freezing the desk.
constexpr int kWriteStallMs = 5000;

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

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

QString TPortIo::DevicePath(const QString& portName) const {
    const QString name = portName.trimmed();
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/dev/") + name;
}

int TPortIo::OpenDevice(const QString& path, const TSerialLine* line) {
    FLastError.clear();
    // Never create anything: a missing device is a failure, not a new file.
    const int flags = (line ? O_RDWR : O_WRONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), flags);
    if (fd < 0) {
        FLastError = ErrnoText();
        return -1;
    }
    if (!line)
        return fd;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        FLastError = ErrnoText();
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&tio);
    speed_t speed = 0;
    if (line->BaudRate != 0 && SpeedOf(line->BaudRate, speed)) {
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
    }
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR | CRTSCTS);
    tio.c_cflag |= SizeFlag(line->ByteSize) | CLOCAL | CREAD;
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
    return fd;
}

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
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            FLastError = ErrnoText();
            return false;
        }
        pollfd p{handle, POLLOUT, 0};
        const int ready = ::poll(&p, 1, kWriteStallMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            FLastError = ready == 0 ? QStringLiteral("the printer took no data for %1 ms").arg(kWriteStallMs)
                                    : QStringLiteral("the device reported an error");
            return false;
        }
    }
    return true;
}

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

} // namespace tav
