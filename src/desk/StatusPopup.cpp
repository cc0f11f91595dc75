/*
 * Shows a frameless, always-on-top notice that takes no focus, centred over the sender's window. A
 * 500 ms timer ticks the countdown and closes the popup when the count reaches zero, a click
 * closes it at once, and hiding stops the timer. The constructor attaches the popup to
 * FrmStatusPopup.
 */
#include "desk/StatusPopup.h"

#include "controls/ControlResources.h"
#include "core/DiagnosticLog.h"
#include "desk/DeskUi.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>

namespace tav::desk {

controls::TLazyWindow<TFrmStatusPopup> FrmStatusPopup;

TFrmStatusPopup::TFrmStatusPopup(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("TFrmStatusPopup"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(321, 89);
    controls::SetBackgroundColor(this, QColor(0x40, 0xC7, 0xC2));
    FLabel = MakeLabel(this, QStringLiteral("lbMessage"), QString(), 15, true, Qt::white);
    FLabel->setGeometry(rect().adjusted(8, 4, -8, -4));
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setWordWrap(true);
    FLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    FClose.setObjectName(QStringLiteral("tmClose"));
    FClose.setInterval(kTickMs);
    connect(&FClose, &QTimer::timeout, this, &TFrmStatusPopup::tmCloseTimer);
    FrmStatusPopup.Attach(this);
}

QString TFrmStatusPopup::Text() const {
    return FLabel->text();
}

void TFrmStatusPopup::ShowStatus(QWidget* Sender, const QString& AMessage, int TimeOut) {
    PrintLog(3, QStringLiteral("StatusPopup.ShowStatus: ") + AMessage);
    // With no sender the popup stays where it was last placed.
    if (Sender) {
        const QRect owner = Sender->window()->geometry();
        move(owner.left() + owner.width() / 2 - width() / 2, owner.top() + owner.height() / 2 - height() / 2);
    }
    FLabel->setText(ShownText(AMessage));
    // The countdown restarts on every message, so a new text while open gets its full time; for
    // example, TimeOut 3 gives 6 ticks, or 3 seconds.
    FCountdown.Start(TimeOut);
    show();
    raise();
}

void TFrmStatusPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 5, 5);
    // The mask clips the window to its rectangle with 5-pixel rounded corners.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    // A new text while open keeps the tick rhythm.
    if (!FClose.isActive())
        FClose.start();
}

void TFrmStatusPopup::tmCloseTimer() {
    // Tick is true only on the step from 1 to 0, so a count started at 0 or less never closes the
    // popup by itself.
    if (FCountdown.Tick())
        close();
}

void TFrmStatusPopup::mousePressEvent(QMouseEvent*) {
    close();
}

void TFrmStatusPopup::hideEvent(QHideEvent* event) {
    FClose.stop();
    QWidget::hideEvent(event);
}

} // namespace tav::desk
