#pragma once

#include "alerts/SoundPlayer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tav::alerts {

class TTrayPopupList;

// The main window's new-order alarm: flashes the window, rings the chosen sound again and again
// until the owner presses the left mouse button anywhere in the desk, and raises the new-order note.
class TNewOrderAlarm : public QObject {
    Q_OBJECT
public:
    static constexpr int kFlashCount = 10;
    static constexpr int kFlashIntervalMs = 100;

    // `window` is flashed; `trayList` shows the note (either may be null).
    TNewOrderAlarm(QWidget* window, TTrayPopupList* trayList, QObject* parent = nullptr);
    ~TNewOrderAlarm() override;

    // Rings when bit 1 of `UseSoundAlert` is set; false (and nothing happens) otherwise.
    bool Ring();
    bool RingUntilClick() const { return FRingUntilClick; }
    // Any left press in the desk's windows calls this (the alarm watches the application itself).
    void ClearRingUntilClick() { FRingUntilClick = false; }
    // Ends the ring at once (no order waits any more): the sound stops mid-play.
    void Stop();

    TSoundPlayer& Player() { return FPlayer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlayEnded();

    QPointer<QWidget> FWindow;
    QPointer<TTrayPopupList> FTrayList;
    TSoundPlayer FPlayer;
    bool FRingUntilClick = false;
};

} // namespace tav::alerts
