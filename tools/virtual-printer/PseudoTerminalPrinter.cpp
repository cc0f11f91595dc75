#include "PseudoTerminalPrinter.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tav::vprinter {

namespace {
qint64 NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
QString ErrnoText(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

TPseudoTerminalPrinter::~TPseudoTerminalPrinter() {
    Stop();
}

bool TPseudoTerminalPrinter::Start(QString* error, const QString& linkPath) {
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        Stop();
        return false;
    };
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0)
        return fail(ErrnoText("posix_openpt"));
    if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        return fail(ErrnoText("grantpt/unlockpt"));
    char name[128] = {};
    if (::ptsname_r(FMaster, name, sizeof name) != 0)
        return fail(ErrnoText("ptsname"));
    FDevicePath = QString::fromLocal8Bit(name);
    FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlave < 0)
        return fail(ErrnoText("open terminal side"));
    // Bytes pass unchanged unless the writer sets its own line up.
    termios tio{};
    if (::tcgetattr(FSlave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(FSlave, TCSANOW, &tio);
    }
    if (!linkPath.isEmpty()) {
        QFile::remove(linkPath);
        if (!QFile::link(FDevicePath, linkPath))
            return fail(QStringLiteral("cannot link %1 to %2").arg(linkPath, FDevicePath));
        FLinkPath = linkPath;
        FDevicePath = linkPath;
    }
    FLastDataMs = NowMs();
    FRunning = true;
    FReader = std::thread([this] { ReadLoop(); });
    return true;
}

void TPseudoTerminalPrinter::ReadLoop() {
    char buffer[4096];
    while (FRunning) {
        pollfd p{FMaster, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        const QByteArray piece(buffer, static_cast<qsizetype>(n));
        {
            std::lock_guard<std::mutex> guard(FLock);
            FReceived += piece;
        }
        FLastDataMs = NowMs();
        if (FOnData)
            FOnData(piece);
    }
}

void TPseudoTerminalPrinter::Stop() {
    FRunning = false;
    if (FReader.joinable())
        FReader.join();
    if (FSlave >= 0)
        ::close(FSlave);
    if (FMaster >= 0)
        ::close(FMaster);
    FSlave = FMaster = -1;
    if (!FLinkPath.isEmpty())
        QFile::remove(FLinkPath);
    FLinkPath.clear();
}

QByteArray TPseudoTerminalPrinter::Received() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FReceived;
}

QByteArray TPseudoTerminalPrinter::TakeReceived() {
    std::lock_guard<std::mutex> guard(FLock);
    QByteArray out;
    out.swap(FReceived);
    return out;
}

bool TPseudoTerminalPrinter::WaitForQuiet(int quietMs, int timeoutMs) const {
    const qint64 start = NowMs();
    const qint64 deadline = start + timeoutMs;
    while (NowMs() < deadline) {
        // Quiet is counted from the call at the earliest: bytes written just before it may not have
        // been read yet, and a printer that has not started is not done.
        if (NowMs() - std::max(start, FLastDataMs.load()) >= quietMs)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace tav::vprinter
