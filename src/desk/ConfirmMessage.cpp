/*
 * A frameless, fixed-size modal box with a dark title band, a wrapped message and one or two
 * bottom panels; it answers mrOk or mrCancel. ShowAlert and ShowConfirm run it with exec(), while
 * AwaitAlert and AwaitConfirm open it and await the answer through controls::AwaitDialog. Both
 * paths go through Prepare, which sets the texts, shows or hides the cancel panel, lays the box
 * out again and centres it on its owner window. Releases on the panels, key presses and closing
 * all end it through done() or the cancel result.
 */
#include "desk/ConfirmMessage.h"

#include "controls/AwaitDialog.h"
#include "controls/ControlResources.h"
#include "desk/DeskUi.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace tav::desk {

controls::TLazyWindow<TFrmBConfirmMessage> FrmBConfirmMessage;

namespace {
// The title band takes the top 50 px and the buttons the bottom 60, so in the 348 by 262 box the
// message gets 262 - 110 = 152 px.
constexpr int kTitleHeight = 50;
constexpr int kButtonHeight = 60;

} // namespace

TFrmBConfirmMessage::TFrmBConfirmMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TFrmBConfirmMessage"));
    setModal(true);
    setFixedSize(348, 262);
    controls::SetBackgroundColor(this, Qt::white);
    FTitle = MakeLabel(this, QStringLiteral("lbTitle"), QString(), 17, true, Qt::white);
    controls::SetBackgroundColor(FTitle, QColor(0x37, 0x39, 0x42));
    FTitle->setAlignment(Qt::AlignCenter);
    FMessage = MakeLabel(this, QStringLiteral("lbMessage"), QString(), 16, false, QColor(0x33, 0x33, 0x33));
    FMessage->setAlignment(Qt::AlignCenter);
    FMessage->setWordWrap(true);
    FCancel = MakePanelButton(this, QStringLiteral("pnCancel"), QStringLiteral("취소"),
                              QColor(0x8A, 0x89, 0x8F), Qt::white, 17);
    FOk = MakePanelButton(this, QStringLiteral("pnOk"), QStringLiteral("확인"), QColor(0x40, 0xC7, 0xC2),
                          Qt::white, 17);
    // The dialog filters the panels' events itself, and eventFilter turns left-button releases on
    // them into answers.
    FCancel->installEventFilter(this);
    FOk->installEventFilter(this);
    FrmBConfirmMessage.Attach(this);
}

QString TFrmBConfirmMessage::Title() const {
    return FTitle->text();
}

QString TFrmBConfirmMessage::Message() const {
    return FMessage->text();
}

bool TFrmBConfirmMessage::CancelShown() const {
    return !FCancel->isHidden();
}

QWidget* TFrmBConfirmMessage::OkButton() const {
    return FOk;
}

QWidget* TFrmBConfirmMessage::CancelButton() const {
    return FCancel;
}

int TFrmBConfirmMessage::ShowAlert(const QString& AMessaage, const QString& ATitle) {
    return ShowModal(AMessaage, ATitle, false);
}

int TFrmBConfirmMessage::ShowConfirm(const QString& AMessaage, const QString& ATitle) {
    return ShowModal(AMessaage, ATitle, true);
}

QCoro::Task<int> TFrmBConfirmMessage::AwaitAlert(const QString& AMessaage, const QString& ATitle) {
    return AwaitModal(AMessaage, ATitle, false);
}

QCoro::Task<int> TFrmBConfirmMessage::AwaitConfirm(const QString& AMessaage, const QString& ATitle) {
    return AwaitModal(AMessaage, ATitle, true);
}

QCoro::Task<int> TFrmBConfirmMessage::AwaitModal(QString message, QString title, bool question) {
    if (isVisible())
        co_return mrCancel; // one question at a time
    Prepare(message, title, question);
    const int result = co_await controls::AwaitDialog(this);
    // Any other result, such as 0 from a rejected dialog, counts as cancel.
    co_return result == mrOk ? mrOk : mrCancel;
}

int TFrmBConfirmMessage::ShowModal(const QString& message, const QString& title, bool question) {
    if (isVisible())
        return mrCancel; // one question at a time; a second caller gets no answer
    Prepare(message, title, question);
    const int result = exec();
    return result == mrOk ? mrOk : mrCancel;
}

void TFrmBConfirmMessage::Prepare(const QString& message, const QString& title, bool question) {
    FTitle->setText(title);
    // Texts use "\r" as line break.
    FMessage->setText(ShownText(message));
    FCancel->setVisible(question);
    // Called directly, with no event, to lay the box out again after the cancel panel's visibility
    // changed; the null event keeps QDialog's handler from running.
    resizeEvent(nullptr);
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = owner->geometry();
        // Centred on the owner's window: an owner at (100, 100), 800 by 600, puts the 348 by 262
        // box at (326, 269).
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
}

void TFrmBConfirmMessage::resizeEvent(QResizeEvent* event) {
    if (event)
        QDialog::resizeEvent(event);
    FTitle->setGeometry(0, 0, width(), kTitleHeight);
    FMessage->setGeometry(20, kTitleHeight, width() - 40, height() - kTitleHeight - kButtonHeight);
    const int top = height() - kButtonHeight;
    if (FCancel->isHidden()) {
        FOk->setGeometry(0, top, width(), kButtonHeight);
    } else {
        FCancel->setGeometry(0, top, width() / 2, kButtonHeight);
        // With both panels shown, each takes half: 174 px each at width 348. An odd width gives
        // the extra pixel to OK.
        FOk->setGeometry(width() / 2, top, width() - width() / 2, kButtonHeight);
    }
    for (QFrame* panel : {FCancel, FOk})
        if (auto* label = panel->findChild<QLabel*>())
            label->setGeometry(panel->rect());
}

void TFrmBConfirmMessage::keyPressEvent(QKeyEvent* event) {
    // Every key, Enter included, answers cancel.
    event->accept();
    done(mrCancel);
}

void TFrmBConfirmMessage::closeEvent(QCloseEvent* event) {
    // Closing the window answers cancel before the base handler runs.
    setResult(mrCancel);
    QDialog::closeEvent(event);
}

bool TFrmBConfirmMessage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && (watched == FOk || watched == FCancel)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            done(watched == FOk ? mrOk : mrCancel);
        // Releases on the panels are always consumed, but only the left button answers.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tav::desk
