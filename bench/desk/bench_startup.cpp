// Start-up to the login page: the real Tavdesk program, from its start until its login page is usable
// (its first paint done and a key typed into the id box taken: TAV_STARTUP_PROBE, src/app), beside a
// program that shows one line of Korean text and an edit box in the desk's font, measured at the same
// point. That one is the least any login page costs (reading the fonts and laying out the first
// Korean text) and the yardstick: the desk takes at most 1.3 times it. An empty Qt Widgets window
// (to its first paint) is shown for comparison. All run offscreen in a home of their own; the desk in
// a program folder of its own whose "Pref.ini" points at nothing reachable. Median of the runs each,
// taken in turn.
//
// Usage: bench_startup [runs] [folder of another Tavdesk build, to compare]
//        bench_startup cold [folder]   one run of each without the warming starts, after dropping the
//                                      page cache (echo 3 > /proc/sys/vm/drop_caches, where allowed)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kReadyLine[] = "login page ready"; // the probe's line at the measuring point
constexpr double kTarget = 1.3;                   // the desk against the one-line window

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// CPU time the process has used so far, all its threads, in milliseconds (the scheduler's own
// count in nanoseconds, unlike the 10 ms ticks of /proc/PID/stat).
double CpuMs(qint64 pid) {
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly))
            ns += file.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

struct Start {
    double WallMs = -1; // from the start to the marker line; negative when it never came (20 s)
    double CpuMs = -1;  // CPU time the program used until then
};

// Runs `program` until the first standard-error line holding `marker`.
Start TimeToReady(const QString& program, const QByteArray& marker, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    // waitForReadyRead wakes for the read channel only: on standard output (the default) every wait
    // would run its whole 50 ms, and each time would come out rounded up to the next 50 ms.
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    Start shown;
    QByteArray seen;
    while (timer.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
        if (seen.contains(marker)) {
            shown.WallMs = double(timer.nsecsElapsed()) / 1e6;
            shown.CpuMs = CpuMs(process.processId());
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return shown;
}

QProcessEnvironment FreshHome(const QString& home) {
    for (const char* sub : {"config", "data", "runtime", "tmp"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Seoul"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TAV_STARTUP_PROBE"), QStringLiteral("1"));
    return env;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool cold = argc > 1 && qstrcmp(argv[1], "cold") == 0;
    const int runs = cold ? 1 : argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString programDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TAV_PROGRAM_DIR);
    const QString empty = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_empty_window");
    const QString oneLine =
        QCoreApplication::applicationDirPath() + QStringLiteral("/startup_one_line_window");

    // The desk's own program folder: the program, its pictures and sounds, a "Pref.ini" whose
    // addresses lead nowhere (port 9 on the loopback refuses at once).
    QTemporaryDir folder;
    const QString desk = folder.filePath(QStringLiteral("Tavdesk"));
    if (!QFile::copy(QDir(programDir).filePath(QStringLiteral("Tavdesk")), desk)) {
        std::fprintf(stderr, "no Tavdesk in %s\n", qPrintable(programDir));
        return 2;
    }
    QFile::setPermissions(desk, QFile::permissions(desk) | QFileDevice::ExeOwner);
    QFile::link(QDir(programDir).filePath(QStringLiteral("Resources")),
                folder.filePath(QStringLiteral("Resources")));
    {
        QFile ini(folder.filePath(QStringLiteral("Pref.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 2;
        ini.write("[Network Setting]\n"
                  "BaseUrl=https://127.0.0.1:9/api/v2/\n"
                  "BaseCrowdURL=https://127.0.0.1:9/crowd/\n"
                  "BaseLogAnalysisURL=https://127.0.0.1:9/logs/\n"
                  "EmergencyNoticeURL=http://127.0.0.1:9/cache/info/sb/pcnotice_v1.json\n"
                  "TavupdateUrl=https://127.0.0.1:9/update/version.json\n");
    }

    QTemporaryDir homes;
    std::vector<double> deskMs;
    std::vector<double> emptyMs;
    std::vector<double> deskCpu;
    std::vector<double> oneLineMs;
    std::vector<double> oneLineCpu;
    if (cold) {
        sync();
        QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
        const bool dropped = drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2 && drop.flush();
        std::printf("cold start: page cache %s\n", dropped ? "dropped" : "NOT dropped (not allowed here)");
    } else {
        // One start of each first, so that all find the libraries and fonts in the page cache.
        TimeToReady(desk, kReadyLine, FreshHome(homes.filePath(QStringLiteral("warm-desk"))));
        TimeToReady(empty, kReadyLine, FreshHome(homes.filePath(QStringLiteral("warm-empty"))));
        TimeToReady(oneLine, kReadyLine, FreshHome(homes.filePath(QStringLiteral("warm-line"))));
    }
    for (int i = 0; i < runs; ++i) {
        // A fresh home each time: the first start of an installation, no settings, no log folder.
        const QString n = QString::number(i);
        const Start d = TimeToReady(desk, kReadyLine, FreshHome(homes.filePath(QStringLiteral("desk") + n)));
        const Start l =
            TimeToReady(oneLine, kReadyLine, FreshHome(homes.filePath(QStringLiteral("line") + n)));
        const Start e =
            TimeToReady(empty, kReadyLine, FreshHome(homes.filePath(QStringLiteral("empty") + n)));
        if (d.WallMs < 0 || e.WallMs < 0 || l.WallMs < 0) {
            std::fprintf(stderr, "run %d: a window was never ready (desk %.1f, one line %.1f, empty %.1f)\n",
                         i, d.WallMs, l.WallMs, e.WallMs);
            return 2;
        }
        deskMs.push_back(d.WallMs);
        deskCpu.push_back(d.CpuMs);
        oneLineMs.push_back(l.WallMs);
        oneLineCpu.push_back(l.CpuMs);
        emptyMs.push_back(e.WallMs);
        std::printf("run %2d: Tavdesk %7.1f ms (CPU %6.1f ms)   one line %7.1f ms (CPU %6.1f ms)   "
                    "empty window %7.1f ms\n",
                    i + 1, d.WallMs, d.CpuMs, l.WallMs, l.CpuMs, e.WallMs);
    }
    const double deskMedian = Median(deskMs);
    const double oneLineMedian = Median(oneLineMs);
    const double emptyMedian = Median(emptyMs);
    const double ratio = oneLineMedian > 0 ? deskMedian / oneLineMedian : 0;
    const bool met = ratio > 0 && ratio <= kTarget;
    std::printf("median of %d: Tavdesk %.1f ms, one line of Korean text and an edit box %.1f ms, ratio %.2f "
                "(target <= %.1f: %s)\n",
                runs, deskMedian, oneLineMedian, ratio, kTarget, met ? "met" : "NOT MET");
    std::printf("CPU time until ready, median: Tavdesk %.1f ms, one line %.1f ms, ratio %.2f\n",
                Median(deskCpu), Median(oneLineCpu),
                Median(oneLineCpu) > 0 ? Median(deskCpu) / Median(oneLineCpu) : 0);
    std::printf("for comparison: an empty Qt Widgets window %.1f ms to its first paint; the desk takes %.2f "
                "times that\n",
                emptyMedian, emptyMedian > 0 ? deskMedian / emptyMedian : 0);
    return met ? 0 : 1;
}
