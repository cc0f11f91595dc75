#pragma once

// What the desk's process holds and spends, read from /proc and from Qt: resident memory, live
// QObjects (counted through Qt's object hooks), widgets, open file descriptors, threads, timers,
// CPU time and context switches (wake-ups).

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <malloc.h>
#include <mutex>
#include <sys/resource.h>
#include <unordered_set>

// Qt's hook table (exported by QtCore for tools that follow object lifetimes).
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace tav::bench {

// Follows every QObject constructed and destroyed after Install(), in any thread.
class ObjectCensus {
public:
    static ObjectCensus& Instance() {
        static ObjectCensus census;
        return census;
    }
    // Call once, before the objects to follow are created (before the QApplication).
    void Install() {
        constexpr int kAddQObject = 3;
        constexpr int kRemoveQObject = 4;
        qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&Added);
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&Removed);
    }
    int Live() {
        std::lock_guard lock(FMutex);
        return int(FLive.size());
    }
    // Timers registered by objects of the calling thread's event dispatcher.
    int Timers() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher)
            return 0;
        std::lock_guard lock(FMutex);
        int timers = 0;
        for (QObject* object : FLive)
            timers += int(dispatcher->registeredTimers(object).size());
        return timers;
    }

    // One line per running timer of the calling thread: its object and interval.
    QStringList TimerList() {
        QStringList lines;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher)
            return lines;
        std::lock_guard lock(FMutex);
        for (QObject* object : FLive)
            for (const auto& timer : dispatcher->registeredTimers(object))
                lines << QStringLiteral("%1 ms  %2 \"%3\" (in %4)")
                             .arg(timer.interval)
                             .arg(QLatin1String(object->metaObject()->className()), object->objectName(),
                                  object->parent()
                                      ? QLatin1String(object->parent()->metaObject()->className())
                                      : QStringLiteral("-"));
        lines.sort();
        return lines;
    }

private:
    static void Added(QObject* object) {
        ObjectCensus& c = Instance();
        std::lock_guard lock(c.FMutex);
        c.FLive.insert(object);
    }
    static void Removed(QObject* object) {
        ObjectCensus& c = Instance();
        std::lock_guard lock(c.FMutex);
        c.FLive.erase(object);
    }
    std::mutex FMutex;
    std::unordered_set<QObject*> FLive;
};

// A value of /proc/self/status ("VmRSS", "Threads", ...), as its first number.
inline long long ProcStatus(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
    return -1;
}

inline int OpenFileDescriptors() {
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Context switches of every thread of the process: each is a wake-up of a thread (voluntary: the
// thread slept and was woken; involuntary: it was preempted). Threads that ended are not counted.
inline long long ContextSwitches() {
    long long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/status"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// CPU time (user + system) of the whole process, ended threads included, in seconds.
inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Voluntary and involuntary context switches of the whole process, ended threads included.
inline long long ProcessWakeUps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

struct Figures {
    long long RssKb = 0;
    long long AnonKb =
        0; // resident memory that is no file's (heap, stacks), without mapped fonts and libraries
    long long HeapKb = 0; // bytes the allocator has handed out and not got back
    int Objects = 0;
    int Widgets = 0;
    int Fds = 0;
    long long Threads = 0;
    int Timers = 0;

    static Figures Now() {
        Figures f;
        f.RssKb = ProcStatus("VmRSS");
        f.AnonKb = ProcStatus("RssAnon");
        const struct mallinfo2 heap = mallinfo2();
        f.HeapKb = static_cast<long long>((heap.uordblks + heap.hblkhd) / 1024);
        f.Objects = ObjectCensus::Instance().Live();
        f.Widgets = int(QApplication::allWidgets().size());
        f.Fds = OpenFileDescriptors();
        f.Threads = ProcStatus("Threads");
        f.Timers = ObjectCensus::Instance().Timers();
        return f;
    }
};

} // namespace tav::bench
