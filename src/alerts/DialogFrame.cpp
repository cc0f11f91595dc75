/*
 * Builds the shared title bar of the alert dialogs and centres a dialog over another window. Both
 * work on the dialog's current width, so the dialog must be sized before either call.
 */
#include "alerts/DialogFrame.h"

#include "controls/ControlResources.h"

#include <QFrame>
#include <QLabel>

namespace tav::alerts {

QLabel* AddTitleBar(QWidget* dialog, const QString& title, int height, int closeWidth) {
    auto* bar = new QFrame(dialog);
    bar->setObjectName(QStringLiteral("pnTitle"));
    bar->setGeometry(0, 0, dialog->width(), height);
    controls::SetBackgroundColor(bar, QColor(0x36, 0x36, 0x36));

    QLabel* caption = controls::MakeLabel(bar, QStringLiteral("lbTitle"), title, 16, true, Qt::white);
    // The caption starts 20 pixels in and ends where the close mark begins, so it spans width −
    // closeWidth − 20.
    caption->setGeometry(20, 0, dialog->width() - closeWidth - 20, height);

    auto* close = new QLabel(bar);
    close->setObjectName(QStringLiteral("imgClose"));
    close->setAlignment(Qt::AlignCenter);
    close->setGeometry(dialog->width() - closeWidth, 0, closeWidth, height);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
    close->setText(QStringLiteral("✕"));
    return close;
}

void CentreOver(QWidget* dialog, const QWidget* over) {
    // Without a window to centre over, the dialog keeps its position.
    if (!over)
        return;
    const QRect g = over->frameGeometry();
    // frameGeometry includes the window frame. Example: over at x 100, 800 wide, and a 348-wide
    // dialog give x 100 + 400 − 174 = 326.
    dialog->move(g.left() + g.width() / 2 - dialog->width() / 2,
                 g.top() + g.height() / 2 - dialog->height() / 2);
}

} // namespace tav::alerts
