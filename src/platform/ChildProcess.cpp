/*
 * Starts a program with posix_spawn and this process's environment, then polls waitpid without
 * blocking until the child ends or the wait runs out. FEnded records that the status was collected
 * or can no longer be; after that WaitFor answers -1 at once. The destructor collects a status
 * only when one is ready and never stops the child.
 */
#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace tav::platform {

namespace {
constexpr int kPollMs = 20;
}

TChildProcess::~TChildProcess() {
    // A child still running is left to run; its status is collected if it has ended by now.
    if (FPid > 0 && !FEnded) {
        int status = 0;
        waitpid(static_cast<pid_t>(FPid), &status, WNOHANG);
    }
}

bool TChildProcess::Start(const QString& program, const QStringList& arguments) {
    const QByteArray path = QFile::encodeName(program);
    // The program path is also argv[0]. The texts vector owns the bytes that argv points into, so
    // it must stay alive and unchanged until posix_spawn returns.
    std::vector<QByteArray> texts{path};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    FPid = pid;
    FEnded = false;
    return true;
}

std::optional<int> TChildProcess::WaitFor(int ms) {
    if (FPid <= 0 || FEnded)
        return -1;
    QElapsedTimer timer;
    timer.start();
    while (true) {
        int status = 0;
        const pid_t done = waitpid(static_cast<pid_t>(FPid), &status, WNOHANG);
        if (done == static_cast<pid_t>(FPid)) {
            FEnded = true;
            if (!WIFEXITED(status))
                return -1;
            // Read as signed so that an exit code of -2 survives the one-byte status.
            return static_cast<qint8>(WEXITSTATUS(status) & 0xFF);
        }
        // A waitpid error, such as no child with that id, leaves nothing to wait for.
        if (done < 0) {
            FEnded = true;
            return -1;
        }
        if (timer.elapsed() >= ms)
            return std::nullopt;
        QThread::msleep(kPollMs);
    }
}

} // namespace tav::platform
