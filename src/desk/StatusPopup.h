#pragma once

#include "controls/LazyWindow.h"

#include <QTimer>
#include <QWidget>

class QLabel;

namespace tav::desk {

// Ticks of the status popup's close timer (500 ms each) left before it closes.
class TStatusCountdown {
public:
    // 5 gives 5 ticks (2.5 s); any other time-out T gives 2 × T ticks (T seconds); 0 or less never ends.
    static int TicksFor(int timeOut) { return timeOut == 5 ? 5 : 2 * timeOut; }
    void Start(int timeOut) { FTicks = TicksFor(timeOut); }
    // One tick; true when it takes the count from 1 to 0.
    bool Tick() { return FTicks-- == 1; }
    int Ticks() const { return FTicks; }

private:
    int FTicks = 0;
};

// A short notice over a window that closes by itself or on a click.
class TFrmStatusPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 500;

    explicit TFrmStatusPopup(QWidget* parent = nullptr);

    // Centres the popup over `Sender`, shows the text and (re)starts the countdown; returns at once.
    void ShowStatus(QWidget* Sender, const QString& AMessage, int TimeOut);
    QString Text() const;
    const TStatusCountdown& Countdown() const { return FCountdown; }
    QTimer& CloseTimer() { return FClose; }
    // The close timer's tick.
    void tmCloseTimer();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* FLabel = nullptr;
    QTimer FClose;
    TStatusCountdown FCountdown;
};

// The desk's one status popup: the first one made, or made by the desk when first asked for.
extern controls::TLazyWindow<TFrmStatusPopup> FrmStatusPopup;

} // namespace tav::desk
