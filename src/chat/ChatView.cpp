/*
 * Shows a list of chat messages as speech bubbles and scrolls through them by pixels. AddMsg and
 * resizes only mark the layout stale; the next paint (or EnsureLayout) runs LayOut, which places
 * every message in content coordinates, records where the content ends, moves to the bottom and
 * emits LaidOut. paintEvent then draws only the slots that fall inside the view, shifted by the
 * negative scroll position. Every scroll request goes through Scroll, which clamps the position,
 * repaints on a change and emits Scrolled so that an outside scroll bar can follow.
 */
#include "chat/ChatView.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace tav::chat {

namespace {
// The widget's background, also painted under each bubble so that the rounded corner pictures
// blend into it.
const QColor kBackground(0xE4, 0xE4, 0xE4);
const QColor kOtherBubble(0x49, 0xBA, 0xB2);
const QColor kSideText(0x66, 0x66, 0x66);
constexpr int kMaxRightInset = 108; // widest bubble right edge: client width - 108
constexpr int kTextLeft = 40;
constexpr int kSideWidth = 90;
constexpr int kSideHeight = 50;
// A height large enough that measuring wrapped text is never cut short by the measuring rectangle.
constexpr int kLongText = 100000;
} // namespace

TQvChatConrol::TQvChatConrol(QWidget* aOwner) : QWidget(aOwner) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted; Qt double-buffers the rest
    // Clicks and Tab can give the view focus, which the keyboard scrolling below needs.
    setFocusPolicy(Qt::StrongFocus);
}

TQvChatConrol::~TQvChatConrol() = default;

// The returned pointer stays valid until ClearChatList: each message lives in its own unique_ptr,
// so growing the vector does not move it. Nothing is placed here; the next paint lays out all
// messages and scrolls to the bottom.
PChatMsg TQvChatConrol::AddMsg(const QDateTime& dt, bool bQvM, bool bConfirm, const QString& sMsg) {
    auto msg = std::make_unique<TChatMsg>();
    msg->DT = dt;
    msg->bQvM = bQvM;
    msg->bConfirm = bConfirm;
    msg->sMsg = sMsg;
    PChatMsg added = msg.get();
    ChatList_.push_back(std::move(msg));
    InvalidateCache_ = true;
    update();
    return added;
}

void TQvChatConrol::ScrollToBottom() {
    Scroll(sbBottom);
}

// nOldScrollPos_ goes back to INT_MAX so that the next UpdateScrollPos always counts as a change
// and repaints.
void TQvChatConrol::ClearChatList() {
    ChatList_.clear();
    nScrollPos_ = 0;
    nBottomPos_ = 0;
    nScrIncrement_ = 48;
    arrBoxTops_.clear();
    nOldScrollPos_ = INT_MAX;
    InvalidateCache_ = true;
    repaint();
}

// The 64-bit position is cut to int, then clamped as any other scroll.
void TQvChatConrol::SetVScrollPos(qint64 llPos) {
    nScrollPos_ = static_cast<int>(llPos);
    UpdateScrollPos();
}

// The upper bound is applied last, so content shorter than the view leaves a negative position.
// Example: content ends at 300 in a 500-high view gives -200, and painting with offset +200 puts
// the bubbles at the bottom.
void TQvChatConrol::UpdateScrollPos() {
    nScrollPos_ = std::max(nScrollPos_, 0);
    nScrollPos_ = std::min(nScrollPos_, nBottomPos_ - height());
    if (nScrollPos_ != nOldScrollPos_)
        update();
    nOldScrollPos_ = nScrollPos_;
}

// A line step is nScrIncrement_ (48 after a clear), a page step is the view's height. Scrolled is
// emitted even when clamping left the position where it was.
void TQvChatConrol::Scroll(TScrollRequest request, int trackPos) {
    switch (request) {
    case sbLineUp:
        nScrollPos_ -= nScrIncrement_;
        break;
    case sbLineDown:
        nScrollPos_ += nScrIncrement_;
        break;
    case sbPageUp:
        nScrollPos_ -= height();
        break;
    case sbPageDown:
        nScrollPos_ += height();
        break;
    case sbThumbTrack:
        nScrollPos_ = trackPos;
        break;
    case sbTop:
        nScrollPos_ = 0;
        break;
    case sbBottom:
        nScrollPos_ = nBottomPos_ - height();
        break;
    case sbEndScroll:
        break;
    }
    UpdateScrollPos();
    Q_EMIT Scrolled(request);
}

QString TQvChatConrol::DateLabelText(const QDate& day) {
    static const char* const kDays[] = {"(월)", "(화)", "(수)", "(목)", "(금)", "(토)", "(일)"};
    // dayOfWeek counts 1 for Monday to 7 for Sunday, so it indexes the table from 0; the result is
    // the dotted date followed by the weekday mark.
    return day.toString(QStringLiteral("yyyy.MM.dd")) + QString::fromUtf8(kDays[day.dayOfWeek() - 1]);
}

// The same font is used to measure in LayOut and to draw in DrawSlot, so the text fits the bubble
// it was measured for.
QFont TQvChatConrol::MessageFont() const {
    QFont f = font();
    f.setPointSize(10);
    return f;
}

void TQvChatConrol::EnsureLayout() {
    if (InvalidateCache_)
        LayOut();
}

// Places every message from the top, kFirstTop down, each slot optionally a date label and then
// its bubble. Example: width 400 gives maxRight 292 and a wrap width of 232; text measured 100 by
// 15 at y gives a bubble from x 20 to 159 and y to y+46, and a text rectangle inside it of 100 by
// 15.
void TQvChatConrol::LayOut() {
    const int maxRight = width() - kMaxRightInset;
    const QFontMetrics metrics(MessageFont());
    arrBoxTops_.assign(ChatList_.size(), TSlot{});
    QDate drawCheck;
    int y = kFirstTop;
    for (std::size_t i = 0; i < ChatList_.size(); ++i) {
        const TChatMsg& msg = *ChatList_[i];
        TSlot& slot = arrBoxTops_[i];
        slot.Top = y;
        // A label goes where the date differs from the last labeled date, and only once the date
        // picture is set; drawCheck starts as an invalid date, so the first message with a valid
        // time always gets one.
        slot.DateLabel = !pngDTRound_.isNull() && msg.DT.date() != drawCheck;
        if (slot.DateLabel) {
            drawCheck = msg.DT.date();
            y += 5 + pngDTRound_.height() + 25;
        }
        // At least 1, so that a view narrower than the insets still gives a valid wrap width.
        const int wrapWidth = std::max(1, maxRight - kCorner - kTextLeft);
        const QRect text =
            metrics.boundingRect(QRect(kTextLeft, y, wrapWidth, kLongText), Qt::TextWordWrap, msg.sMsg);
        QRect bubble(QPoint(kCorner, y), QPoint(std::min(kTextLeft + text.width() + kCorner, maxRight) - 1,
                                                y + text.height() + 32 - 1));
        // Own messages move to the right edge only when corner pictures are set; without them
        // every bubble stays on the left.
        if (!msg.bQvM && !pngList_.empty())
            bubble.moveRight(width() - kCorner - 1);
        slot.Bubble = bubble;
        slot.Text = bubble.adjusted(kCorner, 16, -kCorner, -16);
        y = bubble.bottom() + 1 + kSlotGap;
    }
    // The end of the content includes the gap after the last bubble; an empty list ends at 0.
    nBottomPos_ = ChatList_.empty() ? 0 : y;
    InvalidateCache_ = false;
    // Every new message and every resize ends with the newest message in view.
    ScrollToBottom();
    Q_EMIT LaidOut();
}

QRect TQvChatConrol::BubbleRect(int i) const {
    return i >= 0 && i < static_cast<int>(arrBoxTops_.size())
               ? arrBoxTops_[static_cast<std::size_t>(i)].Bubble
               : QRect();
}

bool TQvChatConrol::HasDateLabel(int i) const {
    return i >= 0 && i < static_cast<int>(arrBoxTops_.size()) &&
           arrBoxTops_[static_cast<std::size_t>(i)].DateLabel;
}

int TQvChatConrol::DateLabelCount() const {
    return static_cast<int>(
        std::count_if(arrBoxTops_.begin(), arrBoxTops_.end(), [](const TSlot& s) { return s.DateLabel; }));
}

// Draws one slot shifted by offset: the date label centred over the view, the bubble, its text,
// and beside the bubble the time with an optional read mark.
void TQvChatConrol::DrawSlot(QPainter& p, const TChatMsg& msg, const TSlot& slot, int offset) {
    if (slot.DateLabel) {
        const int top = slot.Top + 5 + offset;
        const int left = width() / 2 - pngDTRound_.width() / 2;
        p.drawPixmap(left, top, pngDTRound_);
        p.setFont(font());
        p.setPen(kSideText);
        p.drawText(QRect(left, top + 14 - 4, pngDTRound_.width(), pngDTRound_.height() - 14),
                   Qt::AlignHCenter | Qt::AlignTop, DateLabelText(msg.DT.date()));
    }
    const QRect bubble = slot.Bubble.translated(0, offset);
    // Rounded bubbles need eight corner pictures; with fewer, every bubble is a flat rectangle in
    // the other side's colour with white text.
    const bool corners = pngList_.size() >= 8;
    const QColor fill = msg.bQvM || !corners ? kOtherBubble : QColor(Qt::white);
    const QColor textColor = msg.bQvM || !corners ? QColor(Qt::white) : QColor(Qt::black);
    p.fillRect(bubble, kBackground);
    if (corners) {
        // Pictures 0 to 3 are the other side's corners and 4 to 7 the owner's, each in the order
        // top-left, top-right, bottom-left, bottom-right.
        const std::size_t set = msg.bQvM ? 0 : 4;
        p.drawPixmap(bubble.left(), bubble.top(), pngList_[set]);
        p.drawPixmap(bubble.right() + 1 - kCorner, bubble.top(), pngList_[set + 1]);
        p.drawPixmap(bubble.left(), bubble.bottom() + 1 - kCorner, pngList_[set + 2]);
        p.drawPixmap(bubble.right() + 1 - kCorner, bubble.bottom() + 1 - kCorner, pngList_[set + 3]);
        // Two overlapping fills, one full height between the corner columns and one full width
        // between the corner rows, cover the bubble except the four corners.
        p.fillRect(bubble.adjusted(kCorner, 0, -kCorner, 0), fill);
        p.fillRect(bubble.adjusted(0, kCorner, 0, -kCorner), fill);
    } else {
        p.fillRect(bubble, fill);
    }
    const QFont messageFont = MessageFont();
    p.setFont(messageFont);
    p.setPen(textColor);
    p.drawText(slot.Text.translated(0, offset), Qt::TextWordWrap, msg.sMsg);

    QRect side;
    Qt::Alignment align;
    // The side column sits 10 pixels outside the bubble: right of the other side's bubbles,
    // left-aligned, and left of the owner's, right-aligned.
    if (msg.bQvM) {
        side = QRect(bubble.right() + 1 + 10, bubble.bottom() + 1 - 53, kSideWidth, kSideHeight);
        align = Qt::AlignLeft;
    } else {
        side = QRect(bubble.left() - 10 - kSideWidth, bubble.bottom() + 1 - 50, kSideWidth, kSideHeight);
        align = Qt::AlignRight;
    }
    p.setPen(kSideText);
    if (msg.bConfirm) {
        QFont bold = messageFont;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRect(side.left(), side.top() + 12, side.width(), 18), align | Qt::AlignTop,
                   QStringLiteral("읽음"));
        p.setFont(messageFont);
    }
    p.drawText(QRect(side.left(), side.top() + 12 + 18, side.width(), 18), align | Qt::AlignTop,
               msg.DT.toString(QStringLiteral("HH:mm:ss")));
}

void TQvChatConrol::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    // A stale layout is rebuilt before drawing, which also jumps to the newest message.
    if (InvalidateCache_)
        LayOut(); // also moves to the bottom
    const int offset = -nScrollPos_;
    const int count = static_cast<int>(ChatList_.size());
    FLastPainted = 0;
    for (int i = 0; i < count; ++i) {
        const auto& slot = arrBoxTops_[static_cast<std::size_t>(i)];
        // Slot i reaches down to the next slot's top, so when that top is above the view, slot i
        // is wholly hidden. The last slot has no next one and is always tried.
        if (i + 1 < count && arrBoxTops_[static_cast<std::size_t>(i + 1)].Top + offset < 0)
            continue;
        // Slots are in top order, so the first one starting below the view ends the loop.
        if (slot.Top + offset > height())
            break;
        DrawSlot(p, *ChatList_[static_cast<std::size_t>(i)], slot, offset);
        ++FLastPainted;
    }
}

void TQvChatConrol::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // New widths change wrapping and the right edge, so the next paint lays everything out again
    // and returns to the bottom.
    InvalidateCache_ = true;
    update();
}

void TQvChatConrol::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_PageUp:
        Scroll(sbPageUp);
        break;
    case Qt::Key_PageDown:
        Scroll(sbPageDown);
        break;
    case Qt::Key_End:
        Scroll(sbBottom);
        break;
    case Qt::Key_Home:
        Scroll(sbTop);
        break;
    case Qt::Key_Up:
        Scroll(sbLineUp);
        break;
    case Qt::Key_Down:
        Scroll(sbLineDown);
        break;
    default:
        break;
    }
}

bool TQvChatConrol::event(QEvent* event) {
    // The arrow keys reach the view instead of moving the focus.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Accepting the override stops the arrows being taken as shortcuts, so they arrive as
            // an ordinary key press.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void TQvChatConrol::mousePressEvent(QMouseEvent* event) {
    // Takes focus on a click (StrongFocus includes ClickFocus) so that the keys scroll this view
    // afterwards.
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace tav::chat
