// The branch chat through the desk as main() assembles it, against the simulator over HTTPS: a rider's
// message raises the chat tray note, "라이더 메시지" opens the dialog showing it, the owner's reply
// reaches the service and raises no note of its own; a failed send keeps its text and says so; an idle
// dialog costs one request per poll gap; the delivery-agency tab counts the branch channel's unread
// messages; without a chat service in "Pref.ini" no chat request is ever made. The chat waits for its
// service apart from everything else: a send that waits takes no second post and keeps what the owner
// types meanwhile, and a chat service that does not answer holds back no poll and no accept.
#include "DeskTestSupport.h"
#include "alerts/TrayPopup.h"
#include "alerts/TrayPopupList.h"
#include "chat/BranchChat.h"
#include "chat/ChatView.h"
#include "core/AsyncStep.h"
#include "delivery/RiderMain.h"
#include "desk/BlackLayer.h"
#include "desk/orders/OrderDetailFrames.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "store/OrderStatus.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <memory>
#include <optional>

using namespace tav;
using namespace tav::test;
using Main = desk::TFrmTavdeskMain;
using Json = nlohmann::ordered_json;

namespace {

const QString kOwnerNo = QString::fromLatin1(SimulatorFixture::kDemoOwnerNo);

orders::TFrOrderItem* CardOf(orders::TFrOrdersTab& tab, const QString& tranId) {
    for (orders::TFrOrderItem* card : tab.Cards())
        if (card->TranId() == tranId)
            return card;
    return nullptr;
}

int ChatRequests(const SimulatorFixture& sim) {
    int count = 0;
    for (const auto& request : sim.Requests(0))
        count += request.value("path", "").rfind("/chat/", 0) == 0;
    return count;
}

alerts::TFrmTrayPopup* ChatNote(DeskSession& s, const QString& channel) {
    for (alerts::TFrmTrayPopup* note : s.windows->trayPopups().Notes())
        if (note->MessageType() == mtChatMessage && note->Channel() == channel)
            return note;
    return nullptr;
}

// The installation's "Pref.ini" names the simulator's chat service, so the desk creates the chat.
bool NameChatService(DeskSession& s) {
    QFile ini(s.env.iniPath());
    if (!ini.open(QIODevice::Append))
        return false;
    const QString section =
        QStringLiteral("\n[Chat]\nApiUrl=%1\nApiToken=%2\n").arg(s.sim.ChatApiUrl(), s.sim.ChatApiToken());
    return ini.write(section.toUtf8()) > 0;
}

// Requests to a chat path that name the channel, after sequence `since`.
int ChannelRequests(const SimulatorFixture& sim, long long since, const std::string& path,
                    const QString& channel) {
    int count = 0;
    for (const auto& request : MatchingRequests(sim, since, "POST", path))
        count += request.value("body", "").find(channel.toStdString()) != std::string::npos;
    return count;
}

// A "qveatout" order taken with 30 minutes and given a rider; the rider record names its chat channel.
QString OrderWithRider(DeskSession& s, QString* channel) {
    const QString tranId = QString::fromStdString(s.sim.EnqueueOrder(SimulatorFixture::kChickenShop));
    orders::TFrOrdersTab& tab = *s.main().OrdersFrame();
    orders::TFrmOrderDetail& window = *s.main().OrderWindow();
    if (tranId.isEmpty() || !PollOnce(s.main()) || !CardOf(tab, tranId))
        return {};
    QTest::mouseClick(CardOf(tab, tranId), Qt::LeftButton, {}, QPoint(300, 60));
    if (!QTest::qWaitFor([&] { return window.isVisible(); }))
        return {};
    window.btnAcceptClick();
    for (int i = 0; i < orders::kTimeButtonCount; ++i)
        if (window.TimeButton(i)->text() == QStringLiteral("30분"))
            QTest::mouseClick(window.TimeButton(i), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return window.isHidden(); }) ||
        !s.sim.SetRiderState(tranId.toStdString(), int(osRiderAssigned)) || !PollOnce(s.main()))
        return {};
    const Json order = s.sim.Control("GET", "orders/" + tranId.toStdString()).JsonBody();
    *channel = QString::fromStdString(order["rider"].value("messageurl", ""));
    return tranId;
}

// Opens the order from the in-progress list; its rider header, or none.
orders::TFrRiderInfoHeader* OpenOrder(DeskSession& s, const QString& tranId) {
    s.main().SelectList(Main::ListProcessing);
    orders::TFrOrderItem* card = CardOf(*s.main().OrdersFrame(), tranId);
    if (!card)
        return nullptr;
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(300, 60));
    orders::TFrmOrderDetail& window = *s.main().OrderWindow();
    return QTest::qWaitFor([&] { return window.isVisible(); }) ? window.RiderHeader() : nullptr;
}

// Types into the dialog's box (leaving the placeholder first).
bool Type(chat::TDlgBranchChat* dialog, const QString& text) {
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog))
        return false;
    dialog->MsgBox()->setFocus();
    if (!QTest::qWaitFor([&] { return !dialog->InPlaceholderState(); }))
        return false;
    dialog->MsgBox()->insertPlainText(text);
    return true;
}

void MouseOn(QWidget* control, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent event(type, QPointF(at), control->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(control, &event);
}

// A left click as a person makes it: pressed and released inside the control.
void Click(QWidget* control) {
    MouseOn(control, QEvent::MouseButtonPress, Qt::LeftButton, control->rect().center());
    MouseOn(control, QEvent::MouseButtonRelease, Qt::LeftButton, control->rect().center());
}

// The desk logged in with the simulator's chat service named, the owner registered and the rooms read
// once; the test ticks its timers itself.
bool LoggedInWithChat(DeskSession& s) {
    if (!s.started || !NameChatService(s))
        return false;
    s.Open();
    if (!s.Login())
        return false;
    StopTimers(s.main());
    chat::TBranchChat& chat = s.windows->branchChat();
    const bool registered = QTest::qWaitFor(
        [&] { return chat.HasChat() && s.main().MessageTimer().isActive() && !chat.Refreshing(); });
    s.main().MessageTimer().stop();
    return registered;
}

// One chat tick, and its end: the rooms as the service tells them now.
bool Tick(DeskSession& s) {
    chat::TBranchChat& chat = s.windows->branchChat();
    const int before = chat.RefreshesRun();
    s.main().tmCheckNewMessageTimer();
    return QTest::qWaitFor([&] { return chat.RefreshesRun() > before; });
}

// Starts a step and gives what it ended with once it has; empty while it waits.
template <typename T>
std::shared_ptr<std::optional<T>> Outcome(QCoro::Task<T>&& step) {
    auto outcome = std::make_shared<std::optional<T>>();
    step.then([outcome](T value) { *outcome = std::move(value); });
    return outcome;
}

// The channel's messages as the service keeps them.
Json ChannelMessages(const SimulatorFixture& sim, const QString& channel) {
    const Json state = sim.Control("GET", "chat").JsonBody();
    for (const auto& c : state["channels"])
        if (c.value("channel_url", "") == channel.toStdString())
            return c["messages"];
    return Json::array();
}

} // namespace

class TestDeskChat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void riderMessageToReply();
    void orderWindowOpensConversation();
    void dialogControlsAndIdleLoad();
    void deliveryMessageOpensBranchChat();
    void noChatServiceNoChatRequest();
    void waitingSendTakesNoSecondPost();
    void escEndsTheDialog();
    void silentChatServiceHoldsBackNoOrder();
};

void TestDeskChat::riderMessageToReply() {
    DeskSession s;
    const qsizetype logStart = TodayLogLines().size(); // earlier runs wrote into the same file
    QVERIFY(LoggedInWithChat(s));
    QVERIFY(s.windows->branchChat().HasChat());
    const Json state = s.sim.Control("GET", "chat").JsonBody();
    const Json& users = state["users"];
    QCOMPARE(users.size(), 1u);
    QCOMPARE(users[0].value("id", ""), kOwnerNo.toStdString());
    QCOMPARE(users[0].value("nickname", ""), std::string("홍길동")); // the owner's name

    // A "qveatout" order, accepted, gets a rider whose record names the order's chat channel.
    QString channel;
    const QString tranId = OrderWithRider(s, &channel);
    QVERIFY(!tranId.isEmpty());
    QVERIFY(!channel.isEmpty());

    // The rider writes; the message timer's refresh raises the chat tray note.
    QVERIFY(s.sim
                .Control("POST", "chat/messages",
                         {{"channel_url", channel.toStdString()},
                          {"id", "rider_e2e"},
                          {"nickname", "라이더 홍*동"},
                          {"message", "매장 앞에 도착했습니다"}})
                .Status == 200);
    QVERIFY(Tick(s));
    alerts::TFrmTrayPopup* note = ChatNote(s, channel);
    QVERIFY(note);
    QCOMPARE(note->MessageText(), QStringLiteral("매장 앞에 도착했습니다"));

    // "라이더 메시지" on that order, shown to the owner's login, opens the dialog showing the rider's
    // bubble on the left.
    QCOMPARE(AppInfo->ServiceType(), 1);
    orders::TFrRiderInfoHeader* rider = OpenOrder(s, tranId);
    QVERIFY(rider);
    QPushButton* riderMessage = rider->btnRiderMessage;
    QVERIFY(riderMessage->isVisible());
    QTest::mouseClick(riderMessage, Qt::LeftButton);
    chat::TDlgBranchChat* dialog = s.windows->branchChat().ChatMessageList().Find(channel);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QVERIFY(dialog->ChatCtrl()->Msg(0)->bQvM);
    QCOMPARE(dialog->Title(), QStringLiteral("라이더 홍*동"));
    // The note opens the same dialog, not a second one, and goes.
    QTest::mouseClick(note->MessageLabel(), Qt::LeftButton);
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 1);
    QVERIFY(!ChatNote(s, channel));

    // The owner's reply reaches the service and shows on the right once read back.
    QVERIFY(Type(dialog, QStringLiteral("네, 바로 드릴게요")));
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    QTRY_COMPARE(ChannelMessages(s.sim, channel).size(), 2u);
    const Json messages = ChannelMessages(s.sim, channel);
    QCOMPARE(messages[1].value("id", ""), kOwnerNo.toStdString());
    QCOMPARE(messages[1].value("message", ""), std::string("네, 바로 드릴게요\r\n"));
    QTRY_COMPARE(dialog->MessagesShown(), 2);
    QVERIFY(!dialog->ChatCtrl()->Msg(1)->bQvM);
    // The owner's own reply leaves nothing unread: the next refresh raises no note for it.
    QVERIFY(Tick(s));
    QVERIFY(!ChatNote(s, channel));

    // Nothing of the chat's texts or of its token goes into the log.
    const QString log = TodayLogLines().mid(logStart).join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("ShowTrayMessage: chat message in ") + channel));
    QVERIFY(!log.contains(QStringLiteral("매장 앞에 도착했습니다")));
    QVERIFY(!log.contains(QStringLiteral("바로 드릴게요")));
    QVERIFY(!log.contains(s.sim.ChatApiToken()));

    // The logout closes the dialog and frees the client.
    const QPointer<chat::TDlgBranchChat> open(dialog);
    s.main().LogoutClick();
    QVERIFY(!s.windows->branchChat().HasChat());
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 0);
    QTRY_VERIFY(open.isNull());
    QVERIFY(!s.main().MessageTimer().isActive());
}

// Before the rider has written, the owner opens the conversation from the order window and writes
// first. A send the service refuses keeps its text in the box and says so; the retry sends it once.
void TestDeskChat::orderWindowOpensConversation() {
    DeskSession s;
    const qsizetype logStart = TodayLogLines().size();
    QVERIFY(LoggedInWithChat(s));
    QString channel;
    const QString tranId = OrderWithRider(s, &channel);
    QVERIFY(!tranId.isEmpty());
    QVERIFY(Tick(s));
    orders::TFrRiderInfoHeader* rider = OpenOrder(s, tranId);
    QVERIFY(rider);
    QVERIFY(rider->btnRiderMessage->isVisible());
    QTest::mouseClick(rider->btnRiderMessage, Qt::LeftButton);
    chat::TDlgBranchChat* dialog = s.windows->branchChat().ChatMessageList().Find(channel);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->IsPolling());
    QCOMPARE(dialog->MessagesShown(), 0);

    // The service refuses the send: the text stays, the mark says so, the log says why.
    QVERIFY(
        s.sim.AddFault({{"kind", "status"}, {"status", 503}, {"path", "/chat/channel/send"}, {"count", 1}}));
    QVERIFY(Type(dialog, QStringLiteral("곧 나갑니다")));
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    QTRY_VERIFY(dialog->SendFailedMark()->isVisible());
    QCOMPARE(ChannelMessages(s.sim, channel).size(), 0u);
    QCOMPARE(dialog->MsgBox()->toPlainText(), QStringLiteral("곧 나갑니다"));
    QCOMPARE(dialog->SendFailedMark()->text(), QStringLiteral("전송하지 못했습니다. 다시 보내 주세요."));
    const QString log = TodayLogLines().mid(logStart).join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("DlgBranchChat: send failed - http error 503")));
    QVERIFY(!log.contains(QStringLiteral("곧 나갑니다")));

    // "전송" again: sent once, the box and the mark cleared, shown once read back.
    const long long before = LastSeq(s.sim);
    Click(dialog->SendButton());
    QTRY_COMPARE(ChannelMessages(s.sim, channel).size(), 1u);
    QTRY_VERIFY(!dialog->IsSending());
    const Json messages = ChannelMessages(s.sim, channel);
    QCOMPARE(messages[0].value("message", ""), std::string("곧 나갑니다\r\n"));
    QCOMPARE(ChannelRequests(s.sim, before, "/chat/channel/send", channel), 1);
    QCOMPARE(dialog->MsgBox()->toPlainText(), QString());
    QVERIFY(!dialog->SendFailedMark()->isVisible());
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QVERIFY(!dialog->ChatCtrl()->Msg(0)->bQvM);
    // The owner's message is the room's news, but nothing in it is unread: no note.
    QVERIFY(Tick(s));
    QVERIFY(!ChatNote(s, channel));
}

// The dialog's controls as a person uses them, and what an idle open dialog costs the chat service.
void TestDeskChat::dialogControlsAndIdleLoad() {
    DeskSession s;
    QVERIFY(LoggedInWithChat(s));
    const QString channel = QStringLiteral("sendbird_group_channel_controls");
    for (int i = 0; i < 12; ++i)
        QCOMPARE(s.sim
                     .Control("POST", "chat/messages",
                              {{"channel_url", channel.toStdString()},
                               {"id", "rider_9"},
                               {"nickname", "라이더"},
                               {"message", "메시지 " + std::to_string(i)},
                               {"members", {kOwnerNo.toStdString(), "rider_9"}}})
                     .Status,
                 200L);
    s.main().Links().OpenChatChannel(channel);
    chat::TDlgBranchChat* dialog = s.windows->branchChat().ChatMessageList().Find(channel);
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->MessagesShown(), 12);
    dialog->ChatCtrl()->grab();

    // Idle: one count request per poll gap, no read.
    const long long idleStart = LastSeq(s.sim);
    const int idleMs = 2 * chat::TSendBirdChannel::kPollGapMs + 500;
    QTest::qWait(idleMs);
    QCOMPARE(ChannelRequests(s.sim, idleStart, "/chat/admin/read_messages", channel), 0);
    const int counts = ChannelRequests(s.sim, idleStart, "/chat/channel/message_count", channel);
    QVERIFY2(counts >= 1 && counts <= idleMs / chat::TSendBirdChannel::kPollGapMs + 1,
             qPrintable(QString::number(counts)));

    // A sideways swipe does not scroll; the wheel turned up does.
    chat::TQvChatConrol* view = dialog->ChatCtrl();
    const int bottom = view->ScrollPos();
    const auto wheel = [&](QPoint delta) {
        QWheelEvent event(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), {}, delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    wheel(QPoint(-120, 0));
    wheel(QPoint(120, 0));
    QCOMPARE(view->ScrollPos(), bottom);
    wheel(QPoint(0, 120));
    QCOMPARE(view->ScrollPos(), bottom - 48);
    QCOMPARE(dialog->CTScroll()->value(), bottom - 48);

    // "전송" and the close mark act only on a left-button release inside the control pressed.
    QVERIFY(Type(dialog, QStringLiteral("확인")));
    struct Case {
        const char* name;
        QWidget* control;
        bool press;
        Qt::MouseButton button;
        QPoint release;
    };
    const QPoint outside(-30, -30);
    const Case cases[] = {
        {"release without a press", dialog->SendButton(), false, Qt::LeftButton, QPoint(10, 10)},
        {"pressed inside, released outside", dialog->SendButton(), true, Qt::LeftButton, outside},
        {"right button", dialog->SendButton(), true, Qt::RightButton, QPoint(10, 10)},
        {"close: pressed inside, released outside", dialog->CloseMark(), true, Qt::LeftButton, outside},
        {"close: right button", dialog->CloseMark(), true, Qt::RightButton, QPoint(10, 10)},
    };
    const long long sendStart = LastSeq(s.sim);
    for (const Case& c : cases) {
        if (c.press)
            MouseOn(c.control, QEvent::MouseButtonPress, c.button, QPoint(10, 10));
        MouseOn(c.control, QEvent::MouseButtonRelease, c.button, c.release);
        QVERIFY2(dialog->isVisible(), c.name);
        QVERIFY2(!dialog->IsSending(), c.name);
        QVERIFY2(CountRequests(s.sim, sendStart, "POST", "/chat/channel/send") == 0, c.name);
        QVERIFY2(dialog->MsgBox()->toPlainText() == QStringLiteral("확인"), c.name);
    }
    Click(dialog->SendButton());
    QTRY_COMPARE(CountRequests(s.sim, sendStart, "POST", "/chat/channel/send"), 1);
    QTRY_COMPARE(dialog->MessagesShown(), 13);
    const QPointer<chat::TDlgBranchChat> open(dialog);
    Click(dialog->CloseMark());
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 0);
    QTRY_VERIFY(open.isNull());
}

// "메세지" on the delivery-agency tab counts what the branch's channel holds unread, follows the chat
// tick, and opens the channel modal to the desk over the dimmed tab; the tab stays dimmed until the dialog
// closes, and the dialog is freed then.
void TestDeskChat::deliveryMessageOpensBranchChat() {
    DeskSession s;
    QVERIFY(LoggedInWithChat(s));
    const QString channel = QStringLiteral("sendbird_group_channel_branch_test");
    const Json message = {{"channel_url", channel.toStdString()},
                          {"id", "branch_7"},
                          {"nickname", "역삼지점"},
                          {"message", "오늘은 배차가 늦습니다"},
                          {"members", {kOwnerNo.toStdString(), "branch_7"}},
                          {"custom_type", "SHOP_ALL_DELIVERY_STATUS"}};
    QCOMPARE(s.sim.Control("POST", "chat/messages", message).Status, 200L);
    chat::TBranchChat& branchChat = s.windows->branchChat();
    QVERIFY(Tick(s)); // the room list names the branch's channel
    QCOMPARE(branchChat.BranchChannel(), channel);

    // The tab (built when first opened) shows the count; later ticks move it.
    s.main().SelectTab(Main::DeliveryTab);
    delivery::TFrRiderMain* frame = s.main().DeliveryFrame();
    QVERIFY(frame && frame->isVisible());
    const auto counter = [frame] { return static_cast<QLabel*>(frame->MessageCounter())->text(); };
    QCOMPARE(counter(), QStringLiteral("1"));
    Json next = message;
    next["message"] = "배차 재개합니다";
    QCOMPARE(s.sim.Control("POST", "chat/messages", next).Status, 200L);
    QVERIFY(Tick(s));
    QCOMPARE(counter(), QStringLiteral("2"));
    // The owner answers (from another desk): nothing is unread any more.
    Json reply = next;
    reply["id"] = kOwnerNo.toStdString();
    reply["nickname"] = "홍길동";
    reply["message"] = "알겠습니다";
    QCOMPARE(s.sim.Control("POST", "chat/messages", reply).Status, 200L);
    QVERIFY(Tick(s));
    QCOMPARE(counter(), QStringLiteral("0"));
    QTest::mouseClick(frame->MessageButton(), Qt::LeftButton, {}, QPoint(10, 10));
    const QPointer<chat::TDlgBranchChat> dialog = branchChat.ChatMessageList().Find(channel);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QVERIFY(desk::frmBlackLayer->isVisible());
    QTRY_COMPARE(dialog->MessagesShown(), 3);
    QVERIFY(desk::frmBlackLayer->isVisible());
    dialog->close();
    QTRY_VERIFY(!desk::frmBlackLayer->isVisible());
    QCOMPARE(branchChat.ChatMessageList().Count(), 0);
    QTRY_VERIFY(dialog.isNull());
    // A new branch message counts again; the logout takes the count back to 0.
    next["message"] = "지금 배차 가능합니다";
    QCOMPARE(s.sim.Control("POST", "chat/messages", next).Status, 200L);
    QVERIFY(Tick(s));
    QCOMPARE(counter(), QStringLiteral("1"));
    s.main().LogoutClick();
    QCOMPARE(counter(), QStringLiteral("0"));
}

void TestDeskChat::noChatServiceNoChatRequest() {
    DeskSession s;
    QVERIFY(s.started);
    s.Open();
    QVERIFY(s.Login());
    StopTimers(s.main());
    QVERIFY(!s.windows->branchChat().HasChat());
    QVERIFY(!s.main().MessageTimer().isActive());
    // An order with a rider and a chat channel offers no "라이더 메시지" without a chat.
    QString channel;
    const QString tranId = OrderWithRider(s, &channel);
    QVERIFY(!channel.isEmpty());
    orders::TFrRiderInfoHeader* rider = OpenOrder(s, tranId);
    QVERIFY(rider);
    QVERIFY(!rider->btnRiderMessage->isVisible());
    s.main().OrderWindow()->CloseDetail();
    s.main().tmCheckNewMessageTimer();
    s.main().Links().OpenChatChannel(QStringLiteral("sendbird_group_channel_any"));
    const auto opened = Outcome(s.windows->branchChat().OpenBranchChat(&s.main()));
    QVERIFY(opened->has_value() && !**opened);
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 0);
    QCOMPARE(ChatRequests(s.sim), 0);
    QVERIFY(!tranId.isEmpty());
}

// While a send waits for the service, a second Enter and a double click on "전송" post nothing more, the
// busy cursor shows, and what the owner types meanwhile stays in the box; only the sent text goes. The
// desk's handlers run in its own loop meanwhile, never inside a wait.
void TestDeskChat::waitingSendTakesNoSecondPost() {
    DeskSession s;
    QVERIFY(LoggedInWithChat(s));
    const QString channel = QStringLiteral("sendbird_group_channel_slow_send");
    QCOMPARE(s.sim
                 .Control("POST", "chat/messages",
                          {{"channel_url", channel.toStdString()},
                           {"id", "rider_3"},
                           {"nickname", "라이더"},
                           {"message", "출발합니다"},
                           {"members", {kOwnerNo.toStdString(), "rider_3"}}})
                 .Status,
             200L);
    s.main().Links().OpenChatChannel(channel);
    chat::TDlgBranchChat* dialog = s.windows->branchChat().ChatMessageList().Find(channel);
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QVERIFY(s.sim.AddFault(
        {{"kind", "delay"}, {"delay_ms", 1500}, {"path", "/chat/channel/send"}, {"count", 1}}));
    // A timer as the desk's own: the loop level its handler runs at while the send waits.
    int deepestHandler = 0;
    QTimer probe;
    probe.setInterval(20);
    connect(&probe, &QTimer::timeout, &probe,
            [&] { deepestHandler = std::max(deepestHandler, QThread::currentThread()->loopLevel()); });
    probe.start();
    ResetDeepestWaitLoopLevel();
    const long long before = LastSeq(s.sim);

    QVERIFY(Type(dialog, QStringLiteral("5분 뒤 도착합니다")));
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    QVERIFY(dialog->IsSending());
    QVERIFY(!dialog->SendButton()->isEnabled());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    const QPoint centre = dialog->SendButton()->rect().center();
    MouseOn(dialog->SendButton(), QEvent::MouseButtonPress, Qt::LeftButton, centre);
    MouseOn(dialog->SendButton(), QEvent::MouseButtonRelease, Qt::LeftButton, centre);
    MouseOn(dialog->SendButton(), QEvent::MouseButtonDblClick, Qt::LeftButton, centre);
    MouseOn(dialog->SendButton(), QEvent::MouseButtonRelease, Qt::LeftButton, centre);
    // The owner goes on writing the next message.
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(dialog->MsgBox(), QStringLiteral("see you"));
    QVERIFY(dialog->IsSending());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsSending(), 15000);
    probe.stop();

    QCOMPARE(CountRequests(s.sim, before, "POST", "/chat/channel/send"), 1);
    const Json messages = ChannelMessages(s.sim, channel);
    QCOMPARE(messages.size(), 2u);
    QCOMPARE(messages[1].value("message", ""), std::string("5분 뒤 도착합니다\r\n"));
    QCOMPARE(dialog->MsgBox()->toPlainText(), QStringLiteral("see you"));
    QVERIFY(!dialog->SendFailedMark()->isVisible());
    QVERIFY(dialog->SendButton()->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(deepestHandler, 0);
    QCOMPARE(DeepestWaitLoopLevel(), 0);
    QTRY_COMPARE(dialog->MessagesShown(), 2);
    // The text typed meanwhile is the next message.
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    QTRY_COMPARE(ChannelMessages(s.sim, channel).size(), 3u);
    QCOMPARE(ChannelMessages(s.sim, channel)[2].value("message", ""), std::string("see you\r\n"));
}

// Esc ends a chat dialog as its close mark does: its polling stops and it leaves the list; the chat note
// opens the channel again.
void TestDeskChat::escEndsTheDialog() {
    DeskSession s;
    QVERIFY(LoggedInWithChat(s));
    const QString channel = QStringLiteral("sendbird_group_channel_esc");
    Json message = {{"channel_url", channel.toStdString()},
                    {"id", "rider_4"},
                    {"nickname", "라이더 김*수"},
                    {"message", "가게 앞입니다"},
                    {"members", {kOwnerNo.toStdString(), "rider_4"}}};
    QCOMPARE(s.sim.Control("POST", "chat/messages", message).Status, 200L);
    QVERIFY(Tick(s));
    alerts::TFrmTrayPopup* note = ChatNote(s, channel);
    QVERIFY(note);
    QTest::mouseClick(note->MessageLabel(), Qt::LeftButton);
    const QPointer<chat::TDlgBranchChat> dialog = s.windows->branchChat().ChatMessageList().Find(channel);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QVERIFY(dialog->IsPolling());

    dialog->MsgBox()->setFocus();
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Escape);
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 0);
    QTRY_VERIFY(dialog.isNull());
    // A request already on its way when Esc came is cut short; after it none names the channel.
    QTest::qWait(200);
    const long long closed = LastSeq(s.sim);
    QTest::qWait(chat::TSendBirdChannel::kPollGapMs + 500);
    QCOMPARE(ChannelRequests(s.sim, closed, "/chat/channel/message_count", channel), 0);
    QCOMPARE(ChannelRequests(s.sim, closed, "/chat/admin/read_messages", channel), 0);

    // The rider writes again: the note opens the channel in a new dialog showing both messages.
    message["message"] = "기다리겠습니다";
    QCOMPARE(s.sim.Control("POST", "chat/messages", message).Status, 200L);
    QVERIFY(Tick(s));
    note = ChatNote(s, channel);
    QVERIFY(note);
    QTest::mouseClick(note->MessageLabel(), Qt::LeftButton);
    chat::TDlgBranchChat* again = s.windows->branchChat().ChatMessageList().Find(channel);
    QVERIFY(again);
    QVERIFY(again->isVisible());
    QVERIFY(again->IsPolling());
    QTRY_COMPARE(again->MessagesShown(), 2);
}

// A chat service that does not answer (30 s): the login's first poll and an accept reach the order
// server while the owner's registration still waits; the chat holds back nothing of the desk.
void TestDeskChat::silentChatServiceHoldsBackNoOrder() {
    DeskSession s;
    QVERIFY(s.started);
    QVERIFY(NameChatService(s));
    QVERIFY(s.sim.AddFault({{"kind", "delay"}, {"delay_ms", 30000}, {"path", "/chat/"}, {"count", 0}}));
    const qsizetype logStart = TodayLogLines().size();
    s.Open();
    const long long start = LastSeq(s.sim);
    QVERIFY(s.Login());
    chat::TBranchChat& chat = s.windows->branchChat();
    QTRY_COMPARE(CountRequests(s.sim, start, "POST", "/chat/user/create"), 1);
    // The poll timer runs from the login on: its first cycle polls the shops.
    QTRY_VERIFY(CountRequests(s.sim, start, "GET", "/api/v2/ord/PC/") > 0);
    QVERIFY(!chat.HasChat()); // the registration still waits for its answer

    // The owner accepts an order (and it gets its rider) meanwhile.
    StopTimers(s.main());
    QString channel;
    const QString tranId = OrderWithRider(s, &channel);
    QVERIFY(!tranId.isEmpty());
    QTRY_COMPARE(CountRequests(s.sim, start, "POST", "/api/v2/ord/rpt"), 1);
    QVERIFY(!chat.HasChat());
    QVERIFY(!s.main().MessageTimer().isActive());
    QCOMPARE(CountRequests(s.sim, start, "POST", "/chat/"), 1); // nothing more went to the chat

    // The logout drops the registration; once the service answers (here: it stops), the step ends.
    s.main().LogoutClick();
    s.sim.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(
        TodayLogLines()
            .mid(logStart)
            .join(QLatin1Char('\n'))
            .contains(QStringLiteral("BranchChat registration: the login ended during the wait")),
        15000);
    QVERIFY(!chat.HasChat());
    QVERIFY(!s.main().MessageTimer().isActive());
}

QTEST_MAIN(TestDeskChat)
#include "test_deskchat.moc"
