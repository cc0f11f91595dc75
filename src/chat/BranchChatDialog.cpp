/*
 * Builds the frameless branch chat dialog, keeps its chat view, scroll bar and message box in
 * step, and keeps the list of a chat's open dialogs in TChatMessageList. Once shown, a dialog
 * opens a channel reader whose messages arrive through OnChannelMessage, which skips ids it has
 * already shown. A send runs on a worker while the box stays usable, and only one send waits at a
 * time. The view and the bar report moves to each other, and bScrolling_ stops each from echoing
 * the other. Every way of closing (done(), an accepted close, Clear) goes once through FormClose,
 * which releases the reader, leaves the list and frees the dialog later.
 */
#include "chat/BranchChatDialog.h"

#include "chat/ChatView.h"
#include "controls/ControlResources.h"
#include "controls/WaitCursor.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

namespace tav::chat {

namespace {
const QColor kCaption(0x36, 0x36, 0x36);
const QColor kArea(0xE4, 0xE4, 0xE4);
const QColor kAccent(0x49, 0xBA, 0xB2);
const QString kPlaceholder = QStringLiteral("메시지를 입력해주세요");
const QString kSendFailed = QStringLiteral("전송하지 못했습니다. 다시 보내 주세요.");
// The eight bubble-corner pictures, left side then right side, in the order they are handed to the
// view.
const char* const kCornerNames[] = {"L_TopLeft", "L_TopRight", "L_BottomLeft", "L_BottomRight",
                                    "R_TopLeft", "R_TopRight", "R_BottomLeft", "R_BottomRight"};

// Reads "Chat/<name>.png" from the resources; a missing file gives a null pixmap, which the
// constructor checks for the corners.
QPixmap ChatPicture(const QString& name) {
    return QPixmap(controls::ResourcePath(QStringLiteral("Chat/") + name + QStringLiteral(".png")));
}

} // namespace

TDlgBranchChat::TDlgBranchChat(QWidget* aOwner) : QDialog(aOwner) {
    setObjectName(QStringLiteral("DlgBranchChat"));
    setWindowTitle(QStringLiteral("지점 메세지"));
    // There is no system frame: the caption panel drags the window and the close label closes it,
    // both through eventFilter.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);

    pnCaption = new QFrame(this);
    pnCaption->setObjectName(QStringLiteral("imgCaption"));
    pnCaption->setGeometry(0, 0, kWidth, kCaptionHeight);
    controls::SetBackgroundColor(pnCaption, kCaption);
    pnCaption->installEventFilter(this);
    lbTitle = controls::MakeLabel(pnCaption, QStringLiteral("lbTitle"), QString(), 16, true, Qt::white);
    lbTitle->setGeometry(20, 0, kWidth - 100, kCaptionHeight);
    // Mouse events pass through the title to the caption beneath it, so a drag also works when it
    // starts over the text.
    lbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgNotiClose = new QLabel(pnCaption);
    imgNotiClose->setObjectName(QStringLiteral("imgNotiClose"));
    imgNotiClose->setGeometry(kWidth - 60, 0, 60, kCaptionHeight);
    imgNotiClose->setAlignment(Qt::AlignCenter);
    imgNotiClose->setCursor(Qt::PointingHandCursor);
    // Without the picture, the close label shows a white text cross instead.
    if (!controls::LoadResourcePicture(imgNotiClose, QStringLiteral("btnClose_normal.png"))) {
        imgNotiClose->setText(QStringLiteral("✕"));
        controls::SetTextColor(imgNotiClose, Qt::white);
    }
    imgNotiClose->installEventFilter(this);

    // The message area fills the height the caption and the input strip leave.
    const int areaHeight = kHeight - kCaptionHeight - kInputHeight;
    pnMessageArea = new QWidget(this);
    pnMessageArea->setObjectName(QStringLiteral("pnMessageArea"));
    pnMessageArea->setGeometry(0, kCaptionHeight, kWidth, areaHeight);
    controls::SetBackgroundColor(pnMessageArea, kArea);
    QFont areaFont(QStringLiteral("NanumBarunGothic"));
    areaFont.setPixelSize(13);
    pnMessageArea->setFont(areaFont);

    pnInput = new QFrame(this);
    pnInput->setObjectName(QStringLiteral("pnInput"));
    pnInput->setGeometry(0, kHeight - kInputHeight, kWidth, kInputHeight);
    controls::SetBackgroundColor(pnInput, Qt::white);
    mmMsg = new QPlainTextEdit(pnInput);
    mmMsg->setObjectName(QStringLiteral("mmMsg"));
    mmMsg->setGeometry(20, 19, 288, 62);
    mmMsg->setFrameShape(QFrame::NoFrame);
    QFont boxFont(QStringLiteral("NanumBarunGothic"));
    boxFont.setPixelSize(14);
    mmMsg->setFont(boxFont);
    // Filtered for focus, which switches the placeholder, and for Enter, which sends.
    mmMsg->installEventFilter(this);
    pnSendMsg = controls::MakeLabel(pnInput, QStringLiteral("pnSendMsg"), QStringLiteral("전송"), 16, true,
                                    Qt::white);
    pnSendMsg->setGeometry(kWidth - 110, 0, 110, kInputHeight);
    pnSendMsg->setAlignment(Qt::AlignCenter);
    controls::SetBackgroundColor(pnSendMsg, kAccent);
    pnSendMsg->setCursor(Qt::PointingHandCursor);
    // A click on the send label is recognised in eventFilter as a press and a release on the label
    // itself.
    pnSendMsg->installEventFilter(this);
    // Under the box while the last send failed: the text stays in the box for another try.
    lbSendFailed = controls::MakeLabel(pnInput, QStringLiteral("lbSendFailed"), kSendFailed, 12, false,
                                       QColor(0xE8, 0x55, 0x55));
    lbSendFailed->setGeometry(20, 76, 288, 16);
    lbSendFailed->hide();

    // 1. The placeholder.
    SetPlaceholder();
    // 2. The chat view with its pictures.
    ChatCtrl_ = new TQvChatConrol(pnMessageArea);
    ChatCtrl_->setObjectName(QStringLiteral("ChatCtrl"));
    ChatCtrl_->setGeometry(0, 0, kWidth, areaHeight);
    ChatCtrl_->setFont(areaFont);
    ChatCtrl_->setPngDTRound(ChatPicture(QStringLiteral("DT_Round")));
    std::vector<QPixmap> corners;
    // The corners go to the view only when all eight loaded; if even one is missing, the view gets
    // none and the gap is logged.
    bool allCorners = true;
    for (const char* name : kCornerNames) {
        corners.push_back(ChatPicture(QString::fromLatin1(name)));
        allCorners = allCorners && !corners.back().isNull();
    }
    if (allCorners)
        ChatCtrl_->setPngList(std::move(corners));
    else
        PrintLog(3, QStringLiteral("DlgBranchChat: the bubble pictures are missing from Resources/Chat"));
    // Filtered so that a wheel turn over the view is handled by wheelEvent.
    ChatCtrl_->installEventFilter(this);
    // 3. The view's scroll requests move the bar along.
    connect(ChatCtrl_, &TQvChatConrol::Scrolled, this, &TDlgBranchChat::ChatCtrlWndProc);
    // Each new layout of the view recomputes the bar's range and position.
    connect(ChatCtrl_, &TQvChatConrol::LaidOut, this, &TDlgBranchChat::UpdateScrollBar);
    // 4. The scroll bar at the right edge.
    CTScroll_ = new QScrollBar(Qt::Vertical, pnMessageArea);
    CTScroll_->setObjectName(QStringLiteral("CTScroll"));
    CTScroll_->setGeometry(kWidth - kBarWidth, 0, kBarWidth, areaHeight);
    CTScroll_->setMinimum(0);
    // The range stays 0..0 and the bar stays hidden until UpdateScrollBar finds more content than
    // one page.
    CTScroll_->setMaximum(0);
    CTScroll_->setPageStep(areaHeight);
    // 48 is the same step ChatCtrlWndProc uses for a line up or down.
    CTScroll_->setSingleStep(48);
    // Slim and see-through: the bubbles of the owner's side run under it.
    CTScroll_->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 40px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #B5B5B5; min-height: 30px; margin: 4px 8px 4px 26px;"
        " border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    CTScroll_->hide();
    connect(CTScroll_, &QScrollBar::valueChanged, this, &TDlgBranchChat::CTScrollChange);
}

TDlgBranchChat::~TDlgBranchChat() {
    // After FormClose the pointer is already empty, because it was moved out there, and FList is
    // null, so the list is left only once.
    TSendBirdChannel::Release(std::move(FSendBirdChannel));
    if (FList)
        FList->ClosePopup(this);
}

// This only stores the client and the channel; the reader is opened at the first non-spontaneous
// show, in FormShow.
void TDlgBranchChat::OpenChatChannel(std::shared_ptr<TSendBirdHandler> SendBirdHandler,
                                     const QString& AChannel) {
    FSendBirdHandler = std::move(SendBirdHandler);
    FChannel = AChannel;
}

QString TDlgBranchChat::Title() const {
    return lbTitle->text();
}

bool TDlgBranchChat::InPlaceholderState() const {
    // The box counts as showing the placeholder exactly while its text colour is
    // kPlaceholderColor; mmMsgEnter switches the colour to black.
    return controls::TextColor(mmMsg) == kPlaceholderColor;
}

int TDlgBranchChat::MessagesShown() const {
    return ChatCtrl_->Count();
}

void TDlgBranchChat::SetPlaceholder() {
    controls::SetTextColor(mmMsg, kPlaceholderColor);
    mmMsg->setPlainText(kPlaceholder);
}

void TDlgBranchChat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, raised by the window system, does not run FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TDlgBranchChat::FormShow() {
    // The view takes the focus first, so that the box shows its placeholder until clicked.
    ChatCtrl_->setFocus(Qt::OtherFocusReason);
    // Each dialog gets at most one reader: a second show, or a dialog that has no client, opens
    // none.
    if (FSendBirdChannel || !FSendBirdHandler)
        return;
    // The callback holds a guarded pointer, so a message that arrives after the dialog is freed is
    // dropped.
    const QPointer<TDlgBranchChat> self(this);
    FSendBirdChannel = std::make_unique<TSendBirdChannel>(
        FSendBirdHandler->ApiUrl(), FSendBirdHandler->ApiKey(), FChannel, FSendBirdHandler->UserId(),
        [self](const QString& id, const QString& nick, const QString& text, const QDateTime& time,
               qint64 msgId) {
            if (self)
                self->OnChannelMessage(id, nick, text, time, msgId);
        });
}

void TDlgBranchChat::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // A close that is refused leaves the dialog open and still listed.
    if (event->isAccepted())
        FormClose(); // a dialog never shown closes without done()
}

void TDlgBranchChat::done(int result) {
    QDialog::done(result);
    // FormClose runs after QDialog::done has set the result and hidden the window; FClosed makes
    // any later call return at once.
    FormClose();
}

void TDlgBranchChat::FormClose() {
    if (FClosed)
        return;
    FClosed = true;
    // Moving the reader out leaves FSendBirdChannel empty, so the destructor's Release and
    // SendMessage's PollNow find nothing.
    TSendBirdChannel::Release(std::move(FSendBirdChannel));
    if (FList)
        FList->ClosePopup(this);
    // Cleared so that the destructor does not call ClosePopup a second time.
    FList = nullptr;
    // A send still waiting finds the dialog gone and leaves it alone.
    deleteLater();
}

void TDlgBranchChat::OnChannelMessage(const QString& AUserId, const QString& ANickName,
                                      const QString& AMessage, const QDateTime& ATime, qint64 AMessageId) {
    // A poll that had to read without a count difference brings messages again: each shows once.
    if (AMessageId != 0) {
        // An id of 0 counts as no id: such a message is shown every time it arrives.
        if (FShownIds.contains(AMessageId))
            return;
        FShownIds.insert(AMessageId);
    }
    // Without a client, every message counts as the other side's; the title takes the nickname
    // from the latest message of the other side.
    const bool fromOtherSide = !FSendBirdHandler || AUserId != FSendBirdHandler->UserId();
    if (fromOtherSide)
        lbTitle->setText(ANickName);
    ChatCtrl_->AddMsg(ATime, fromOtherSide, true, AMessage);
    // The bar is updated at once, because the new message lengthens the content.
    UpdateScrollBar();
}

int TDlgBranchChat::DesignMaximum() const {
    // This leaves 60 pixels below the last bubble: a BottomPos of 500 gives 560.
    return ChatCtrl_->BottomPos() + 60;
}

void TDlgBranchChat::UpdateScrollBar() {
    // Example: a view height of 400 with a DesignMaximum of 560 gives a bar maximum of 160 and
    // shows the bar; with 300 the maximum is 0 and the bar hides.
    const int page = ChatCtrl_->height();
    const int maximum = DesignMaximum();
    // The flag keeps the valueChanged signals raised by these calls from reaching CTScrollChange
    // and moving the view back.
    bScrolling_ = true;
    CTScroll_->setPageStep(page);
    CTScroll_->setMaximum(std::max(0, maximum - page));
    CTScroll_->setValue(std::max(0, ChatCtrl_->ScrollPos()));
    bScrolling_ = false;
    CTScroll_->setVisible(page < maximum);
}

void TDlgBranchChat::pnSendMsgClick() {
    if (FSending)
        return; // one send at a time: a second Enter or click while it waits sends nothing more
    const QString text = mmMsg->toPlainText().trimmed();
    // Outer blanks are removed from the box as well, so that RemoveSentText later finds exactly
    // the text that was sent.
    if (text != mmMsg->toPlainText()) {
        mmMsg->setPlainText(text);
        mmMsg->moveCursor(QTextCursor::End); // what the owner types while it is sent goes after it
    }
    // A box showing the placeholder, or holding only blanks, sends nothing.
    if (InPlaceholderState() || text.isEmpty())
        return;
    SendMessage(text);
}

namespace {
struct TSendResult {
    bool Sent = false;
    // This reason stays when there is no client and the worker never runs.
    QString Reason = QStringLiteral("no chat client");
};
} // namespace

QCoro::Task<> TDlgBranchChat::SendMessage(QString text) {
    QString message;
    // Every line ends in \r\n, the last one too: "a\nb" goes out as "a\r\nb\r\n".
    for (const QString& line : text.split(QLatin1Char('\n')))
        message += line + QStringLiteral("\r\n");
    const std::shared_ptr<TSendBirdHandler> handler = FSendBirdHandler;
    const QString channel = FChannel;
    // Captured before the wait, because the dialog can be closed and freed while the worker runs.
    const QPointer<TDlgBranchChat> self(this);
    SetSending(true);
    ShowSendFailed(false);
    TSendResult result;
    if (handler) {
        // The wait cursor lasts until the answer is in, since it leaves scope at the end of this
        // block.
        const controls::TWaitCursor cursor;
        // The desk keeps running while the service answers; the owner may go on typing.
        const QFuture<TSendResult> sending = RunOnWorker([handler, channel, message] {
            TSendResult r;
            try {
                // On a refusal the reason comes back through the pointer; if none is written
                // there, the default reason stays.
                r.Sent = handler->SendDirectMessage(channel, message, &r.Reason);
            } catch (const std::exception& e) {
                r.Reason = QString::fromUtf8(e.what());
            }
            return r;
        });
        result = co_await sending;
    }
    // This is logged before the self check, so a failure is recorded even when the dialog is
    // already gone.
    if (!result.Sent)
        PrintLog(3, QStringLiteral("DlgBranchChat: send failed - ") + result.Reason);
    if (!self)
        co_return; // the dialog was closed and freed meanwhile
    // FSending stays set until this point, so pnSendMsgClick ignores presses while the send waits.
    SetSending(false);
    if (result.Sent) {
        RemoveSentText(text);
        // The sent message shows once read back: the poll goes now rather than after its gap.
        if (FSendBirdChannel)
            FSendBirdChannel->PollNow();
    } else {
        ShowSendFailed(true); // the text stays in the box for another try
    }
}

void TDlgBranchChat::SetSending(bool sending) {
    FSending = sending;
    pnSendMsg->setEnabled(!sending);
}

void TDlgBranchChat::RemoveSentText(const QString& sent) {
    // What the owner typed while the message was on its way stays in the box; the sent text goes. When
    // the owner changed the sent text itself meanwhile, the box stays as he left it.
    const QString box = mmMsg->toPlainText();
    // Only the first occurrence goes. Example: box "hi\nmore", sent "hi": at 0, end 2 and then 3
    // past the line break, which leaves "more".
    const qsizetype at = box.indexOf(sent);
    if (at < 0)
        return;
    qsizetype end = at + sent.size();
    // When the owner typed something before the sent text, only the text itself is removed and the
    // blanks around it stay.
    if (at == 0)
        while (end < box.size() && box.at(end).isSpace())
            ++end; // the line break (or blank) that led to what came after it
    QTextCursor cursor(mmMsg->document());
    cursor.setPosition(static_cast<int>(at));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TDlgBranchChat::ShowSendFailed(bool failed) {
    // The box gives the mark room below it while it shows.
    mmMsg->setGeometry(20, 19, 288, failed ? 55 : 62);
    lbSendFailed->setVisible(failed);
}

void TDlgBranchChat::mmMsgEnter() {
    if (InPlaceholderState()) {
        // Focusing a box that shows the placeholder empties it and turns the text black, which
        // ends placeholder state.
        mmMsg->clear();
        controls::SetTextColor(mmMsg, Qt::black);
    }
}

void TDlgBranchChat::mmMsgExit() {
    // Leaving an empty box shows the placeholder again.
    if (mmMsg->toPlainText().isEmpty() && !InPlaceholderState())
        SetPlaceholder();
}

bool TDlgBranchChat::mmMsgKeyDown(QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Shift+Enter inserts a line break here; Enter is swallowed in either case, so the edit never
    // handles it itself.
    if (key->modifiers() & Qt::ShiftModifier) {
        mmMsg->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    // The box is focused while the owner types here, so its text is real input; pnSendMsgClick
    // still rejects blanks.
    if (!mmMsg->toPlainText().isEmpty())
        pnSendMsgClick();
    return true;
}

// A downward turn stops once the bar is at its maximum, so the view cannot move past where the bar
// can follow; each wheel event moves one line, however large its delta.
void TDlgBranchChat::FormMouseWheel(QPoint delta) {
    // Only vertical wheel movement scrolls: a sideways touchpad swipe (no vertical part) does nothing.
    if (delta.y() > 0)
        ChatCtrl_->Scroll(TQvChatConrol::sbLineUp);
    else if (delta.y() < 0 && CTScroll_->value() < CTScroll_->maximum())
        ChatCtrl_->Scroll(TQvChatConrol::sbLineDown);
}

void TDlgBranchChat::wheelEvent(QWheelEvent* event) {
    // Accepted so that the wheel event does not propagate to the parent widgets.
    FormMouseWheel(event->angleDelta());
    event->accept();
}

// A left press or double-click remembers the control. A later left release counts as a click only
// on that same control and inside its rectangle, as with a button; every other event returns
// false.
bool TDlgBranchChat::IsClickRelease(QObject* watched, QEvent* event) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (mouse->button() == Qt::LeftButton)
            FPressed = watched;
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease || mouse->button() != Qt::LeftButton)
        return false;
    const bool pressedHere = FPressed == watched;
    // Every left release clears the press, so a later release cannot complete a click.
    FPressed = nullptr;
    const auto* control = static_cast<QWidget*>(watched);
    return pressedHere && control->rect().contains(mouse->position().toPoint());
}

// Turns the view's scroll requests into bar values. setValue clamps them to the range, so a line
// up from 20 goes to 0. The flag makes the valueChanged this raises return at once in
// CTScrollChange.
void TDlgBranchChat::ChatCtrlWndProc(int request) {
    if (bScrolling_)
        return;
    bScrolling_ = true;
    switch (request) {
    case TQvChatConrol::sbLineUp:
        CTScroll_->setValue(CTScroll_->value() - 48);
        break;
    case TQvChatConrol::sbLineDown:
        CTScroll_->setValue(CTScroll_->value() + 48);
        break;
    case TQvChatConrol::sbPageUp:
        CTScroll_->setValue(CTScroll_->value() - ChatCtrl_->height());
        break;
    case TQvChatConrol::sbPageDown:
        CTScroll_->setValue(CTScroll_->value() + ChatCtrl_->height());
        break;
    case TQvChatConrol::sbThumbTrack:
        // Thumb tracking copies the view's own position instead of stepping.
        CTScroll_->setValue(ChatCtrl_->ScrollPos());
        break;
    case TQvChatConrol::sbTop:
        CTScroll_->setValue(0);
        break;
    case TQvChatConrol::sbBottom:
        CTScroll_->setValue(CTScroll_->maximum());
        break;
    default:
        break;
    }
    bScrolling_ = false;
}

// A bar move by the owner sets the view's position; any Scrolled request raised in the meantime
// returns at once in ChatCtrlWndProc.
void TDlgBranchChat::CTScrollChange(int value) {
    if (bScrolling_)
        return;
    bScrolling_ = true;
    ChatCtrl_->SetVScrollPos(value);
    bScrolling_ = false;
}

bool TDlgBranchChat::eventFilter(QObject* watched, QEvent* event) {
    // For the box, an event is swallowed only when mmMsgKeyDown has handled Enter.
    if (watched == mmMsg) {
        if (event->type() == QEvent::FocusIn)
            mmMsgEnter();
        else if (event->type() == QEvent::FocusOut)
            mmMsgExit();
        else if (event->type() == QEvent::KeyPress && mmMsgKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    } else if ((watched == pnSendMsg || watched == imgNotiClose) &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
                event->type() == QEvent::MouseButtonRelease)) {
        // Every press and release on the two labels is consumed; only a completed click acts.
        if (IsClickRelease(watched, event)) {
            if (watched == pnSendMsg)
                pnSendMsgClick();
            else
                close(); // imgNotiCloseClick
        }
        return true;
    } else if (watched == pnCaption &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        // imgCaptionMouseDown: the caption drags the window. Only mouse events are read as such:
        // the caption also gets child, paint and layout events.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The cursor's offset from the frame's corner is stored here; each move then places
            // the frame so that this offset stays the same.
            FDragStart = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPosition().toPoint() - FDragStart);
            return true;
        }
    } else if (watched == ChatCtrl_ && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------

TChatMessageList::~TChatMessageList() {
    // Closes each listed dialog, and each one detaches from this list.
    Clear();
}

int TChatMessageList::Add(TDlgBranchChat* AChatMessage) {
    // The entries are QPointers: a freed dialog leaves a null entry, which Find and Clear skip.
    // The returned index is the new entry's position and holds only until an entry is removed.
    FList.emplace_back(AChatMessage);
    AChatMessage->SetChatMessageList(this);
    return static_cast<int>(FList.size()) - 1;
}

TDlgBranchChat* TChatMessageList::Find(const QString& AChannel) const {
    for (const auto& entry : FList) {
        TDlgBranchChat* dialog = entry.data();
        if (dialog != nullptr && dialog->Channel() == AChannel)
            return dialog;
    }
    return nullptr;
}

bool TChatMessageList::ClosePopup(TDlgBranchChat* Sender) {
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        // Removes the first entry for the dialog; returns false when the dialog is not listed.
        if (it->data() == Sender) {
            FList.erase(it);
            return true;
        }
    }
    return false;
}

void TChatMessageList::Clear() {
    while (!FList.empty()) {
        // Kept as a guard, because close() can take the entry off the list.
        const QPointer<TDlgBranchChat> guard = FList.back();
        TDlgBranchChat* dialog = guard.data();
        if (dialog == nullptr) {
            FList.pop_back();
            continue;
        }
        dialog->close(); // removes itself
        // If the same dialog is still the last entry, its close did not remove it.
        if (!FList.empty() && FList.back().data() == dialog) {
            // A dialog whose close was refused (never shown) leaves all the same.
            FList.pop_back();
            if (TDlgBranchChat* left = guard.data()) {
                // Detached first, so its destructor does not call ClosePopup on this list.
                left->SetChatMessageList(nullptr);
                left->deleteLater();
            }
        }
    }
}

} // namespace tav::chat
