// The branch chat through the desk as main() assembles it, against the simulator over HTTPS: a rider's
// message raises the chat tray note, "라이더 메시지" opens the dialog showing it, the owner's reply
// reaches the service and raises no note of its own; a failed send keeps its text and says so; an idle
// dialog costs one request per poll gap; the delivery-agency tab counts the branch channel's unread
// messages; without a chat service in "Pref.ini" no chat request is ever made.
#include "DeskTestSupport.h"
#include "alerts/TrayPopup.h"
#include "alerts/TrayPopupList.h"
#include "chat/BranchChat.h"
#include "chat/ChatView.h"
#include "delivery/RiderMain.h"
#include "desk/BlackLayer.h"
#include "desk/orders/OrderDetailFrames.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "store/OrderStatus.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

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

// The desk logged in with the simulator's chat service named; the test ticks its timers itself.
bool LoggedInWithChat(DeskSession& s) {
    if (!s.started || !NameChatService(s))
        return false;
    s.Open();
    if (!s.Login())
        return false;
    StopTimers(s.main());
    s.main().MessageTimer().stop();
    return true;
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
    s.main().tmCheckNewMessageTimer();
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
    const Json messages = ChannelMessages(s.sim, channel);
    QCOMPARE(messages.size(), 2u);
    QCOMPARE(messages[1].value("id", ""), kOwnerNo.toStdString());
    QCOMPARE(messages[1].value("message", ""), std::string("네, 바로 드릴게요\r\n"));
    QTRY_COMPARE(dialog->MessagesShown(), 2);
    QVERIFY(!dialog->ChatCtrl()->Msg(1)->bQvM);
    // The owner's own reply leaves nothing unread: the next refresh raises no note for it.
    s.main().tmCheckNewMessageTimer();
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
    s.main().tmCheckNewMessageTimer();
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
    QCOMPARE(ChannelMessages(s.sim, channel).size(), 0u);
    QCOMPARE(dialog->MsgBox()->toPlainText(), QStringLiteral("곧 나갑니다"));
    QVERIFY(dialog->SendFailedMark()->isVisible());
    QCOMPARE(dialog->SendFailedMark()->text(), QStringLiteral("전송하지 못했습니다. 다시 보내 주세요."));
    const QString log = TodayLogLines().mid(logStart).join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("DlgBranchChat: send failed - http error 503")));
    QVERIFY(!log.contains(QStringLiteral("곧 나갑니다")));

    // "전송" again: sent once, the box and the mark cleared, shown once read back.
    const long long before = LastSeq(s.sim);
    Click(dialog->SendButton());
    const Json messages = ChannelMessages(s.sim, channel);
    QCOMPARE(messages.size(), 1u);
    QCOMPARE(messages[0].value("message", ""), std::string("곧 나갑니다\r\n"));
    QCOMPARE(ChannelRequests(s.sim, before, "/chat/channel/send", channel), 1);
    QCOMPARE(dialog->MsgBox()->toPlainText(), QString());
    QVERIFY(!dialog->SendFailedMark()->isVisible());
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QVERIFY(!dialog->ChatCtrl()->Msg(0)->bQvM);
    // The owner's message is the room's news, but nothing in it is unread: no note.
    s.main().tmCheckNewMessageTimer();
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
        QVERIFY2(CountRequests(s.sim, sendStart, "POST", "/chat/channel/send") == 0, c.name);
        QVERIFY2(dialog->MsgBox()->toPlainText() == QStringLiteral("확인"), c.name);
    }
    Click(dialog->SendButton());
    QCOMPARE(CountRequests(s.sim, sendStart, "POST", "/chat/channel/send"), 1);
    QTRY_COMPARE(dialog->MessagesShown(), 13);
    const QPointer<chat::TDlgBranchChat> open(dialog);
    Click(dialog->CloseMark());
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 0);
    QTRY_VERIFY(open.isNull());
}

// "메세지" on the delivery-agency tab counts what the branch's channel holds unread, follows the chat
// tick, and opens the channel modally over the dimmed tab; the dialog is freed when it closes.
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
    s.main().tmCheckNewMessageTimer(); // the room list names the branch's channel
    QTRY_COMPARE(branchChat.BranchChannel(), channel);

    // The tab (built when first opened) shows the count; later ticks move it.
    s.main().SelectTab(Main::DeliveryTab);
    delivery::TFrRiderMain* frame = s.main().DeliveryFrame();
    QVERIFY(frame && frame->isVisible());
    const auto counter = [frame] { return static_cast<QLabel*>(frame->MessageCounter())->text(); };
    QCOMPARE(counter(), QStringLiteral("1"));
    Json next = message;
    next["message"] = "배차 재개합니다";
    QCOMPARE(s.sim.Control("POST", "chat/messages", next).Status, 200L);
    s.main().tmCheckNewMessageTimer();
    QCOMPARE(counter(), QStringLiteral("2"));
    // The owner answers (from another desk): nothing is unread any more.
    Json reply = next;
    reply["id"] = kOwnerNo.toStdString();
    reply["nickname"] = "홍길동";
    reply["message"] = "알겠습니다";
    QCOMPARE(s.sim.Control("POST", "chat/messages", reply).Status, 200L);
    s.main().tmCheckNewMessageTimer();
    QCOMPARE(counter(), QStringLiteral("0"));
    QPointer<chat::TDlgBranchChat> seen;
    bool dimmed = false;
    int shown = 0;
    QTimer watch;
    watch.setInterval(50);
    int ticks = 0;
    connect(&watch, &QTimer::timeout, &s.main(), [&] {
        chat::TDlgBranchChat* dialog = branchChat.ChatMessageList().Find(channel);
        if (!dialog)
            return;
        seen = dialog;
        dimmed = desk::frmBlackLayer->isVisible();
        shown = dialog->MessagesShown();
        if (shown >= 3 || ++ticks > 200)
            dialog->close();
    });
    watch.start();
    QTest::mouseClick(frame->MessageButton(), Qt::LeftButton, {}, QPoint(10, 10));
    watch.stop();
    QVERIFY(dimmed);
    QCOMPARE(shown, 3);
    QVERIFY(!desk::frmBlackLayer->isVisible());
    QCOMPARE(branchChat.ChatMessageList().Count(), 0);
    QTRY_VERIFY(seen.isNull());
    // A new branch message counts again; the logout takes the count back to 0.
    next["message"] = "지금 배차 가능합니다";
    QCOMPARE(s.sim.Control("POST", "chat/messages", next).Status, 200L);
    s.main().tmCheckNewMessageTimer();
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
    QCOMPARE(s.windows->branchChat().ExecBranchChat(&s.main()), false);
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 0);
    QCOMPARE(ChatRequests(s.sim), 0);
    QVERIFY(!tranId.isEmpty());
}

QTEST_MAIN(TestDeskChat)
#include "test_deskchat.moc"
