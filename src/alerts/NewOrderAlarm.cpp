/*
 * Raises the new-order alarm and keeps its sound repeating until the user clicks. Ring checks the
 * sound setting, flashes the window, plays the chosen sound and shows the tray note. Each Finished
 * from the player calls PlayEnded, which plays again while FRingUntilClick is set. The
 * application-wide event filter clears that flag, so the play already running ends and no new one
 * starts.
 */
#include "alerts/NewOrderAlarm.h"

#include "alerts/TrayPopupList.h"
#include "core/AppInfo.h"

#include <QApplication>
#include <QMouseEvent>

namespace tav::alerts {

TNewOrderAlarm::TNewOrderAlarm(QWidget* window, TTrayPopupList* trayList, QObject* parent)
    : QObject(parent), FWindow(window), FTrayList(trayList) {
    // This connection drives the repeats: the player only reports a play that ran to its end, not
    // one stopped by Close.
    connect(&FPlayer, &TSoundPlayer::Finished, this, &TNewOrderAlarm::PlayEnded);
    if (qApp)
        qApp->installEventFilter(this);
}

TNewOrderAlarm::~TNewOrderAlarm() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TNewOrderAlarm::Ring() {
    if (!AppInfo || (AppInfo->UseSoundAlert() & SoundNewOrder) == 0)
        return false;
    FRingUntilClick = true;
    if (FWindow)
        QApplication::alert(FWindow, kFlashCount * kFlashIntervalMs);
    // A new alarm while the sound repeats starts the file over.
    FPlayer.Play(NewOrderSoundName());
    if (FTrayList)
        FTrayList->ShowNewOrder(0, QStringLiteral("새로운 주문이 있습니다."));
    return true;
}

void TNewOrderAlarm::Stop() {
    FRingUntilClick = false;
    FPlayer.Close();
}

void TNewOrderAlarm::PlayEnded() {
    // Clearing the flag never cuts the current play short; the sound stops only after this check
    // at its natural end.
    if (FRingUntilClick)
        FPlayer.Play(NewOrderSoundName());
    else
        FPlayer.Close();
}

bool TNewOrderAlarm::eventFilter(QObject* watched, QEvent* event) {
    // Watches presses on every widget in the application, since the filter is installed on qApp.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Any left press in the desk, and any press on the main window's own surface.
        if (mouse->button() == Qt::LeftButton || watched == FWindow)
            FRingUntilClick = false;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tav::alerts
