// The branch chat through the desk as main() assembles it, against the simulator over HTTPS: a rider's
// message raises the chat tray note, "라이더 메시지" opens the dialog showing it, the owner's reply
// reaches the service; without a chat service in "Pref.ini" no chat request is ever made.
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

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
    void deliveryMessageOpensBranchChat();
    void noChatServiceNoChatRequest();
};

void TestDeskChat::riderMessageToReply() {
    DeskSession s;
    QVERIFY(s.started);
    QVERIFY(NameChatService(s));
    const qsizetype logStart = TodayLogLines().size(); // earlier runs wrote into the same file
    s.Open();
    QVERIFY(s.Login());
    StopTimers(s.main());
    s.main().MessageTimer().stop(); // the test ticks it
    QVERIFY(s.windows->branchChat().HasChat());
    const Json state = s.sim.Control("GET", "chat").JsonBody();
    const Json& users = state["users"];
    QCOMPARE(users.size(), 1u);
    QCOMPARE(users[0].value("id", ""), kOwnerNo.toStdString());
    QCOMPARE(users[0].value("nickname", ""), std::string("홍길동")); // the owner's name

    // A "qveatout" order, accepted, gets a rider whose record names the order's chat channel.
    const QString tranId = QString::fromStdString(s.sim.EnqueueOrder(SimulatorFixture::kChickenShop));
    QVERIFY(!tranId.isEmpty());
    QVERIFY(PollOnce(s.main()));
    orders::TFrOrdersTab& tab = *s.main().OrdersFrame();
    orders::TFrmOrderDetail& window = *s.main().OrderWindow();
    QVERIFY(CardOf(tab, tranId));
    QTest::mouseClick(CardOf(tab, tranId), Qt::LeftButton, {}, QPoint(300, 60));
    QVERIFY(window.isVisible());
    window.btnAcceptClick();
    QPushButton* thirty = nullptr;
    for (int i = 0; i < orders::kTimeButtonCount; ++i)
        if (window.TimeButton(i)->text() == QStringLiteral("30분"))
            thirty = window.TimeButton(i);
    QVERIFY(thirty);
    QTest::mouseClick(thirty, Qt::LeftButton);
    QTRY_VERIFY(window.isHidden());
    QVERIFY(s.sim.SetRiderState(tranId.toStdString(), int(osRiderAssigned)));
    QVERIFY(PollOnce(s.main()));
    const Json order = s.sim.Control("GET", "orders/" + tranId.toStdString()).JsonBody();
    const QString channel = QString::fromStdString(order["rider"].value("messageurl", ""));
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

    // "라이더 메시지" on that order opens the dialog showing the rider's bubble on the left.
    s.main().SelectList(Main::ListProcessing);
    QVERIFY(CardOf(tab, tranId));
    QTest::mouseClick(CardOf(tab, tranId), Qt::LeftButton, {}, QPoint(300, 60));
    QVERIFY(window.isVisible());
    QVERIFY(window.RiderHeader());
    QPushButton* riderMessage = window.RiderHeader()->btnRiderMessage;
    // The owner-site login (service type 1) keeps the button hidden, as the order window shows it only
    // to other logins; its link is the same whoever presses it.
    QCOMPARE(riderMessage->isVisible(), AppInfo->ServiceType() != 1);
    riderMessage->click();
    chat::TDlgBranchChat* dialog = s.windows->branchChat().ChatMessageList().Find(channel);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QVERIFY(dialog->ChatCtrl()->Msg(0)->bQvM);
    QCOMPARE(dialog->Title(), QStringLiteral("라이더 홍*동"));
    // The note opens the same dialog, not a second one.
    QTest::mouseClick(note->MessageLabel(), Qt::LeftButton);
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 1);

    // The owner's reply reaches the service and shows on the right once read back.
    dialog->MsgBox()->setFocus();
    QTRY_VERIFY(!dialog->InPlaceholderState());
    dialog->MsgBox()->insertPlainText(QStringLiteral("네, 바로 드릴게요"));
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    const Json messages = ChannelMessages(s.sim, channel);
    QCOMPARE(messages.size(), 2u);
    QCOMPARE(messages[1].value("id", ""), kOwnerNo.toStdString());
    QCOMPARE(messages[1].value("message", ""), std::string("네, 바로 드릴게요\r\n"));
    QTRY_COMPARE(dialog->MessagesShown(), 2);
    QVERIFY(!dialog->ChatCtrl()->Msg(1)->bQvM);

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

// "메세지" on the delivery-agency tab opens the branch's channel modally over the dimmed tab, and the
// dialog is freed when it closes.
void TestDeskChat::deliveryMessageOpensBranchChat() {
    DeskSession s;
    QVERIFY(s.started);
    QVERIFY(NameChatService(s));
    s.Open();
    QVERIFY(s.Login());
    StopTimers(s.main());
    s.main().MessageTimer().stop();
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

    s.main().SelectTab(Main::DeliveryTab);
    delivery::TFrRiderMain* frame = s.main().DeliveryFrame();
    QVERIFY(frame && frame->isVisible());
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
        if (shown >= 1 || ++ticks > 200)
            dialog->close();
    });
    watch.start();
    QTest::mouseClick(frame->MessageButton(), Qt::LeftButton, {}, QPoint(10, 10));
    watch.stop();
    QVERIFY(dimmed);
    QCOMPARE(shown, 1);
    QVERIFY(!desk::frmBlackLayer->isVisible());
    QCOMPARE(branchChat.ChatMessageList().Count(), 0);
    QTRY_VERIFY(seen.isNull());
}

void TestDeskChat::noChatServiceNoChatRequest() {
    DeskSession s;
    QVERIFY(s.started);
    s.Open();
    QVERIFY(s.Login());
    StopTimers(s.main());
    QVERIFY(!s.windows->branchChat().HasChat());
    QVERIFY(!s.main().MessageTimer().isActive());
    const QString tranId = QString::fromStdString(s.sim.EnqueueOrder(SimulatorFixture::kChickenShop));
    QVERIFY(PollOnce(s.main()));
    s.main().tmCheckNewMessageTimer();
    s.main().Links().OpenChatChannel(QStringLiteral("sendbird_group_channel_any"));
    QCOMPARE(s.windows->branchChat().ExecBranchChat(&s.main()), false);
    QCOMPARE(s.windows->branchChat().ChatMessageList().Count(), 0);
    QCOMPARE(ChatRequests(s.sim), 0);
    QVERIFY(!tranId.isEmpty());
}

QTEST_MAIN(TestDeskChat)
#include "test_deskchat.moc"
