// Time of one look at a printer port by the automatic detection (all open files of every process
// under /proc, then the line settings), on a pseudo-terminal. The detection does this every 100 to
// 200 ms, so one look must stay far below that.
#include "PseudoTerminalPrinter.h"
#include "print/PortProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tav::vprinter::TPseudoTerminalPrinter pty;
    QString error;
    if (!pty.Start(&error)) {
        std::fprintf(stderr, "bench_port_probe: no pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    tav::TSerialLine line;
    for (int i = 0; i < 5; ++i)
        tav::ProbePort(pty.DevicePath(), &line);
    constexpr int kRounds = 50;
    std::vector<double> ms;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        tav::ProbePort(pty.DevicePath(), &line);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const qsizetype processes =
        QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size();
    std::printf("port probe with %lld processes: median %.2f ms, max %.2f ms (%d probes)\n",
                static_cast<long long>(processes), ms[ms.size() / 2], ms.back(), kRounds);
    return 0;
}
