/*
 * Shows one always-on-top tray note. ShowTrayMessage stores the kind, channel, order number and
 * text, fits the window to the wrapped text, shows it without taking focus, plays the warning
 * sound when TrayNoteMakesSound allows, and starts a colour pulse for a refused action. The label
 * and the close mark send their clicks to this widget's eventFilter: a label click emits
 * TextClicked and a close-mark click runs CloseNote. The close mark, the window system and the
 * owner all close the note through CloseNote, which hides it and emits Closed; the note never
 * deletes itself.
 */
#include "alerts/TrayPopup.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace tav::alerts {

namespace {

constexpr int kBorderWidth = 2;
constexpr int kCloseMarkSize = 16;

} // namespace

// Sound depends on one masked bit for delayed orders and rider assignments. Refused actions and
// waiting orders always sound, so with useSoundAlert 0 only those two kinds play.
bool TrayNoteMakesSound(TMessageType kind, int useSoundAlert) {
    switch (kind) {
    case mtDelayedOrder:
        return (useSoundAlert & SoundPickUp) != 0;
    case mtRiderAssigned:
        return (useSoundAlert & SoundRiderAssigned) != 0;
    case mtActionFailed:
    case mtImminentCancelation:
        return true;
    case mtNewOrder:
    case mtCancelOrder:
    case mtChatMessage:
    case mtServerState: // the desk plays the unreachable sound itself
        return false;
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

TFrmTrayPopup::TFrmTrayPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // show() leaves keyboard focus in the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(kDesignWidth, kDesignHeight);

    FLabel = new QLabel(this);
    FLabel->setTextFormat(Qt::PlainText); // order numbers and server texts, never markup
    FLabel->setFixedWidth(kLabelWidth);
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setWordWrap(true);
    QFont bold = FLabel->font();
    bold.setBold(true);
    FLabel->setFont(bold);
    FLabel->setStyleSheet(QStringLiteral("color: #333333;"));
    // A left-button release on the label is caught in eventFilter and emitted as TextClicked.
    FLabel->installEventFilter(this);
    FLabel->setCursor(Qt::PointingHandCursor);

    FCloseMark = new QLabel(QStringLiteral("✕"), this);
    FCloseMark->setObjectName(QStringLiteral("imgClose"));
    FCloseMark->setAlignment(Qt::AlignCenter);
    FCloseMark->setFixedSize(kCloseMarkSize, kCloseMarkSize);
    FCloseMark->setStyleSheet(QStringLiteral("color: #8A898F; background: transparent;"));
    // A left-button release on the close mark is caught in eventFilter and runs CloseNote.
    FCloseMark->installEventFilter(this);
    FCloseMark->setCursor(Qt::PointingHandCursor);

    // A finished warning sound gives its file back at once.
    connect(&FPlayer, &TSoundPlayer::Finished, &FPlayer, &TSoundPlayer::Close);
    // Replaces the label's style sheet from above with one that also carries the background
    // colour.
    SetBackground(Qt::white);
    // Gives the still-empty note its one-line size before any text arrives.
    FitToText();
}

TFrmTrayPopup::~TFrmTrayPopup() {
    // Stops the pulse before the note's members go away, because its callback captures this note.
    if (FColorThread)
        FColorThread->Stop();
}

QString TFrmTrayPopup::MessageText() const {
    return FMessage;
}

void TFrmTrayPopup::ShowTrayMessage(TMessageType AMessageType, const QString& AMessage,
                                    const QString& AChannel, const QString& AOrderNo) {
    // A chat note's text is a person's message: the log names its channel only.
    PrintLog(3,
             QStringLiteral("ShowTrayMessage: ") +
                 (AMessageType == mtChatMessage ? QStringLiteral("chat message in ") + AChannel : AMessage));
    // These fields are what the list compares when it reuses a note and what a click acts on.
    // FMessage keeps the text before line-break conversion.
    FMessageType = AMessageType;
    FChannel = AChannel;
    FOrderNo = AOrderNo;
    FMessage = AMessage;
    // "\r" separates the lines of an order note.
    QString shown = AMessage;
    // "\r\n" is replaced first, so a CR LF pair becomes one break and not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FLabel->setText(shown);
    FitToText();
    show();
    // A reused note that is already visible is lifted above other windows again.
    raise();

    // With no AppInfo the bits are 0, so only the kinds that always sound play.
    const int bits = AppInfo ? AppInfo->UseSoundAlert() : 0;
    if (TrayNoteMakesSound(AMessageType, bits))
        FPlayer.Play(QStringLiteral("warning.wav"));

    // A refused-action note that is shown again keeps its running pulse instead of starting a
    // second one.
    if (AMessageType == mtActionFailed && !FColorThread) {
        FColorThread = std::make_unique<TColorThread>(kPulseBase, kPulseDest,
                                                      [this](const QColor& color) { SetBackground(color); });
        FColorThread->Start();
    }
}

void TFrmTrayPopup::CloseNote() {
    // CloseNote is reached twice on a user close, once by the click and once from the list's
    // CloseTrayPopup. The flag stops the second pass and a second Closed.
    if (FClosing)
        return;
    FClosing = true;
    FPlayer.Close();
    if (FColorThread)
        FColorThread->Stop();
    hide();
    Q_EMIT Closed(this);
}

void TFrmTrayPopup::FitToText() {
    // The note grows or shrinks with the label; a one-line text gives the design height.
    const int oneLine = FLabel->fontMetrics().height();
    // heightForWidth gives the wrapped text's height at 242 px. The max keeps an empty text at one
    // line.
    const int labelHeight = std::max(oneLine, FLabel->heightForWidth(kLabelWidth));
    FLabel->setFixedHeight(labelHeight);
    // Each extra line adds its height. With a 16 px line and three lines, the height is 84 + 48 −
    // 16 = 116.
    const int height = kDesignHeight + labelHeight - oneLine;
    setFixedSize(kDesignWidth, height);
    // Centres the label: (282 − 242) / 2 = 20 px from the left, with equal space above and below.
    FLabel->move((kDesignWidth - kLabelWidth) / 2, (height - labelHeight) / 2);
    // Keeps the close mark 6 px from the top and right: x = 282 − 16 − 6 = 260.
    FCloseMark->move(kDesignWidth - kCloseMarkSize - 6, 6);
}

void TFrmTrayPopup::SetBackground(const QColor& color) {
    FBackground = color;
    // The whole sheet is replaced, so the text colour is repeated with the new background.
    FLabel->setStyleSheet(QStringLiteral("color: #333333; background-color: %1;").arg(color.name()));
    // Repaints the window's own fill in paintEvent.
    update();
}

void TFrmTrayPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FBackground);
    QPen pen(kBorderColor, kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // A pen is centred on its line, so insetting by half its width keeps the 2 px border inside
    // the window. For 282 × 84 the rectangle runs from (1,1) to (281,83).
    painter.drawRect(QRectF(rect()).adjusted(kBorderWidth / 2.0, kBorderWidth / 2.0, -kBorderWidth / 2.0,
                                             -kBorderWidth / 2.0));
}

void TFrmTrayPopup::closeEvent(QCloseEvent* event) {
    // Closing by the window system takes the same way as every other close.
    event->ignore();
    CloseNote();
}

bool TFrmTrayPopup::eventFilter(QObject* watched, QEvent* event) {
    // Acts on release, and only for the left button.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (watched == FCloseMark) {
                CloseNote();
                return true;
            }
            if (watched == FLabel) {
                Q_EMIT TextClicked(this);
                return true;
            }
        }
    }
    // Other events and buttons go on to the default handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace tav::alerts
