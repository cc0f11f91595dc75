/*
 * Runs the port watch on its own thread as two probe loops that share one elapsed clock and one
 * stop flag. Each probe that finds the port free keeps the line settings it read. Results go back
 * as queued calls on the receiver's thread. The object deletes itself once the thread has
 * finished.
 */
#include "print/ComPortMon.h"

#include "print/PortProbe.h"

#include <QElapsedTimer>

namespace tav {

TComPortMon::TComPortMon(const QString& devicePath, int deadlineMs, QObject* receiver, TEvents events)
    : FComPort(devicePath), FDeadlineMs(deadlineMs), FReceiver(receiver), FEvents(std::move(events)) {
    // Self-deleting: once run returns, the object is freed through the event loop, and no caller
    // owns it.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TComPortMon::Post(std::function<void()> call) {
    // A receiver that has been destroyed leaves the QPointer null, and the event is dropped.
    QObject* receiver = FReceiver.data();
    if (receiver)
        QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

void TComPortMon::run() {
    QElapsedTimer clock;
    clock.start();
    // One clock serves both loops: with a deadline of 180000 ms and 170000 ms spent in phase 1,
    // phase 2 has 10000 ms left.
    const auto inTime = [&] { return !FStop && clock.elapsed() < FDeadlineMs; };
    const auto probe = [this] {
        TSerialLine line;
        const TPortState state = ProbePort(FComPort, &line);
        // Only a Free probe stores settings, so the report after phase 1 carries the settings read
        // before the port was taken.
        if (state == TPortState::Free) {
            FDCB = line;
            FHaveDCB = true;
        }
        return state;
    };
    const auto reportLine = [this] {
        if (FHaveDCB && FEvents.LineRead)
            Post([f = FEvents.LineRead, line = FDCB] { f(line); });
    };

    bool taken = false;
    while (inTime()) {
        if (probe() == TPortState::Busy) {
            taken = true;
            break;
        }
        QThread::msleep(kTakenProbeMs);
    }
    bool released = false;
    if (taken) {
        reportLine();
        while (inTime()) {
            const TPortState state = probe();
            // Any state other than Busy ends phase 2 as released, but only Free sends a fresh line
            // report.
            if (state != TPortState::Busy) {
                if (state == TPortState::Free)
                    reportLine();
                released = true;
                break;
            }
            QThread::msleep(kReleasedProbeMs);
        }
    }
    if (FEvents.Ended)
        Post([f = FEvents.Ended, ok = taken && released] { f(ok); });
}

} // namespace tav
