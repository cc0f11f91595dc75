/*
 * Emulates a printer on a pseudo-terminal. Start opens the master side, opens the terminal side in
 * raw mode, optionally links it, and then runs ReadLoop on a thread of its own. ReadLoop passes
 * each read through TakeQuestions, which answers status questions on the master from StatusAnswers
 * and the current mode and returns only the bytes to print. Those bytes are appended to FReceived
 * under FLock and handed to FOnData. The reading thread also stamps FLastDataMs for WaitForQuiet,
 * and Stop ends that thread before closing either descriptor.
 */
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
// The steady clock keeps quiet times right when the wall clock is changed.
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
    // Each failure goes through Stop, which closes whatever was opened so far; FLinkPath is set
    // only after the link exists.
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
    // Raw mode turns off echo and line editing, so bytes written by the desk reach the master as
    // sent.
    if (::tcgetattr(FSlave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(FSlave, TCSANOW, &tio);
    }
    if (!linkPath.isEmpty()) {
        // Anything already at linkPath is removed first, because the link is not created over an
        // existing file.
        QFile::remove(linkPath);
        if (!QFile::link(FDevicePath, linkPath))
            return fail(QStringLiteral("cannot link %1 to %2").arg(linkPath, FDevicePath));
        FLinkPath = linkPath;
        // From here DevicePath reports the link rather than the terminal's own name.
        FDevicePath = linkPath;
    }
    FLastDataMs = NowMs();
    // Set before the thread starts, or its loop would end at once.
    FRunning = true;
    FReader = std::thread([this] { ReadLoop(); });
    return true;
}

void TPseudoTerminalPrinter::ReadLoop() {
    char buffer[4096];
    while (FRunning) {
        pollfd p{FMaster, POLLIN, 0};
        // The 50 ms timeout bounds how long Stop waits for this loop to see FRunning false.
        const int ready = ::poll(&p, 1, 50);
        if (ready <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        const QByteArray piece = TakeQuestions(QByteArray(buffer, static_cast<qsizetype>(n)));
        // Stamped even when nothing reaches the paper, so questions and bytes dropped while not
        // printing still hold off WaitForQuiet.
        FLastDataMs = NowMs();
        if (piece.isEmpty())
            continue;
        {
            std::lock_guard<std::mutex> guard(FLock);
            FReceived += piece;
        }
        // Called outside FLock, so the callback may call Received or TakeReceived.
        if (FOnData)
            FOnData(piece);
    }
}

bool TPseudoTerminalPrinter::ModeFromName(const QString& name, TMode* mode) {
    static const std::pair<const char*, TMode> names[] = {
        {"ready", TMode::Ready},          {"near-end", TMode::NearEnd}, {"paper-end", TMode::PaperEnd},
        {"cover-open", TMode::CoverOpen}, {"offline", TMode::Offline},  {"no-status", TMode::NoStatus}};
    for (const auto& [text, value] : names) {
        // Trimmed but case-sensitive; on no match *mode keeps its value.
        if (name.trimmed() == QLatin1String(text)) {
            *mode = value;
            return true;
        }
    }
    return false;
}

QByteArray TPseudoTerminalPrinter::StatusAnswers(TMode mode) {
    // Each answer: bits 1 and 4 always set, 0 and 7 always clear. Question 1: bit 3 off line.
    // Question 2: bit 2 cover open, bit 5 stopped for paper end, bit 6 error. Question 4: bits 2
    // and 3 paper near end, bits 5 and 6 paper end.
    char printer = 0x12;
    char cause = 0x12;
    char paper = 0x12;
    switch (mode) {
    case TMode::NearEnd:
        paper = 0x1E;
        break;
    case TMode::PaperEnd:
        printer = 0x1A;
        cause = 0x32;
        paper = 0x7E;
        break;
    case TMode::CoverOpen:
        printer = 0x1A;
        cause = 0x16;
        break;
    case TMode::Offline:
    case TMode::NoStatus:
        return {};
    case TMode::Ready:
        break;
    }
    // PaperEnd, for example, gives 0x1A, 0x32 and 0x7E: 0x12 plus bit 3; plus bit 5; plus bits 2,
    // 3, 5 and 6.
    return QByteArray{} + printer + cause + paper;
}

QByteArray TPseudoTerminalPrinter::TakeQuestions(const QByteArray& piece) {
    // Read once per piece, so a SetMode takes effect from the next read.
    const TMode mode = FMode;
    const bool prints = mode == TMode::Ready || mode == TMode::NearEnd || mode == TMode::NoStatus;
    const QByteArray answers = StatusAnswers(mode);
    QByteArray bytes = FPending + piece;
    FPending.clear();
    QByteArray paper;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x10') {
            if (prints)
                paper += bytes[i];
            continue;
        }
        // A question cut in two by the read waits for its rest.
        if (i + 1 >= bytes.size() || (bytes[i + 1] == '\x04' && i + 2 >= bytes.size())) {
            FPending = bytes.mid(i);
            break;
        }
        if (bytes[i + 1] == '\x04') {
            const char n = bytes[i + 2];
            // Any other n is counted but gets no answer.
            const int index = n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : -1;
            ++FQuestions;
            if (index >= 0 && !answers.isEmpty()) {
                const char answer = answers[index];
                // Written to the master, so the desk reads the answer on the terminal side.
                [[maybe_unused]] const ssize_t written = ::write(FMaster, &answer, 1);
            }
            i += 2;
            continue;
        }
        // A DLE not followed by EOT is printed like any byte.
        if (prints)
            paper += bytes[i];
    }
    return paper;
}

void TPseudoTerminalPrinter::Stop() {
    // Joining before closing keeps the thread from polling a closed descriptor; a second call
    // finds nothing left to close.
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
    // The swap leaves FReceived empty, so each byte is returned by at most one call.
    out.swap(FReceived);
    return out;
}

bool TPseudoTerminalPrinter::WaitForQuiet(int quietMs, int timeoutMs) const {
    // With quietMs 200 and the last byte 50 ms before the call, this returns true about 200 ms
    // after the call, checking every 10 ms.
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
