#pragma once

#include "print/PortIo.h"

#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>

namespace tav {

// The automatic detection of a serial printer's line settings: watches a port until another
// program (the restaurant's POS program) takes it and gives it back, then reads the settings that
// program left on it. Phase 1 looks every 200 ms for the port being taken, phase 2 every 100 ms
// for it being released; one deadline covers both. What it finds is handed to the receiver's
// thread (the user-interface thread) and done there; the thread itself touches no window. It
// frees itself when it ends.
class TComPortMon : public QThread {
    Q_OBJECT
public:
    static constexpr int kDefaultDeadlineMs = 180000;
    static constexpr int kTakenProbeMs = 200;
    static constexpr int kReleasedProbeMs = 100;

    struct TEvents {
        // The line settings read from the port (after phase 1 and on the release).
        std::function<void(const TSerialLine&)> LineRead;
        // True when the port was taken and released again within the deadline.
        std::function<void(bool detected)> Ended;
    };

    TComPortMon(const QString& devicePath, int deadlineMs, QObject* receiver, TEvents events);

    const QString& ComPort() const { return FComPort; }
    // Asks the thread to end; it notices at its next probe and reports failure. Does not wait.
    void RequestStop() { FStop = true; }

protected:
    void run() override;

private:
    void Post(std::function<void()> call);

    QString FComPort;
    int FDeadlineMs;
    QPointer<QObject> FReceiver;
    TEvents FEvents;
    TSerialLine FDCB;
    bool FHaveDCB = false;
    std::atomic<bool> FStop{false};
};

} // namespace tav
