/*
 * Reads the state of a serial or printer device without taking it over. PortHolders walks /proc to
 * find other processes that have the device open, and skips a process that serves a
 * pseudo-terminal's master side. ProbePort stats the device and asks PortHolders first. Only when
 * nobody holds the device does it open it briefly, without blocking, to read the termios settings
 * left on it. LineOfTermios turns those settings into the stored coding, with BaudOf mapping the
 * speed constant. Nothing is kept between calls, so each probe scans /proc again.
 */
#include "print/PortProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tav {

namespace {

// Linear lookup of a termios speed constant in the table; any speed not listed, such as one above
// B230400, gives 0.
quint32 BaudOf(speed_t speed) {
    struct Pair {
        speed_t Speed;
        quint32 Baud;
    };
    static constexpr Pair kSpeeds[] = {
        {B110, 110},     {B300, 300},     {B600, 600},       {B1200, 1200},
        {B2400, 2400},   {B4800, 4800},   {B9600, 9600},     {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    for (const Pair& pair : kSpeeds)
        if (pair.Speed == speed)
            return pair.Baud;
    return 0;
}

} // namespace

// Parity coding: 0 none, 1 odd, 2 even, and with CMSPAR 3 mark or 4 space. StopBits coding: 0 one,
// 1 one and a half, 2 two. Example: CS7|PARENB|CSTOPB gives ByteSize 7, Parity 2, StopBits 2.
TSerialLine LineOfTermios(const termios& tio) {
    TSerialLine line;
    line.BaudRate = BaudOf(::cfgetospeed(&tio));
    // The default branch covers CS8 and any other size value.
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        line.ByteSize = 5;
        break;
    case CS6:
        line.ByteSize = 6;
        break;
    case CS7:
        line.ByteSize = 7;
        break;
    default:
        line.ByteSize = 8;
        break;
    }
    if (!(tio.c_cflag & PARENB))
        line.Parity = 0;
    else if (tio.c_cflag & CMSPAR)
        line.Parity = (tio.c_cflag & PARODD) ? 3 : 4;
    else
        line.Parity = (tio.c_cflag & PARODD) ? 1 : 2;
    // Two stop bits with five data bits are one and a half on the wire.
    if (!(tio.c_cflag & CSTOPB))
        line.StopBits = 0;
    else
        line.StopBits = line.ByteSize == 5 ? 1 : 2;
    return line;
}

namespace {

// Device numbers are compared, so a different name or a symlink for the same character device
// still matches.
bool SameDevice(const struct stat& a, const struct stat& b) {
    return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

} // namespace

QList<qint64> PortHolders(const QString& devicePath) {
    QList<qint64> holders;
    struct stat device {};
    // A missing path or a path that is not a character device has no holders.
    if (::stat(devicePath.toLocal8Bit().constData(), &device) != 0 || !S_ISCHR(device.st_mode))
        return holders;
    // The process at the other end of a pseudo-terminal (holding its master) is the device
    // itself, such as a virtual printer, not a program using the port.
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    // Example: "/dev/pts/3" gives mid(9) "3" and the tag "tty-index:\t3\n". The trailing newline
    // keeps pts 3 from matching an fdinfo line for pts 30.
    const QByteArray ptsTag = canonical.startsWith(QStringLiteral("/dev/pts/"))
                                  ? QByteArrayLiteral("tty-index:\t") + canonical.mid(9).toLatin1() + '\n'
                                  : QByteArray();
    const pid_t self = ::getpid();
    // Plain directory reads: the detection looks every 100 ms at every open file of the machine.
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return holders;
    while (const dirent* process = ::readdir(proc)) {
        char* end = nullptr;
        // Non-numeric entries such as "self" leave end short of the terminator and are skipped,
        // and so is this process.
        const long pid = std::strtol(process->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || pid == self)
            continue;
        const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
        // Processes of other users are not readable; they are left out.
        DIR* fds = ::opendir(fdFolder.c_str());
        if (!fds)
            continue;
        bool holds = false;
        bool serves = false;
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            const std::string link = fdFolder + '/' + fd->d_name;
            char target[256];
            // readlink does not add a terminator, so the view takes exactly n bytes. On failure
            // (-1) the view is empty and fails the "/dev/" test. Targets longer than 255 bytes are
            // cut.
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            const std::string_view path(target, n > 0 ? static_cast<size_t>(n) : 0);
            if (path.substr(0, 5) != "/dev/")
                continue;
            // The ptmx check runs only when the probed device is a pts. The master is matched to
            // this device through the fdinfo tty-index line.
            if (!ptsTag.isEmpty() && path.ends_with("ptmx")) {
                QFile info(
                    QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(QString::fromLatin1(fd->d_name)));
                if (info.open(QIODevice::ReadOnly) && info.readAll().contains(ptsTag))
                    serves = true;
                continue;
            }
            struct stat opened {};
            // stat follows the fd link to the opened file. After the first match, further stats
            // are skipped, but the loop goes on so that a later ptmx can still set serves.
            if (!holds && ::stat(link.c_str(), &opened) == 0 && SameDevice(opened, device))
                holds = true;
        }
        ::closedir(fds);
        if (holds && !serves)
            holders.append(pid);
    }
    ::closedir(proc);
    return holders;
}

// Order: existence, then holders from /proc, then an open. A holder found in /proc answers Busy
// without the device ever being opened.
TPortState ProbePort(const QString& devicePath, TSerialLine* line) {
    const QByteArray native = devicePath.toLocal8Bit();
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return TPortState::Missing;
    if (!PortHolders(devicePath).isEmpty())
        return TPortState::Busy;
    // O_NONBLOCK keeps the open from waiting on modem lines, and O_NOCTTY keeps the device from
    // becoming this process's controlling terminal.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Only EBUSY means Busy. Any other open error, such as no permission, reports Free and leaves
    // line untouched.
    if (fd < 0)
        return errno == EBUSY ? TPortState::Busy : TPortState::Free;
    termios tio{};
    // line is left as it was when it is null or tcgetattr fails.
    if (line && ::tcgetattr(fd, &tio) == 0)
        *line = LineOfTermios(tio);
    ::close(fd);
    return TPortState::Free;
}

} // namespace tav
