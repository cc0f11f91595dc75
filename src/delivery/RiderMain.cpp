/*
 * Builds the delivery-agency tab: a top bar of four page buttons over a page control, and a bottom
 * bar with pickup time, branch name, notice and a message button with an unread counter. A
 * button's tag is also its page index, so SelectPage keeps FPageGroup and FPages in step. The
 * delivering page's row count is copied into the first button's caption. Message clicks open the
 * branch chat through ChatOpener as a coroutine, dimming the tab through FHooks and falling back
 * to a status note. All geometry is set in Arrange on each resize.
 */
#include "delivery/RiderMain.h"

#include "controls/ControlResources.h"
#include "controls/PanelButton.h"
#include "controls/QvPageControl.h"
#include "controls/VirtualButtonGroup.h"
#include "core/DiagnosticLog.h"
#include "delivery/DeliveryListPages.h"
#include "delivery/RegOrderPage.h"

#include <QLabel>
#include <QPointer>

namespace tav::delivery {

namespace {

const QColor kBar(0xF5, 0xF5, 0xF5);
const QColor kText(0x33, 0x33, 0x33);
const QColor kTeal(0x40, 0xC7, 0xC2);

} // namespace

TFrRiderMain::TFrRiderMain(TRiderMainHooks hooks, QWidget* parent)
    : QFrame(parent), FHooks(std::move(hooks)) {
    setObjectName(QStringLiteral("TFrRiderMain"));
    controls::SetBackgroundColor(this, Qt::white);

    FTopBar = new QFrame(this);
    FTopBar->setObjectName(QStringLiteral("pnRiderTop"));
    controls::SetBackgroundColor(FTopBar, QColor(0xDD, 0xDD, 0xDD));
    FPageGroup = std::make_unique<controls::TVirtualButtonGroup>(
        QColor(0xDD, 0xDD, 0xDD), Qt::white, QColor(0x8A, 0x89, 0x8F), kText, QColor(0xC4, 0xC4, 0xC4),
        QColor(0xEB, 0xEB, 0xEB));
    const QString captions[4] = {QStringLiteral("배달중 0건"), QStringLiteral("주문등록"),
                                 QStringLiteral("주문조회"), QStringLiteral("카드내역")};
    const QString names[4] = {QStringLiteral("btnDelivering"), QStringLiteral("btnRegOrder"),
                              QStringLiteral("btnFindOrder"), QStringLiteral("btnHisCard")};
    // Buttons are added in tag order, and the pages below in the same order, so tag n shows page
    // n.
    for (int tag = 0; tag < 4; ++tag) {
        FButtons[tag] = controls::MakePanelButton(FTopBar, names[tag], captions[tag],
                                                  QColor(0xDD, 0xDD, 0xDD), QColor(0x8A, 0x89, 0x8F), 17);
        FButtons[tag]->setProperty("tag", tag);
        controls::OnClick(FButtons[tag], [this, tag] { SelectPage(tag); });
        FPageGroup->AddButton(FButtons[tag]);
    }

    FPages = new controls::TQvPageControl(this);
    FPages->setObjectName(QStringLiteral("pcRider"));
    FDelivering = new TFrDeliveringPage;
    FRegOrder = new TFrRegOrderPage;
    FFindOrder = new TFrFindOrderPage;
    FHisCard = new TFrHisCardPage;
    FPages->AddPage(FDelivering, QStringLiteral("tsDelivering"));
    FPages->AddPage(FRegOrder, QStringLiteral("tsRegOrder"));
    FPages->AddPage(FFindOrder, QStringLiteral("tsFindOrder"));
    FPages->AddPage(FHisCard, QStringLiteral("tsHisCard"));
    connect(FDelivering, &TFrDeliveryListPage::RowCountChanged, this, &TFrRiderMain::UpdateDeliveringCount);
    // The connection tracks later changes; this call covers rows already present, e.g. 3 rows
    // gives "배달중 3건".
    UpdateDeliveringCount(FDelivering->RowCount());

    FBottomBar = new QFrame(this);
    FBottomBar->setObjectName(QStringLiteral("pnRiderBottom"));
    controls::SetBackgroundColor(FBottomBar, kBar);
    FPickupTime = controls::MakeLabel(FBottomBar, QStringLiteral("lbPickupTime"), QString(), 14, true, kText);
    FBranch = controls::MakeLabel(FBottomBar, QStringLiteral("lbBranchName"), QString(), 14, true, kText);
    FNoticeTitle = controls::MakeLabel(FBottomBar, QStringLiteral("lbNoticeTitle"), QStringLiteral("공지"),
                                       14, true, Qt::white);
    FNoticeTitle->setAlignment(Qt::AlignCenter);
    controls::SetBackgroundColor(FNoticeTitle, QColor(0x8A, 0x89, 0x8F));
    FNotice = controls::MakeLabel(FBottomBar, QStringLiteral("lbNotice"), QString(), 13, false,
                                  QColor(0x66, 0x66, 0x66));
    FMessage = controls::MakePanelButton(FBottomBar, QStringLiteral("btnMessage"), QStringLiteral("메세지"),
                                         kTeal, Qt::white, 15);
    FCounter =
        controls::MakeLabel(FBottomBar, QStringLiteral("lbMessageCount"), QString(), 13, true, Qt::white);
    FCounter->setAlignment(Qt::AlignCenter);
    FCounter->setCursor(Qt::PointingHandCursor);
    FCounter->setStyleSheet(QStringLiteral("background: #EF0540; border-radius: 11px;"));
    // The counter overlaps the button's right side, so both route to the same handler.
    controls::OnClick(FMessage, [this] { btnMessageClick(); });
    controls::OnClick(FCounter, [this] { btnMessageClick(); });
    // Example texts: this desk has no data source for the branch.
    SetPickupTime(QStringLiteral("픽업시간 15분"));
    SetBranchName(QStringLiteral("예시지점"));
    SetUnreadCount(0);

    FPageGroup->SetActiveIndex(rpDelivering);
    FPages->SetActivePageIndex(rpDelivering);
    // Layout itself happens in Arrange through resizeEvent.
    resize(1024, 666);
}

TFrRiderMain::~TFrRiderMain() = default;

void TFrRiderMain::btnMessageClick() {
    PrintLog(3, QStringLiteral("btnMessage is Clicked"));
    // The returned task is dropped. The coroutine runs up to its first co_await, so this returns
    // while the dialog is open and the rest runs once it closes.
    OpenBranchChat();
}

QCoro::Task<> TFrRiderMain::OpenBranchChat() {
    // Prefers the parent, so the dim covers the desk around the tab.
    QWidget* area = parentWidget() ? parentWidget() : this;
    bool opened = false;
    // Without an opener, nothing is dimmed, opened stays false, and only the status note follows.
    if (FChatOpener) {
        if (FHooks.ShowDimLayer)
            FHooks.ShowDimLayer(area);
        const QPointer<TFrRiderMain> self(this);
        // The local copy keeps the callable alive for the whole await, even if SetChatOpener
        // replaces FChatOpener meanwhile.
        const ChatOpener opener = FChatOpener;
        opened = co_await opener(window());
        // After destruction, no member is touched, so neither HideDimLayer nor the status note
        // runs.
        if (!self)
            co_return; // the tab went with the desk while the dialog was open
        if (FHooks.HideDimLayer)
            FHooks.HideDimLayer();
    }
    // Shown both when there is no opener and when the opener reports false; 5 is passed as the
    // timeOut.
    if (!opened && FHooks.ShowStatus)
        FHooks.ShowStatus(QStringLiteral("지점 메세지를 사용할 수 없습니다."), 5);
}

void TFrRiderMain::SelectPage(int tag) {
    // Tags outside 0 to 3 are ignored.
    if (tag < 0 || tag > rpHisCard)
        return;
    FPageGroup->SetActiveIndex(tag);
    FPages->SetActivePageIndex(tag);
}

int TFrRiderMain::ActivePage() const {
    return FPages->ActivePageIndex();
}

QWidget* TFrRiderMain::PageButton(int tag) const {
    return (tag >= 0 && tag <= rpHisCard) ? FButtons[tag] : nullptr;
}

QString TFrRiderMain::PageButtonText(int tag) const {
    const QFrame* button = static_cast<QFrame*>(PageButton(tag));
    // An out-of-range tag gives a null button and so an empty string.
    return button ? controls::PanelLabel(button)->text() : QString();
}

void TFrRiderMain::UpdateDeliveringCount(int rows) {
    controls::PanelLabel(FButtons[rpDelivering])->setText(QStringLiteral("배달중 %1건").arg(rows));
}

void TFrRiderMain::SetNoticeText(const QString& text) {
    FNotice->setText(text);
}

QString TFrRiderMain::NoticeText() const {
    return FNotice->text();
}

void TFrRiderMain::SetPickupTime(const QString& text) {
    FPickupTime->setText(text);
}

void TFrRiderMain::SetBranchName(const QString& text) {
    FBranch->setText(text);
}

void TFrRiderMain::SetUnreadCount(int count) {
    FCounter->setText(QString::number(count));
}

void TFrRiderMain::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Arrange();
}

void TFrRiderMain::Arrange() {
    FTopBar->setGeometry(0, 0, width(), kTopBarHeight);
    for (int tag = 0; tag < 4; ++tag) {
        FButtons[tag]->setGeometry(16 + tag * 150, 10, 146, kTopBarHeight - 10);
        controls::PanelLabel(FButtons[tag])->setGeometry(FButtons[tag]->rect());
    }
    // Pages fill the space between the two bars; the height is clamped at 0 for small sizes.
    FPages->setGeometry(0, kTopBarHeight, width(), qMax(0, height() - kTopBarHeight - kBottomBarHeight));
    FBottomBar->setGeometry(0, height() - kBottomBarHeight, width(), kBottomBarHeight);
    FPickupTime->setGeometry(16, 0, 120, kBottomBarHeight);
    FBranch->setGeometry(140, 0, 120, kBottomBarHeight);
    FNoticeTitle->setGeometry(270, 13, 44, 24);
    // Example at 1024 by 666: the bottom bar is at y 616 and the button at x 898, 110 by 34. Its
    // label takes the left 80 px, and the counter fills the rest at x 978, y 8 + (34 - 22) / 2 =
    // 14.
    FMessage->setGeometry(width() - 16 - 110, 8, 110, kBottomBarHeight - 16);
    controls::PanelLabel(FMessage)->setGeometry(0, 0, 80, FMessage->height());
    FCounter->setGeometry(FMessage->x() + 80, FMessage->y() + (FMessage->height() - 22) / 2, 22, 22);
    // Keeps the counter drawn over the button it overlaps.
    FCounter->raise();
    // The notice runs from 324, right of the title at 270 to 314, up to 16 px before the button,
    // e.g. 558 wide at width 1024.
    FNotice->setGeometry(324, 0, qMax(0, FMessage->x() - 340), kBottomBarHeight);
}

} // namespace tav::delivery
