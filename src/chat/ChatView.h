#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

namespace tav::chat {

struct TChatMsg {
    QDateTime DT;
    bool bQvM = false;     // the other side's message, drawn on the left
    bool bConfirm = false; // draw the read mark
    QString sMsg;
};
using PChatMsg = TChatMsg*;

// A conversation as a column of speech bubbles with date labels where the day changes. It keeps its
// own scroll position in pixels (negative when the messages are shorter than the view, so that they
// sit at the bottom), lays out every bubble once per change and repaints only the visible ones.
class TQvChatConrol : public QWidget {
    Q_OBJECT
public:
    enum TScrollRequest {
        sbLineUp,
        sbLineDown,
        sbPageUp,
        sbPageDown,
        sbThumbTrack,
        sbTop,
        sbBottom,
        sbEndScroll
    };
    static constexpr int kFirstTop = 10;
    static constexpr int kSlotGap = 20;
    static constexpr int kCorner = 20;

    explicit TQvChatConrol(QWidget* aOwner = nullptr);
    ~TQvChatConrol() override;

    PChatMsg AddMsg(const QDateTime& dt, bool bQvM, bool bConfirm, const QString& sMsg);
    void ScrollToBottom();
    void ClearChatList();
    void SetVScrollPos(qint64 llPos);
    // A vertical scroll request; `trackPos` is the thumb position of sbThumbTrack. Emits Scrolled.
    void Scroll(TScrollRequest request, int trackPos = 0);

    int BottomPos() const { return nScrollPosBottom(); }
    int ScrollPos() const { return nScrollPos_; }
    int ScrIncrement() const { return nScrIncrement_; }
    int Count() const { return static_cast<int>(ChatList_.size()); }
    const TChatMsg* Msg(int i) const {
        return i >= 0 && i < Count() ? ChatList_[static_cast<std::size_t>(i)].get() : nullptr;
    }
    bool LayoutStale() const { return InvalidateCache_; }
    // Lays out every message now when the layout is stale (a paint does the same).
    void EnsureLayout();
    // Laid-out places in content coordinates (valid once laid out): the bubble of message i, and
    // whether its slot has a date label.
    QRect BubbleRect(int i) const;
    bool HasDateLabel(int i) const;
    int DateLabelCount() const;
    // Bubbles drawn by the last paint.
    int LastPaintedBubbles() const { return FLastPainted; }

    void setPngList(std::vector<QPixmap> pictures) { pngList_ = std::move(pictures); }
    void setPngDTRound(const QPixmap& picture) { pngDTRound_ = picture; }

    static QString DateLabelText(const QDate& day);

Q_SIGNALS:
    // After a scroll request was handled (the dialog moves its bar along).
    void Scrolled(int request);
    // After a full layout (a new message, a resize).
    void LaidOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct TSlot {
        int Top = 0;
        bool DateLabel = false;
        QRect Bubble; // content coordinates
        QRect Text;   // content coordinates
    };
    int nScrollPosBottom() const { return nBottomPos_; }
    void UpdateScrollPos();
    void LayOut();
    QFont MessageFont() const;
    void DrawSlot(QPainter& p, const TChatMsg& msg, const TSlot& slot, int offset);

    std::vector<std::unique_ptr<TChatMsg>> ChatList_;
    int nScrollPos_ = 0;
    int nBottomPos_ = 0;
    int nOldScrollPos_ = 2147483647;
    int nScrIncrement_ = 48;
    std::vector<TSlot> arrBoxTops_;
    bool InvalidateCache_ = true;
    QPixmap pngDTRound_;
    std::vector<QPixmap> pngList_;
    int FLastPainted = 0;
};

} // namespace tav::chat
