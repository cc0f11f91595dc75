#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QLabel>
#include <functional>
#include <memory>

namespace tav::controls {
class TQvPageControl;
class TVirtualButtonGroup;
} // namespace tav::controls

namespace tav::delivery {

class TFrDeliveringPage;
class TFrFindOrderPage;
class TFrHisCardPage;
class TFrRegOrderPage;

// What the delivery-agency frame asks of the desk around it.
struct TRiderMainHooks {
    // Lays the dimming layer over `area` and takes it away again.
    std::function<void(QWidget* area)> ShowDimLayer;
    std::function<void()> HideDimLayer;
    // A short status note over the desk.
    std::function<void(const QString& text, int timeOut)> ShowStatus;
};

// The delivery-agency tab: the page buttons "배달중 0건", "주문등록", "주문조회", "카드내역" over their four
// pages, and the bottom bar with the pickup time, the branch name, the notice and "메세지" with its
// unread counter. Its rows and texts live in memory only.
class TFrRiderMain : public QFrame {
    Q_OBJECT
public:
    enum TRiderPage { rpDelivering = 0, rpRegOrder = 1, rpFindOrder = 2, rpHisCard = 3 };
    static constexpr int kTopBarHeight = 60;
    static constexpr int kBottomBarHeight = 50;

    explicit TFrRiderMain(TRiderMainHooks hooks, QWidget* parent = nullptr);
    ~TFrRiderMain() override;

    // Opens the branch chat dialog modal to `owner` and ends when it closes; false at once when there
    // is no chat.
    using ChatOpener = std::function<QCoro::Task<bool>(QWidget* owner)>;
    void SetChatOpener(ChatOpener opener) { FChatOpener = std::move(opener); }
    // "메세지" or its counter: the chat dialog over the dimmed tab (the tab stays dimmed until the dialog
    // closes), or only a status note. Returns while the dialog is open.
    void btnMessageClick();

    void SelectPage(int tag);
    int ActivePage() const;
    QWidget* PageButton(int tag) const;
    QString PageButtonText(int tag) const;

    void SetNoticeText(const QString& text);
    QString NoticeText() const;
    void SetPickupTime(const QString& text);
    void SetBranchName(const QString& text);
    void SetUnreadCount(int count);
    QWidget* MessageButton() const { return FMessage; }
    QWidget* MessageCounter() const { return FCounter; }

    TFrDeliveringPage* DeliveringPage() const { return FDelivering; }
    TFrRegOrderPage* RegOrderPage() const { return FRegOrder; }
    TFrFindOrderPage* FindOrderPage() const { return FFindOrder; }
    TFrHisCardPage* HisCardPage() const { return FHisCard; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> OpenBranchChat();
    void Arrange();
    void UpdateDeliveringCount(int rows);

    TRiderMainHooks FHooks;
    ChatOpener FChatOpener;
    std::unique_ptr<controls::TVirtualButtonGroup> FPageGroup;
    QFrame* FTopBar = nullptr;
    QFrame* FButtons[4] = {};
    controls::TQvPageControl* FPages = nullptr;
    TFrDeliveringPage* FDelivering = nullptr;
    TFrRegOrderPage* FRegOrder = nullptr;
    TFrFindOrderPage* FFindOrder = nullptr;
    TFrHisCardPage* FHisCard = nullptr;
    QFrame* FBottomBar = nullptr;
    QLabel* FPickupTime = nullptr;
    QLabel* FBranch = nullptr;
    QLabel* FNoticeTitle = nullptr;
    QLabel* FNotice = nullptr;
    QFrame* FMessage = nullptr;
    QLabel* FCounter = nullptr;
};

} // namespace tav::delivery
