#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tav::platform {

// A program started with an argument list (never through a shell) that a wait may give up on
// without ending it: the updater keeps running when the desk stops waiting for it.
class TChildProcess {
public:
    TChildProcess() = default;
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts the program with this process's standard channels; false when it cannot be started.
    bool Start(const QString& program, const QStringList& arguments);
    // Waits at most `ms` for the end. The exit code (a signed byte where statuses are one byte), -1
    // when it did not end normally, nothing when it still runs.
    std::optional<int> WaitFor(int ms);

private:
    long long FPid = -1;
    bool FEnded = false;
};

} // namespace tav::platform
