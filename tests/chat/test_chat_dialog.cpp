// The chat dialog and the desk's chat (openers, one dialog per channel, the branch channel) against the
// simulator's chat service over real HTTPS.
#include "../net/NetTestEnv.h"
#include "SimulatorFixture.h"
#include "chat/BranchChat.h"
#include "chat/ChatView.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCoroTask>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

using namespace tav;
using namespace tav::chat;

namespace {
const QString kOwner = QStringLiteral("1000234");
const QString kRider = QStringLiteral("rider_51");
const QString kRiderNick = QStringLiteral("라이더 박*호");

// Starts a step and gives what it ended with once it has; empty while it waits.
template <typename T>
std::shared_ptr<std::optional<T>> Outcome(QCoro::Task<T>&& step) {
    auto outcome = std::make_shared<std::optional<T>>();
    step.then([outcome](T value) { *outcome = std::move(value); });
    return outcome;
}
// A step that ended at once with false.
bool RefusedAtOnce(QCoro::Task<bool>&& step) {
    const auto outcome = Outcome(std::move(step));
    return outcome->has_value() && !**outcome;
}
} // namespace

class TestChatDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void enterSendsNothingWhenEmpty();
    void shiftEnterInsertsLineBreak();
    void sentMessageShowsOnceAfterReadBack();
    void repeatedMessageShowsOnce();
    void secondOpenBringsFirstForward();
    void closingRemovesAndStopsPolling_data();
    void closingRemovesAndStopsPolling();
    void scrollBarFollowsTheView();
    void branchChatOpensOverItsOwner();
    void refreshWaitsAlone();
    void noChatWithoutService();

private:
    QString NewChannel(int riderMessages);
    // Posts one message to the simulator's control endpoint as the rider, with both the owner and
    // the rider as channel members, and is true only on status 200.
    bool Write(const QString& channel, const QString& text, const std::string& customType = {});
    int Sends();
    TDlgBranchChat* Open(const QString& channel);

    // FSim is started once in initTestCase and serves every test, so channels and messages from
    // earlier tests stay on it; FEnv points the network CA file at the simulator's certificate so
    // HTTPS to it verifies.
    test::SimulatorFixture FSim;
    std::unique_ptr<test::TNetTestEnv> FEnv;
    std::unique_ptr<QWidget> FOwner;
    std::unique_ptr<TBranchChat> FChat;
    // Each call of the desk's notifier adds one "channel url|last message" entry here; it is
    // emptied in init.
    QStringList FNotes;
    // Cursor for test::TakeRequests: each call returns only the requests logged since the previous
    // call and moves it on, so Sends, the request checks and the lists lambda each drain what they
    // count.
    long long FSeen = 0;
    // Only ever grows, so every NewChannel call yields a channel name not used earlier on the
    // shared simulator.
    int FChannels = 0;
};

void TestChatDialog::initTestCase() {
    QString error;
    // Without the simulator no test can run, so the whole case fails here with its start error.
    QVERIFY2(FSim.Start(&error), qPrintable(error));
    FEnv = std::make_unique<test::TNetTestEnv>(
        QMap<QString, QString>{{QStringLiteral("Network Setting/CaFile"), FSim.CaFile()}});
    // The pictures the build lays out beside the programs.
    platform::SetProgramFolderOverride(QString::fromLocal8Bit(qgetenv("TAV_PROGRAM_DIR")));
}

void TestChatDialog::cleanupTestCase() {
    // Teardown in reverse order: the folder override and the network environment go before the
    // simulator they point at.
    platform::SetProgramFolderOverride({});
    FEnv.reset();
    FSim.Stop();
}

void TestChatDialog::init() {
    FOwner = std::make_unique<QWidget>();
    FOwner->resize(800, 600);
    FOwner->show();
    FNotes.clear();
    // The notifier's third argument is ignored; only the url and the last text are recorded.
    FChat = std::make_unique<TBranchChat>(FOwner.get(), [this](const QString& url, const QString& last, int) {
        FNotes << url + QLatin1Char('|') + last;
    });
    // Login is a coroutine: Outcome keeps its result so QTRY can wait until it has ended, and it
    // must end true.
    const auto registered = Outcome(
        FChat->Login(TChatSetting{FSim.ChatApiUrl(), FSim.ChatApiToken()}, kOwner, QStringLiteral("김사장")));
    QTRY_VERIFY(registered->has_value());
    QVERIFY(**registered);
    QTRY_VERIFY(!FChat->Refreshing()); // the first refresh of the rooms
    // Drops the requests from login and the first refresh so that later counts start from zero.
    test::TakeRequests(FSim, FSeen);
}

void TestChatDialog::cleanup() {
    // FChat goes before FOwner, the reverse of their creation, and ClearFaults keeps a delay fault
    // that was not used up from reaching the next test.
    FChat.reset();
    FOwner.reset();
    FSim.ClearFaults();
}

bool TestChatDialog::Write(const QString& channel, const QString& text, const std::string& customType) {
    nlohmann::ordered_json body = {{"channel_url", channel.toStdString()},
                                   {"id", kRider.toStdString()},
                                   {"nickname", kRiderNick.toStdString()},
                                   {"message", text.toStdString()},
                                   {"members", {kOwner.toStdString(), kRider.toStdString()}}};
    // Only branchChatOpensOverItsOwner passes a custom type; without one the key is left out of
    // the body.
    if (!customType.empty())
        body["custom_type"] = customType;
    return FSim.Control("POST", "chat/messages", body).Status == 200;
}

QString TestChatDialog::NewChannel(int riderMessages) {
    // The third call, for example, gives "sendbird_group_channel_dialog_3"; messages are numbered
    // from 1, and the first failed Write gives an empty name instead.
    const QString channel = QStringLiteral("sendbird_group_channel_dialog_%1").arg(++FChannels);
    for (int i = 0; i < riderMessages; ++i)
        if (!Write(channel, QStringLiteral("라이더 메시지 %1").arg(i + 1)))
            return {};
    return channel;
}

int TestChatDialog::Sends() {
    int sends = 0;
    // Counts exact path matches, so other calls such as polls are drained but not counted.
    for (const auto& request : test::TakeRequests(FSim, FSeen))
        sends += request.value("path", "") == "/chat/channel/send";
    return sends;
}

TDlgBranchChat* TestChatDialog::Open(const QString& channel) {
    // OpenChatChannel can give null (no chat service), and then nothing is awaited; the exposure
    // result is ignored.
    TDlgBranchChat* dialog = FChat->OpenChatChannel(channel);
    if (dialog)
        (void)QTest::qWaitForWindowExposed(dialog); // offscreen windows are exposed at once
    return dialog;
}

void TestChatDialog::enterSendsNothingWhenEmpty() {
    TDlgBranchChat* dialog = Open(NewChannel(1));
    QVERIFY(dialog);
    // The dialog fills through its poll, so the one rider message appears only after a wait.
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    // Before the box has focus it holds the placeholder text, which must not be taken as a
    // message.
    QVERIFY(dialog->InPlaceholderState());
    QCOMPARE(dialog->MsgBox()->toPlainText(), QStringLiteral("메시지를 입력해주세요"));
    dialog->pnSendMsgClick(); // the placeholder is no message
    QVERIFY(dialog->InPlaceholderState());
    dialog->MsgBox()->setFocus();
    // Taking focus removes the placeholder and leaves the box empty.
    QTRY_VERIFY(!dialog->InPlaceholderState());
    QCOMPARE(dialog->MsgBox()->toPlainText(), QString());
    // Enter on an empty box and then on a box of spaces; the 300 ms pause gives any send time to
    // reach the simulator before counting.
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    QTest::keyClicks(dialog->MsgBox(), QStringLiteral("   "));
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return); // white space only
    QTest::qWait(300);
    // The whitespace stays typed in the box, yet the box is expected empty here as well as no
    // send.
    QCOMPARE(Sends(), 0);
    QCOMPARE(dialog->MsgBox()->toPlainText(), QString());
}

void TestChatDialog::shiftEnterInsertsLineBreak() {
    TDlgBranchChat* dialog = Open(NewChannel(1));
    dialog->MsgBox()->setFocus();
    QTRY_VERIFY(!dialog->InPlaceholderState());
    dialog->MsgBox()->insertPlainText(QStringLiteral("첫줄"));
    // Shift+Return must insert a line break rather than send; insertPlainText around it bypasses
    // key handling.
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return, Qt::ShiftModifier);
    dialog->MsgBox()->insertPlainText(QStringLiteral("둘째줄"));
    QCOMPARE(dialog->MsgBox()->toPlainText(), QStringLiteral("첫줄\n둘째줄"));
    QTest::qWait(200);
    QCOMPARE(Sends(), 0);
}

void TestChatDialog::sentMessageShowsOnceAfterReadBack() {
    const QString channel = NewChannel(1);
    TDlgBranchChat* dialog = Open(channel);
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QCOMPARE(dialog->Title(), kRiderNick);
    dialog->MsgBox()->setFocus();
    QTRY_VERIFY(!dialog->InPlaceholderState());
    // The box holds leading spaces and a trailing line break; the check below expects the text
    // trimmed and sent as a single line ending in CR LF, inside the JSON body.
    dialog->MsgBox()->insertPlainText(QStringLiteral("  5분 뒤 나옵니다\n"));
    QTest::keyClick(dialog->MsgBox(), Qt::Key_Return);
    QTRY_COMPARE(dialog->MsgBox()->toPlainText(), QString()); // cleared once sent
    // Sent as the box's lines each followed by CR LF, read back once, drawn as the owner's own.
    bool sentText = false;
    // Only the request batch taken here is searched, and the last send request in it decides
    // sentText.
    for (const auto& request : test::TakeRequests(FSim, FSeen))
        if (request.value("path", "") == "/chat/channel/send")
            sentText = request["body"].get<std::string>().find(R"("message":"5분 뒤 나옵니다\r\n")") !=
                       std::string::npos;
    QVERIFY(sentText);
    // The own message is shown once the poll reads it back, and the later polls must not add it
    // again.
    QTRY_COMPARE(dialog->MessagesShown(), 2);
    QTest::qWait(500); // later polls bring nothing twice
    QCOMPARE(dialog->MessagesShown(), 2);
    // bQvM is false for the owner's own message and true for the rider's message at index 0.
    const TChatMsg* own = dialog->ChatCtrl()->Msg(1);
    QVERIFY(own && !own->bQvM);
    QCOMPARE(dialog->Title(), kRiderNick); // the owner's message keeps the title
    QVERIFY(dialog->ChatCtrl()->Msg(0)->bQvM);
}

void TestChatDialog::repeatedMessageShowsOnce() {
    TDlgBranchChat* dialog = Open(NewChannel(0));
    const QDateTime now = QDateTime::currentDateTime();
    // Same id 9001 twice: the second call must add nothing, while id 9002 adds one, so two in all
    // without waiting.
    dialog->OnChannelMessage(kRider, kRiderNick, QStringLiteral("하나"), now, 9001);
    dialog->OnChannelMessage(kRider, kRiderNick, QStringLiteral("하나"), now, 9001);
    dialog->OnChannelMessage(kRider, kRiderNick, QStringLiteral("둘"), now, 9002);
    QCOMPARE(dialog->MessagesShown(), 2);
}

void TestChatDialog::secondOpenBringsFirstForward() {
    const QString channel = NewChannel(1);
    TDlgBranchChat* first = Open(channel);
    // Opening a channel that already has a dialog returns that dialog and adds no list entry.
    TDlgBranchChat* again = FChat->OpenChatChannel(channel);
    QCOMPARE(again, first);
    QCOMPARE(FChat->ChatMessageList().Count(), 1);
    QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);
    TDlgBranchChat* other = Open(NewChannel(1));
    QVERIFY(other != first);
    QCOMPARE(FChat->ChatMessageList().Count(), 2);
    // ChatMessageList maps a channel url to its open dialog.
    QCOMPARE(FChat->ChatMessageList().Find(channel), first);
}

void TestChatDialog::closingRemovesAndStopsPolling_data() {
    // how: 0 clicks the close mark, 1 presses Esc in the box, 2 calls close() from outside.
    QTest::addColumn<int>("how");
    QTest::newRow("close mark") << 0;
    QTest::newRow("Esc") << 1; // rejects the dialog: no close event
    QTest::newRow("closed by the desk") << 2;
}

void TestChatDialog::closingRemovesAndStopsPolling() {
    QFETCH(int, how);
    const QString channel = NewChannel(1);
    // A QPointer turns null once the dialog is deleted, which is how its release is checked below.
    QPointer<TDlgBranchChat> dialog = Open(channel);
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    QVERIFY(dialog->IsPolling());
    if (how == 0) {
        QTest::mouseClick(dialog->CloseMark(), Qt::LeftButton);
    } else if (how == 1) {
        dialog->MsgBox()->setFocus();
        QTest::keyClick(dialog->MsgBox(), Qt::Key_Escape);
    } else {
        dialog->close();
    }
    // In all three cases the list entry is gone at once, before the dialog itself is released.
    QCOMPARE(FChat->ChatMessageList().Count(), 0);
    QVERIFY(!FChat->ChatMessageList().Find(channel));
    QTRY_VERIFY(dialog.isNull()); // released after its closing
    // The poll has ended: no more requests for the channel.
    QTest::qWait(300);
    test::TakeRequests(FSim, FSeen);
    QVERIFY(Write(channel, QStringLiteral("닫힌 뒤")));
    QTest::qWait(500);
    int polls = 0;
    for (const auto& request : test::TakeRequests(FSim, FSeen))
        polls += request.value("path", "").rfind("/chat/channel/message_count", 0) == 0;
    QCOMPARE(polls, 0);
    // Opening the channel again makes a new dialog that shows both messages.
    TDlgBranchChat* reopened = Open(channel);
    QVERIFY(reopened);
    QTRY_COMPARE(reopened->MessagesShown(), 2);
}

void TestChatDialog::scrollBarFollowsTheView() {
    const QString channel = NewChannel(12);
    TDlgBranchChat* dialog = Open(channel);
    QTRY_COMPARE(dialog->MessagesShown(), 12);
    // grab paints the view, and the layout that sets BottomPos and the scroll range happens in
    // that paint.
    dialog->ChatCtrl()->grab();
    QScrollBar* bar = dialog->CTScroll();
    TQvChatConrol* view = dialog->ChatCtrl();
    QVERIFY(bar->isVisible());
    // The bar's range goes 60 past the view's own bottom limit; setting the bar to its maximum
    // must still leave the view at the bottom.
    QCOMPARE(bar->maximum(), view->BottomPos() + 60 - view->height());
    QCOMPARE(view->ScrollPos(), view->BottomPos() - view->height()); // at the bottom
    QCOMPARE(bar->value(), view->ScrollPos());
    // Wheel down at the bottom does nothing; wheel up moves both by one line.
    const int bottom = view->ScrollPos();
    bar->setValue(bar->maximum());
    QCOMPARE(view->ScrollPos(), bottom);
    // An angle delta of -120 is one wheel notch down; the notch up below moves 48 pixels, the same
    // as one Down key step in the view test.
    QWheelEvent down(QPointF(100, 100), dialog->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dialog, &down);
    QCOMPARE(view->ScrollPos(), bottom);
    // Setting the bar to its maximum left it past the view's position, so it is brought back into
    // step before the wheel-up check.
    bar->setValue(view->ScrollPos());
    QWheelEvent up(QPointF(100, 100), dialog->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dialog, &up);
    QCOMPARE(view->ScrollPos(), bottom - 48);
    QCOMPARE(bar->value(), bottom - 48);
    // The bar moves the view.
    bar->setValue(100);
    QCOMPARE(view->ScrollPos(), 100);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
}

// The delivery-agency tab's "메세지": the branch channel's dialog, modal to its owner, opened and awaited
// until it closes.
void TestChatDialog::branchChatOpensOverItsOwner() {
    // Before any branch channel is known, OpenBranchChat ends false without waiting.
    QVERIFY(RefusedAtOnce(FChat->OpenBranchChat(FOwner.get()))); // no branch channel known yet
    const QString branch = QStringLiteral("sendbird_group_channel_branch_test");
    // The custom type marks the channel as the branch channel; the refresh started by
    // CheckNewMessage finds it, records it, and calls the notifier with its last message.
    QVERIFY(Write(branch, QStringLiteral("지점 공지"), "SHOP_ALL_DELIVERY_STATUS"));
    FChat->CheckNewMessage();
    QTRY_COMPARE(FChat->BranchChannel(), branch);
    QVERIFY(FNotes.contains(branch + QStringLiteral("|지점 공지")));
    // Started but not awaited: the modal dialog is shown while the task waits for it to close.
    const auto opened = Outcome(FChat->OpenBranchChat(FOwner.get()));
    const QPointer<TDlgBranchChat> dialog = FChat->ChatMessageList().Find(branch);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QVERIFY(!opened->has_value()); // it waits for the dialog, not inside it
    QTRY_COMPARE(dialog->MessagesShown(), 1);
    dialog->close();
    // The task ends, with true, only after the dialog has closed.
    QTRY_VERIFY(opened->has_value());
    QVERIFY(**opened);
    QCOMPARE(FChat->ChatMessageList().Count(), 0);
    QTRY_VERIFY(dialog.isNull());
    FChat->Logout(); // forgets the branch channel with the client
    QVERIFY(RefusedAtOnce(FChat->OpenBranchChat(FOwner.get())));
    QCOMPARE(FChat->BranchChannel(), QString());
}

void TestChatDialog::noChatWithoutService() {
    // After logout the drain sets the count to zero; a Login with an empty setting ends false at
    // once, and nothing afterwards may reach the simulator.
    FChat->Logout();
    test::TakeRequests(FSim, FSeen);
    QVERIFY(RefusedAtOnce(FChat->Login(TChatSetting{}, kOwner, QStringLiteral("김사장"))));
    QVERIFY(!FChat->HasChat());
    FChat->CheckNewMessage();
    QVERIFY(!FChat->OpenChatChannel(QStringLiteral("any")));
    QVERIFY(RefusedAtOnce(FChat->OpenBranchChat(FOwner.get())));
    QCOMPARE(test::TakeRequests(FSim, FSeen).size(), 0u);
    // A registration the service refuses still makes the client, without a user key.
    const auto refused = Outcome(
        FChat->Login(TChatSetting{FSim.ChatApiUrl(), QStringLiteral("wrong-token")}, kOwner, QString()));
    QTRY_VERIFY(refused->has_value());
    QVERIFY(**refused);
    QCOMPARE(FChat->SendBird()->UserKey(), 0);
}

// A tick while the room list's refresh still waits does nothing; a logout drops the refresh that waits,
// and the next login's refresh is not held back by it.
void TestChatDialog::refreshWaitsAlone() {
    const QString channel = NewChannel(1);
    // Each call drains all new requests and counts only the room-list calls among them.
    const auto lists = [this] {
        int count = 0;
        for (const auto& request : test::TakeRequests(FSim, FSeen))
            count += request.value("path", "") == "/chat/admin/list_messaging_channels";
        return count;
    };
    const std::string listPath = "/chat/admin/list_messaging_channels";
    // The first room-list request is held 1.5 s, so the second CheckNewMessage arrives while the
    // first refresh still waits and must not start another.
    QVERIFY(FSim.AddFault({{"kind", "delay"}, {"delay_ms", 1500}, {"path", listPath}, {"count", 1}}));
    const int before = FChat->RefreshesRun();
    FChat->CheckNewMessage();
    QVERIFY(FChat->Refreshing());
    FChat->CheckNewMessage();
    QTRY_VERIFY_WITH_TIMEOUT(!FChat->Refreshing(), 10000);
    QCOMPARE(FChat->RefreshesRun(), before + 1);
    QCOMPARE(lists(), 1);
    // The refresh ends by calling the notifier with the channel's last message.
    QVERIFY(FNotes.contains(channel + QStringLiteral("|라이더 메시지 1")));

    // This delay outlasts the rest of the test, so the old refresh is still waiting at the service
    // when the logout comes.
    QVERIFY(FSim.AddFault({{"kind", "delay"}, {"delay_ms", 20000}, {"path", listPath}, {"count", 1}}));
    FChat->CheckNewMessage();
    int seen = 0;
    // seen adds up across QTRY retries because every lists() call drains what it counted.
    QTRY_VERIFY((seen += lists()) == 1); // the request waits at the service
    FChat->Logout();
    QVERIFY(!FChat->Refreshing());
    const auto registered = Outcome(
        FChat->Login(TChatSetting{FSim.ChatApiUrl(), FSim.ChatApiToken()}, kOwner, QStringLiteral("김사장")));
    QTRY_VERIFY(registered->has_value() && **registered);
    // RefreshesRun reaching before + 2 while the old answer is still held shows that the new
    // refresh was not held back by it.
    QTRY_COMPARE(FChat->RefreshesRun(), before + 2); // the new login's own, well before the old answer
    QVERIFY(!FChat->Refreshing());
}

QTEST_MAIN(TestChatDialog)
#include "test_chat_dialog.moc"
