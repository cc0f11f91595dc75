// Building the login page and the main page of the main window.
#include "controls/ControlResources.h"
#include "controls/EditHint.h"
#include "controls/QvPageControl.h"
#include "controls/QvShape.h"
#include "delivery/RiderMain.h"
#include "desk/BlackLayer.h"
#include "desk/DeskUi.h"
#include "desk/MainWindow.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrdersTab.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tav::desk {

namespace {

// Used for the "확인" panel's background and for the login message text.
const QColor kTeal(0x40, 0xC7, 0xC2);
// Focused edit frame: drawn with a 2-pixel pen by SetEditFrame.
const QColor kFocusFrame(0x44, 0xBF, 0xB7);
// Idle edit frame, drawn with a 1-pixel pen; it is also the colour the frames are built with.
const QColor kIdleFrame(0xDE, 0xDE, 0xDE);
const QColor kHint(0xDD, 0xDD, 0xDD);

// Enter in the password edit presses "확인" and is swallowed; focus changes repaint the frame.
class TEditWatcher : public QObject {
public:
    // Parented to the edit, so it is deleted with it; the filter is installed on that edit alone.
    TEditWatcher(QLineEdit* edit, std::function<void(bool)> focus, std::function<void()> enter)
        : QObject(edit), FFocus(std::move(focus)), FEnter(std::move(enter)) {
        edit->installEventFilter(this);
    }

protected:
    // Focus in and out call FFocus with true or false. Return and Enter are swallowed only when an
    // FEnter was given, so Enter in the id edit reaches the edit. Every other event passes on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            FFocus(event->type() == QEvent::FocusIn);
        if (FEnter && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FEnter();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(bool)> FFocus;
    std::function<void()> FEnter;
};

} // namespace

// Returns an underlined grey 14-pixel label with a hand cursor; the caller attaches the click.
QLabel* TFrmTavdeskMain::AddLink(QWidget* parent, const QString& name, const QString& text) {
    QLabel* link = MakeLabel(parent, name, text, 14, false, QColor(0x66, 0x66, 0x66));
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

// Any edit other than edId maps to the password frame.
void TFrmTavdeskMain::SetEditFrame(QLineEdit* edit, bool focused) {
    controls::TQvShape* frame = edit == edId ? shpId : shpPassword;
    frame->SetPenWidth(focused ? 2 : 1);
    frame->SetPenColor(focused ? kFocusFrame : kIdleFrame);
}

// Children of the box are placed at fixed coordinates in its 380 by 330 area. The message and the
// call-centre line belong to the page, where ArrangeLayout places them under the centred box and
// in the bottom-right corner.
void TFrmTavdeskMain::BuildLoginPage(QWidget* page) {
    controls::SetBackgroundColor(page, QColor(0xF7, 0xF7, 0xF7));
    pnLoginBox = new QFrame(page);
    pnLoginBox->setObjectName(QStringLiteral("pnLoginBox"));
    pnLoginBox->resize(380, 330);

    // Login-kind row: present, hidden; the kind comes from the settings.
    pnKindOwner = MakePanelButton(pnLoginBox, QStringLiteral("pnKindOwner"), QStringLiteral("모락"),
                                  Qt::white, QColor(0x66, 0x66, 0x66), 14);
    pnKindCrowd = MakePanelButton(pnLoginBox, QStringLiteral("pnKindCrowd"), QStringLiteral("벼리솜크라우드"),
                                  Qt::white, QColor(0x66, 0x66, 0x66), 14);
    pnKindOwner->setGeometry(0, 0, 189, 40);
    pnKindCrowd->setGeometry(191, 0, 189, 40);
    // Each caption label is sized to its panel and both panels start hidden; SelectLoginKind only
    // paints them.
    for (QFrame* kind : {pnKindOwner, pnKindCrowd}) {
        PanelLabel(kind)->setGeometry(kind->rect());
        kind->hide();
    }
    QLabel* title = MakeLabel(pnLoginBox, QStringLiteral("lbLoginTitle"),
                              QStringLiteral("PC 주문접수 로그인"), 22, true, QColor(0x33, 0x33, 0x33));
    title->setGeometry(0, 0, 380, 44);
    title->setAlignment(Qt::AlignCenter);

    // Each field is a 380 by 52 frame with a frameless edit inset by 14 and 6 on top of it, so the
    // frame shows as its border. With top = 64, the edit sits at (14, 70), 352 by 40.
    const auto makeEdit = [this](const QString& name, const QString& frameName, int top) {
        auto* frame = new controls::TQvShape(pnLoginBox);
        frame->setObjectName(frameName);
        frame->setGeometry(0, top, 380, 52);
        frame->SetBrushColor(Qt::white);
        frame->SetPenColor(kIdleFrame);
        auto* edit = new QLineEdit(pnLoginBox);
        edit->setObjectName(name);
        edit->setFrame(false);
        edit->setGeometry(14, top + 6, 352, 40);
        QFont font = edit->font();
        font.setPixelSize(17);
        edit->setFont(font);
        controls::SetEditHintColor(edit, kHint);
        controls::SetEditHintAlign(edit, controls::kHintLeft);
        return std::pair{frame, edit};
    };
    std::tie(shpId, edId) = makeEdit(QStringLiteral("edId"), QStringLiteral("shpId"), 64);
    std::tie(shpPassword, edPassword) =
        makeEdit(QStringLiteral("edPassword"), QStringLiteral("shpPassword"), 126);
    edPassword->setEchoMode(QLineEdit::Password);
    // Any typing clears the message left by the last attempt.
    for (QLineEdit* edit : {edId, edPassword})
        connect(edit, &QLineEdit::textEdited, this, [this] { lbLoginMessage->clear(); });
    // Only the password watcher gets an Enter action, which goes through lbOkClick's checks.
    new TEditWatcher(edId, [this](bool in) { SetEditFrame(edId, in); }, {});
    new TEditWatcher(
        edPassword, [this](bool in) { SetEditFrame(edPassword, in); }, [this] { lbOkClick(); });

    imgAutoLogin = new QLabel(pnLoginBox);
    imgAutoLogin->setObjectName(QStringLiteral("imgAutoLogin"));
    imgAutoLogin->setGeometry(0, 194, 22, 22);
    imgAutoLogin->setCursor(Qt::PointingHandCursor);
    QLabel* autoLabel = MakeLabel(pnLoginBox, QStringLiteral("lbAutoLogin"), QStringLiteral("자동로그인"), 14,
                                  false, QColor(0x66, 0x66, 0x66));
    autoLabel->setGeometry(28, 194, 100, 22);
    autoLabel->setCursor(Qt::PointingHandCursor);
    // The box and its label both toggle the flag; SetAutoLogin(false) paints the starting,
    // unchecked state.
    OnClick(imgAutoLogin, [this] { SetAutoLogin(!FAutoLogin); });
    OnClick(autoLabel, [this] { SetAutoLogin(!FAutoLogin); });
    SetAutoLogin(false);
    QLabel* find = AddLink(pnLoginBox, QStringLiteral("lbFindIdPw"), QStringLiteral("아이디/패스워드 찾기"));
    find->adjustSize();
    // Right-aligned to the box's 380-pixel width, two pixels below the box's row.
    find->move(380 - find->width(), 196);
    OnClick(find, [this] { OpenUrl(QStringLiteral("/member/idpw/")); });

    // lbOkClick tests this panel's enabled state, so disabling it during RunLogin blocks both
    // clicks and Enter.
    pnOk = MakePanelButton(pnLoginBox, QStringLiteral("pnOk"), QStringLiteral("확인"), kTeal, Qt::white, 19);
    pnOk->setGeometry(0, 236, 380, 56);
    PanelLabel(pnOk)->setGeometry(pnOk->rect());
    OnClick(pnOk, [this] { lbOkClick(); });

    lbLoginMessage = MakeLabel(page, QStringLiteral("lbLoginMessage"), QString(), 14, false, kTeal);
    lbLoginMessage->setAlignment(Qt::AlignCenter);
    lbCallCenter = MakeLabel(page, QStringLiteral("lbCallCenter"), QStringLiteral("모락 고객센터 1600-0000"),
                             13, false, QColor(0x99, 0x99, 0x99));
}

// Stores the flag that LoginOwner reads and swaps the checkbox picture to match.
void TFrmTavdeskMain::SetAutoLogin(bool on) {
    FAutoLogin = on;
    controls::LoadResourcePicture(imgAutoLogin, on ? QStringLiteral("btn_checkbox_checked.png")
                                                   : QStringLiteral("btn_checkbox_unchecked.png"));
}

// 1 selects the owner kind; any other value selects the delivery-agency kind and is saved as 2.
// The edit hints follow the choice.
void TFrmTavdeskMain::SelectLoginKind(int serviceType) {
    const bool owner = serviceType == 1;
    const auto paint = [](QFrame* panel, bool chosen) {
        controls::SetBackgroundColor(panel, chosen ? QColor(0x3F, 0x3E, 0x40) : QColor(0xED, 0xED, 0xED));
        QLabel* label = PanelLabel(panel);
        controls::SetTextColor(label, chosen ? QColor(Qt::white) : QColor(0x66, 0x66, 0x66));
        QFont font = label->font();
        font.setBold(chosen);
        label->setFont(font);
        panel->setFrameShape(chosen ? QFrame::NoFrame : QFrame::Box);
    };
    paint(pnKindOwner, owner);
    paint(pnKindCrowd, !owner);
    if (AppInfo)
        AppInfo->SetServiceType(owner ? 1 : 2);
    controls::SetEditHintText(edId, owner ? QStringLiteral("사장님 사이트 아이디")
                                          : QStringLiteral("벼리솜크라우드 아이디"));
    controls::SetEditHintText(edPassword, owner ? QStringLiteral("사장님 사이트 비밀번호")
                                                : QStringLiteral("벼리솜크라우드 비밀번호"));
}

// The three buttons and the three pages are made in the same order, because SelectTab uses one
// index for both the button group and pcContent.
void TFrmTavdeskMain::BuildMainPage(QWidget* page) {
    controls::SetBackgroundColor(page, QColor(0xF5, 0xF5, 0xF5));
    pnTabBar = new QFrame(page);
    pnTabBar->setObjectName(QStringLiteral("pnTabBar"));
    controls::SetBackgroundColor(pnTabBar, QColor(0x36, 0x36, 0x36));
    const QString captions[3] = {QStringLiteral("주문접수"), QStringLiteral("배달대행"),
                                 QStringLiteral("매장관리")};
    const QString names[3] = {QStringLiteral("pnTabOrder"), QStringLiteral("pnTabDelivery"),
                              QStringLiteral("pnTabConfig")};
    for (int i = 0; i < 3; ++i) {
        pnTabButtons[i] =
            MakePanelButton(pnTabBar, names[i], captions[i], QColor(0x36, 0x36, 0x36), Qt::white, 17);
        pnTabButtons[i]->setProperty("tag", i);
        // i is captured by value, so each button selects its own tab.
        OnClick(pnTabButtons[i], [this, i] { SelectTab(i); });
    }
    pcContent = new controls::TQvPageControl(page);
    pcContent->setObjectName(QStringLiteral("pcContent"));
    auto* orders = new QWidget;
    tsDelivery = new QWidget;
    tsConfig = new QWidget;
    pcContent->AddPage(orders, QStringLiteral("tsOrders"));
    pcContent->AddPage(tsDelivery, QStringLiteral("tsDelivery"));
    pcContent->AddPage(tsConfig, QStringLiteral("tsConfig"));
    // The delivery-agency tab's frame is built the first time the tab opens (BuildDeliveryTab): only
    // the delivery-agency logins show it, and its pages cost a good part of the start-up.
    BuildOrdersTab(orders);
    BuildConfigTab(tsConfig);
}

// Returns when the frame already exists, so SelectTab may call it on every selection.
void TFrmTavdeskMain::BuildDeliveryTab(QWidget* page) {
    if (FRiderMain)
        return;
    delivery::TRiderMainHooks hooks;
    // This hook covers the area it is given, not the whole window as ShowDimLayer does.
    hooks.ShowDimLayer = [](QWidget* area) {
        if (frmBlackLayer)
            frmBlackLayer->ShowOver(area);
    };
    hooks.HideDimLayer = [this] { HideDimLayer(); };
    hooks.ShowStatus = [this](const QString& text, int timeOut) { ShowStatus(text, timeOut); };
    FRiderMain = new delivery::TFrRiderMain(std::move(hooks), page);
    FRiderMain->SetNoticeText(ShownText(QStringLiteral("지점의 사정으로\r배달 대행 배정이 불가능합니다.")));
    if (FLinks.OpenBranchChat)
        FRiderMain->SetChatOpener(FLinks.OpenBranchChat);
    // The unread count is read once, when the frame is built.
    if (FLinks.BranchUnread)
        FRiderMain->SetUnreadCount(FLinks.BranchUnread());
    auto* fill = new QVBoxLayout(page);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(FRiderMain);
}

// Only the order link is made here; the orders frame itself waits until OrdersFrame first asks for
// it.
void TFrmTavdeskMain::BuildOrdersTab(QWidget* page) {
    orders::TOrderDeskLink::THooks hooks;
    hooks.StatusPopup = [this](const QString& text, int timeout) { ShowStatus(text, timeout); };
    hooks.ShowDimLayer = [this] { ShowDimLayer(); };
    hooks.HideDimLayer = [this] { HideDimLayer(); };
    hooks.ArrangeLayout = [this] { ArrangeLayout(); };
    hooks.CloseAllNewOrder = [this] {
        if (FLinks.CloseAllNewOrder)
            FLinks.CloseAllNewOrder();
    };
    hooks.OpenRiderChat = [this](const QString& messageUrl) {
        if (FLinks.OpenChatChannel)
            FLinks.OpenChatChannel(messageUrl);
    };
    hooks.HasRiderChat = [this] { return FLinks.HasChat && FLinks.HasChat(); };
    // Order flows hold the current login, and start after a running poll cycle.
    hooks.Guard = [this](const QString& step) { return FLogin.Guard(step); };
    // Lets order flows see whether a poll cycle is running before they start.
    hooks.CycleRunning = [this] { return FCycleRunning; };
    FOrderLink = std::make_unique<orders::TOrderDeskLink>(std::move(hooks));
    FOrdersPage = page;
}

// Builds the frame on first use, so every caller may rely on a non-null result.
orders::TFrOrdersTab* TFrmTavdeskMain::OrdersFrame() {
    if (!FOrdersTab)
        BuildOrdersFrame();
    return FOrdersTab;
}

void TFrmTavdeskMain::BuildOrdersFrame() {
    FOrdersTab = new orders::TFrOrdersTab(*FOrderLink, FOrdersPage);
    // The order window is made when first needed, or in idle time after the start (DeskWindows).
    FOrdersTab->SetOrderWindowMaker([this] {
        auto* window = new orders::TFrmOrderDetail(*FOrderLink, this);
        connect(window, &orders::TFrmOrderDetail::OrderListChanged, this, &TFrmTavdeskMain::OrderWindowClosed,
                Qt::QueuedConnection); // a posted message
        return window;
    });
    // The waiting list is active from the start.
    FOrdersTab->ListButtons().SetActiveIndex(ListWaiting);
    // A child made after its window was shown stays hidden until shown itself.
    FOrdersTab->show();
    Q_EMIT OrdersFrameBuilt(FOrdersTab); // what goes with the lists (the status line) joins first
    // Because the signal goes first, ArrangeLayout already finds FStatusLine and shrinks the lists
    // by its height.
    ArrangeLayout();
}

} // namespace tav::desk
