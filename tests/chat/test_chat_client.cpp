// The chat service client, its room list and its channel thread against the simulator's chat service
// over real HTTPS on loopback.
#include "../net/NetTestEnv.h"
#include "SimulatorFixture.h"
#include "chat/SendBird.h"
#include "core/JsonText.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace tav;
using namespace tav::chat;
using Json = nlohmann::ordered_json;

namespace {

// The owner's user id, given to every handler and channel and listed as a member of every channel
// the test writes to; a message the handler itself sends comes back with this id as its sender.
const QString kOwner = QStringLiteral("1000234");
const QString kOwnerName = QStringLiteral("김사장");

// One delivered message as a message callback receives it; onUiThread is measured only in the
// channel poll test, the direct reads just store true.
struct TReceived {
    QString userId, nickname, message;
    QDateTime time;
    qint64 id = 0;
    bool onUiThread = false;
};

// Turns UTF-8 literals, Korean text included, into a QStringList so they compare with the QStrings
// the client produces.
QStringList Words(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// The keys of a JSON object in their order; Json is ordered_json, so the list follows the order of
// the request body and a comparison checks that order as well as the names.
QStringList Keys(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Finds a header of a recorded request whatever its case; an absent header and an empty one both
// give an empty string.
QString Header(const Json& request, const char* name) {
    for (const auto& [key, value] : request["headers"].items())
        if (QString::fromStdString(key).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromStdString(value.get<std::string>());
    return {};
}

} // namespace

class TestChatClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void registrationAndRequestBodies();
    void userIdThatIsNoInteger();
    void countsAndReads();
    void failedAnswers_data();
    void failedAnswers();
    void objectInsteadOfArrayKeepsRooms();
    void roomList_data();
    void roomList();
    void callbacksTakeEffectOnce();
    void channelPollReadsOnlyChanges();
    void channelPollBacksOffWhileServiceFails();
    void terminatedChannelHandsNothingOver();
    void predefinedChannels_data();
    void predefinedChannels();
    void nothingSecretIsLogged();
    void tokenNeverOverPlainHttp();
    void readsKeepTheirConnectionSendsDoNot();

private:
    // Helpers over the shared simulator: a registered handler, a channel with messages written by
    // a rider, and the chat requests recorded since the last take.
    std::unique_ptr<TSendBirdHandler> MakeHandler(TUpdateRoomFunc notify = {});
    QString NewChannel(const QStringList& texts);
    bool Write(const QString& channel, const QString& id, const QString& text);
    Json ChatRequests(const char* path);

    // One simulator for all cases, started in initTestCase and stopped last in cleanupTestCase.
    test::SimulatorFixture FSim;
    std::unique_ptr<test::TNetTestEnv> FEnv;
    // Position in the simulator's request record, passed to every TakeRequests call so that each
    // call yields only the requests recorded since the previous one.
    long long FSeen = 0;
    // Counter that gives each channel a new URL, e.g. the second NewChannel call yields
    // "sendbird_group_channel_test_2".
    int FChannels = 0;
};

void TestChatClient::initTestCase() {
    QString error;
    QVERIFY2(FSim.Start(&error), qPrintable(error));
    // The network settings name the simulator's CA file, so the client accepts the simulator's
    // HTTPS certificate on loopback.
    FEnv = std::make_unique<test::TNetTestEnv>(
        QMap<QString, QString>{{QStringLiteral("Network Setting/CaFile"), FSim.CaFile()}});
}

void TestChatClient::cleanupTestCase() {
    // Channel threads released by the cases are waited for before the environment and the
    // simulator they talk to are torn down.
    TSendBirdChannel::WaitReleased();
    FEnv.reset();
    FSim.Stop();
}

void TestChatClient::init() {
    // Faults, unread requests and the global predefined channel list would otherwise leak from one
    // case into the next.
    FSim.ClearFaults();
    test::TakeRequests(FSim, FSeen);
    PreDefinedChannelList().Clear();
}

// Constructing the handler registers the owner with the service (one user-create request, as
// registrationAndRequestBodies counts); the room list it owns reports changes to notify.
std::unique_ptr<TSendBirdHandler> TestChatClient::MakeHandler(TUpdateRoomFunc notify) {
    return std::make_unique<TSendBirdHandler>(FSim.ChatApiUrl(), FSim.ChatApiToken(), kOwner, kOwnerName,
                                              std::make_unique<TChatRoomList>(std::move(notify)));
}

bool TestChatClient::Write(const QString& channel, const QString& id, const QString& text) {
    // Messages are put in through the simulator's control interface, not the client under test, so
    // the client only ever reads them; true only for status 200.
    const auto answer = FSim.Control("POST", "chat/messages",
                                     {{"channel_url", channel.toStdString()},
                                      {"id", id.toStdString()},
                                      {"nickname", "라이더 " + id.toStdString()},
                                      {"message", text.toStdString()},
                                      {"members", {kOwner.toStdString(), id.toStdString()}}});
    return answer.Status == 200;
}

QString TestChatClient::NewChannel(const QStringList& texts) {
    // Stops at the first failed write and gives an empty URL; an empty texts list gives a URL with
    // no messages yet.
    const QString channel = QStringLiteral("sendbird_group_channel_test_%1").arg(++FChannels);
    for (const QString& text : texts)
        if (!Write(channel, QStringLiteral("rider_7"), text))
            return {};
    return channel;
}

Json TestChatClient::ChatRequests(const char* path) {
    // Takes every new request, so requests on other paths are consumed and dropped too.
    Json found = Json::array();
    for (const auto& request : test::TakeRequests(FSim, FSeen))
        if (request.value("path", "") == std::string("/chat") + path)
            found.push_back(request);
    return found;
}

void TestChatClient::registrationAndRequestBodies() {
    auto handler = MakeHandler();
    QVERIFY(handler->UserKey() > 0);
    // Exactly one registration request per handler.
    Json create = ChatRequests(chatpath::kCreateUser);
    QCOMPARE(create.size(), 1u);
    QCOMPARE(Keys(ParseJson(QString::fromStdString(create[0]["body"].get<std::string>()))),
             Words({"auth", "id", "nickname", "issue_access_token"}));
    // The client presents a fixed User-Agent and no X-Auth header: the token travels in the body's
    // "auth" member instead, as the loop below checks.
    QCOMPARE(Header(create[0], "User-Agent"), QStringLiteral("Mozilla/5.0 (compatible; Indy Library)"));
    QVERIFY(Header(create[0], "Content-Type").startsWith(QLatin1String("application/json")));
    QVERIFY(Header(create[0], "X-Auth").isEmpty());

    const QString channel = NewChannel({QStringLiteral("첫 메시지")});
    handler->GetMessageCount(channel);
    handler->GetDirectMessage(channel);
    handler->SendDirectMessage(channel, QStringLiteral("네"));
    handler->UpdateChatRoomList();
    const Json all = test::TakeRequests(FSim, FSeen);
    // The four calls above, in call order, with the body keys each must carry in that order.
    const std::vector<std::pair<std::string, QStringList>> expected = {
        {"/chat/channel/message_count", Words({"auth", "channel_url"})},
        {"/chat/admin/read_messages", Words({"auth", "channel_url", "message_id"})},
        {"/chat/channel/send", Words({"auth", "id", "channel_url", "message"})},
        {"/chat/admin/list_messaging_channels", Words({"auth", "id"})},
    };
    std::size_t next = 0;
    for (const auto& request : all) {
        // Requests outside "/chat/", such as the simulator control writes, are skipped.
        if (request.value("path", "").rfind("/chat/", 0) != 0)
            continue;
        // Checked before indexing so that an extra request fails the test instead of reading past
        // the vector.
        QVERIFY(next < expected.size());
        QCOMPARE(request.value("path", ""), expected[next].first);
        const Json body = ParseJson(QString::fromStdString(request["body"].get<std::string>()));
        QCOMPARE(Keys(body), expected[next].second);
        QCOMPARE(QString::fromStdString(body["auth"].get<std::string>()), FSim.ChatApiToken());
        ++next;
    }
    // Fails if one of the expected requests never arrived.
    QCOMPARE(next, expected.size());
}

void TestChatClient::userIdThatIsNoInteger() {
    // A 500 answer still has its body read for "user_id": a non-integer string makes the
    // constructor throw EConvertError.
    QVERIFY(FSim.AddFault({{"kind", "status"},
                           {"status", 500},
                           {"path", "/chat/user/create"},
                           {"body", R"({"user_id":"abc"})"},
                           {"count", 1}}));
    QVERIFY_THROWS_EXCEPTION(EConvertError, MakeHandler());
    // No "user_id" at all: the key stays 0.
    QVERIFY(FSim.AddFault({{"kind", "status"},
                           {"status", 500},
                           {"path", "/chat/user/create"},
                           {"body", R"({"nickname":"x"})"},
                           {"count", 1}}));
    QCOMPARE(MakeHandler()->UserKey(), 0);
}

void TestChatClient::countsAndReads() {
    auto handler = MakeHandler();
    const QString channel = NewChannel({QStringLiteral("하나"), QStringLiteral("둘"), QStringLiteral("셋")});
    // Three written messages count 3; an unknown channel gives 0, not an error.
    QCOMPARE(handler->GetMessageCount(channel), 3);
    QCOMPARE(handler->GetMessageCount(QStringLiteral("no_such_channel")), 0);
    std::vector<TReceived> got;
    handler->SetMessageFunc([&](const QString& id, const QString& nick, const QString& text,
                                const QDateTime& time, qint64 msgId) {
        got.push_back({id, nick, text, time, msgId, true});
    });
    handler->GetDirectMessage(channel);
    QCOMPARE(got.size(), 3u);
    QCOMPARE(got[0].message, QStringLiteral("하나"));
    QCOMPARE(got[2].message, QStringLiteral("셋"));
    QCOMPARE(got[0].userId, QStringLiteral("rider_7"));
    QCOMPARE(got[0].nickname, QStringLiteral("라이더 rider_7"));
    QVERIFY(qAbs(got[0].time.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(got[0].time.timeSpec(), Qt::LocalTime);
    // LastMessageId is the id of the last delivered message, and the next read starts after it, so
    // reading again delivers nothing new.
    QCOMPARE(handler->LastMessageId(), got[2].id);
    handler->GetDirectMessage(channel); // nothing after the last one read
    QCOMPARE(got.size(), 3u);
    QVERIFY(handler->SendDirectMessage(channel, QStringLiteral("확인했습니다")));
    QString reason;
    // A failed send returns false and reports the HTTP status as its reason.
    QVERIFY(!handler->SendDirectMessage(QStringLiteral("no_such_channel"), QStringLiteral("x"), &reason));
    QCOMPARE(reason, QStringLiteral("http error 400"));
    handler->GetDirectMessage(channel);
    QCOMPARE(got.size(), 4u);
    // The handler's own sent message is read back with the owner as sender.
    QCOMPARE(got[3].userId, kOwner);
    // 1765796400999 ms is 11:00:00.999 UTC; the .999 is dropped and 20:00 is that instant at
    // UTC+9.
    QCOMPARE(ChatMillisToLocal(QStringLiteral("1765796400999")),
             QDateTime(QDate(2025, 12, 15), QTime(20, 0, 0), Qt::LocalTime)); // Seoul time, whole seconds
}

// A 500 answer's body is passed on unchanged; other failures are wrapped in an rspCode/rspMsg
// envelope, with quotes in the text escaped so the envelope stays valid JSON.
void TestChatClient::failedAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("500 passes the body on")
        << 500 << QStringLiteral(R"({"error":true})") << QStringLiteral(R"({"error":true})");
    QTest::newRow("404 gives the envelope")
        << 404 << QStringLiteral("no \"such\" channel")
        << QStringLiteral(R"({"rspCode":"404","rspMsg":"no \"such\" channel"})");
    QTest::newRow("503 gives the envelope")
        << 503 << QStringLiteral("busy") << QStringLiteral(R"({"rspCode":"503","rspMsg":"busy"})");
}

void TestChatClient::failedAnswers() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QVERIFY(FSim.AddFault({{"kind", "status"},
                           {"status", status},
                           {"path", "/chat/channel/message_count"},
                           {"body", body.toStdString()},
                           {"content_type", "text/plain"},
                           {"count", 1}}));
    // The poster is used directly, without a handler, so only the answer handling is under test.
    TChatPoster poster(FSim.ChatApiUrl(), ChatClientSettings());
    bool failed = false;
    const QString result = poster.PostJson(chatpath::kMessageCount, {{"auth", "x"}}, &failed);
    QVERIFY(failed);
    QCOMPARE(result, expected);
    // The envelope must be JSON; the 500 case is exempt because its body is passed on as whatever
    // the service sent.
    QVERIFY(IsJsonText(result) || status == 500);
    // A connection that breaks gives empty text.
    QVERIFY(FSim.AddFault({{"kind", "drop"}, {"path", "/chat/channel/message_count"}, {"count", 1}}));
    QCOMPARE(poster.PostJson(chatpath::kMessageCount, {{"auth", "x"}}, &failed), QString());
    QVERIFY(failed);
}

// A 500 answer whose body is an object rather than the channel array makes the refresh report
// failure and leaves the rooms already known in place.
void TestChatClient::objectInsteadOfArrayKeepsRooms() {
    int reports = 0;
    auto handler = MakeHandler([&](const QString&, const QString&, int) { ++reports; });
    const QString channel = NewChannel({QStringLiteral("배차 완료")});
    QVERIFY(handler->UpdateChatRoomList());
    QVERIFY(handler->ChatRoomList().FindRoom(channel));
    const auto before = handler->ChatRoomList().List().size();
    QVERIFY(FSim.AddFault({{"kind", "status"},
                           {"status", 500},
                           {"path", "/chat/admin/list_messaging_channels"},
                           {"body", R"({"channels":[]})"},
                           {"count", 1}}));
    QVERIFY(!handler->UpdateChatRoomList());
    QCOMPARE(handler->ChatRoomList().List().size(), before);
    QVERIFY(handler->ChatRoomList().FindRoom(channel));
}

// Each row feeds replies to a bare room list and checks which rooms were reported and which
// remain.
void TestChatClient::roomList_data() {
    QTest::addColumn<QStringList>("replies"); // one refresh each
    QTest::addColumn<QStringList>("reports"); // "url|last|unread" in order
    QTest::addColumn<QStringList>("rooms");   // after the last refresh, in list order
    // One channel entry; every room carries the same last_message_ts, 1765796400000.
    const auto room = [](const char* url, int unread, const char* last) {
        return QStringLiteral(
                   R"({"channel_url":"%1","unread_message_count":%2,"last_message":"%3","last_message_ts":1765796400000})")
            .arg(QLatin1String(url))
            .arg(unread)
            .arg(QString::fromUtf8(last));
    };
    const auto list = [](const QStringList& rooms) {
        return QLatin1Char('[') + rooms.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    // Room a arrives with 2 unread and is reported; b with 0 unread is listed but not reported.
    QTest::newRow("new room with unread reported, without not")
        << QStringList{list({room("a", 2, "안녕"), room("b", 0, "끝")})} << Words({"a|안녕|2"})
        << Words({"a", "b"});
    // The owner's own reply changes the last message and leaves nothing unread.
    QTest::newRow("changed last message with 0 unread not reported")
        << QStringList{list({room("a", 1, "하나")}), list({room("a", 0, "둘")}), list({room("a", 2, "셋")}),
                       list({room("a", 2, "셋")})}
        << Words({"a|하나|1", "a|셋|2"}) << Words({"a"});
    // Room a, absent in the second reply, is dropped; in the third it returns with 3 unread and is
    // reported as new.
    QTest::newRow("missing room removed, back as a new room")
        << QStringList{list({room("a", 0, "x"), room("b", 0, "y")}), list({room("b", 0, "y")}),
                       list({room("a", 3, "x"), room("b", 0, "y")})}
        << Words({"a|x|3"}) << Words({"a", "b"});
    // Room b appears between a and c and keeps that place; with 0 unread it is not reported.
    QTest::newRow("new room inserted at its position")
        << QStringList{list({room("a", 0, "x"), room("c", 0, "z")}),
                       list({room("a", 0, "x"), room("b", 0, "y"), room("c", 0, "z")})}
        << QStringList{} << Words({"a", "b", "c"});
    // The number and the string in the array are skipped; a non-numeric count and a null last
    // message give no report, and with no timestamp the room's LastMessageTime stays invalid.
    QTest::newRow("null and absent members read as empty, non-objects skipped")
        << QStringList{QStringLiteral(
               R"([{"channel_url":"a","unread_message_count":"x","last_message":null}, 5, "b"])")}
        << QStringList{} << Words({"a"});
    // A reply that is not JSON leaves the earlier rooms untouched.
    QTest::newRow("no JSON keeps the rooms")
        << QStringList{list({room("a", 0, "x")}), QStringLiteral("<html>")} << QStringList{} << Words({"a"});
}

void TestChatClient::roomList() {
    QFETCH(QStringList, replies);
    QFETCH(QStringList, reports);
    QFETCH(QStringList, rooms);
    QStringList reported;
    TChatRoomList list([&](const QString& url, const QString& last, int unread) {
        reported << QStringLiteral("%1|%2|%3").arg(url, last).arg(unread);
    });
    for (const QString& reply : replies)
        list.UpdateList(reply);
    QCOMPARE(reported, reports);
    QStringList urls;
    for (const auto& r : list.List())
        urls << r->ChannelUrl;
    QCOMPARE(urls, rooms);
    // The first room has a valid time exactly when the first reply carried last_message_ts.
    QCOMPARE(list.List().front()->LastMessageTime.isValid(),
             replies.first().contains(QLatin1String("last_message_ts")));
}

// Log and message callbacks can be set once: a second SetLogFunc or SetMessageFunc is ignored.
void TestChatClient::callbacksTakeEffectOnce() {
    auto handler = MakeHandler();
    QStringList log;
    handler->SetLogFunc([&](const QString& line) { log << QStringLiteral("first:") + line; });
    handler->SetLogFunc([&](const QString& line) { log << QStringLiteral("second:") + line; });
    // Setting the log callback at once hands it the registration line already produced, with the
    // user key.
    QCOMPARE(log, QStringList{QStringLiteral("first:user_id is %1").arg(handler->UserKey())});
    QStringList seen;
    handler->SetMessageFunc([&](const QString&, const QString&, const QString& m, const QDateTime&, qint64) {
        seen << QStringLiteral("first:") + m;
    });
    handler->SetMessageFunc([&](const QString&, const QString&, const QString& m, const QDateTime&, qint64) {
        seen << QStringLiteral("second:") + m;
    });
    handler->GetDirectMessage(NewChannel({QStringLiteral("m")}));
    QCOMPARE(seen, QStringList{QStringLiteral("first:m")});
}

void TestChatClient::channelPollReadsOnlyChanges() {
    // The returned handler is dropped at once; it is built only so the owner is registered.
    MakeHandler(); // registers the owner
    const QString channel = NewChannel({QStringLiteral("첫째"), QStringLiteral("둘째")});
    std::vector<TReceived> got;
    // The channel polls on a thread of its own but hands messages to the callback on the
    // application thread, as onUiThread records.
    auto poll = std::make_unique<TSendBirdChannel>(
        FSim.ChatApiUrl(), FSim.ChatApiToken(), channel, kOwner,
        [&](const QString& id, const QString& nick, const QString& text, const QDateTime& time,
            qint64 msgId) {
            got.push_back({id, nick, text, time, msgId, QThread::currentThread() == qApp->thread()});
        });
    // QTRY keeps the event loop running, which lets the queued deliveries reach the callback.
    QTRY_COMPARE(got.size(), 2u);
    QVERIFY(got[0].onUiThread && got[1].onUiThread);
    QCOMPARE(got[0].message + got[1].message, QStringLiteral("첫째둘째"));
    // Nothing changes: counts only, no read.
    const int polls = poll->PollsRun();
    test::TakeRequests(FSim, FSeen);
    // Waits for at least three more polls, allowing three poll gaps plus 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(poll->PollsRun() >= polls + 3, 3 * TSendBirdChannel::kPollGapMs + 2000);
    int reads = 0, counts = 0;
    for (const auto& request : test::TakeRequests(FSim, FSeen)) {
        reads += request.value("path", "") == "/chat/admin/read_messages";
        counts += request.value("path", "") == "/chat/channel/message_count";
    }
    // With the count unchanged the poll only asks for the count and never reads messages.
    QCOMPARE(reads, 0);
    QVERIFY(counts >= 3);
    // A service that answers keeps the gap at its base value.
    QCOMPARE(poll->CurrentGapMs(), TSendBirdChannel::kPollGapMs);
    // A new message: read with the difference as "limit", handed over in order.
    QVERIFY(Write(channel, QStringLiteral("rider_7"), QStringLiteral("셋째")));
    QVERIFY(Write(channel, QStringLiteral("rider_7"), QStringLiteral("넷째")));
    QTRY_COMPARE(got.size(), 4u);
    QCOMPARE(got[2].message + got[3].message, QStringLiteral("셋째넷째"));
    QVERIFY(got[2].id < got[3].id);
    bool limited = false;
    for (const auto& request : test::TakeRequests(FSim, FSeen))
        if (request.value("path", "") == "/chat/admin/read_messages")
            limited = limited || Keys(ParseJson(QString::fromStdString(request["body"].get<std::string>())))
                                     .contains(QLatin1String("limit"));
    // Two new messages make the count rise by 2, and the read asks for just that many with
    // "limit".
    QVERIFY(limited);
    // Release hands the thread over to be ended; WaitReleased blocks until released channels have
    // finished.
    TSendBirdChannel::Release(std::move(poll));
    TSendBirdChannel::WaitReleased();
}

void TestChatClient::channelPollBacksOffWhileServiceFails() {
    const QString channel = NewChannel({QStringLiteral("하나")});
    int delivered = 0;
    auto poll = std::make_unique<TSendBirdChannel>(
        FSim.ChatApiUrl(), FSim.ChatApiToken(), channel, kOwner,
        [&](const QString&, const QString&, const QString&, const QDateTime&, qint64) { ++delivered; });
    QTRY_COMPARE(delivered, 1);
    // Every chat path answers 503 from now on, until ClearFaults below; the gap grows to
    // kLongestGapMs within 15 s.
    QVERIFY(FSim.AddFault({{"kind", "status"}, {"status", 503}, {"path", "/chat/"}, {"count", 0}}));
    QTRY_COMPARE_WITH_TIMEOUT(poll->CurrentGapMs(), TSendBirdChannel::kLongestGapMs, 15000);
    // While it fails, at most two requests in the longest gap (the steady cadence would make four).
    test::TakeRequests(FSim, FSeen);
    // One longest gap at the steady cadence would carry four requests; backed off, at most two are
    // allowed.
    QTest::qWait(TSendBirdChannel::kLongestGapMs);
    int requests = 0;
    for (const auto& request : test::TakeRequests(FSim, FSeen))
        requests += request.value("path", "").rfind("/chat/", 0) == 0;
    QVERIFY2(requests <= 2, qPrintable(QString::number(requests)));
    FSim.ClearFaults();
    // Once the service answers again the gap falls back to its base within one longest gap plus 4
    // s.
    QTRY_COMPARE_WITH_TIMEOUT(poll->CurrentGapMs(), TSendBirdChannel::kPollGapMs,
                              TSendBirdChannel::kLongestGapMs + 4000);
    TSendBirdChannel::Release(std::move(poll));
    TSendBirdChannel::WaitReleased();
}

void TestChatClient::terminatedChannelHandsNothingOver() {
    const QString channel = NewChannel({});
    QVERIFY(Write(channel, QStringLiteral("rider_7"), QStringLiteral("전")));
    int delivered = 0;
    auto poll = std::make_unique<TSendBirdChannel>(
        FSim.ChatApiUrl(), FSim.ChatApiToken(), channel, kOwner,
        [&](const QString&, const QString&, const QString&, const QDateTime&, qint64) { ++delivered; });
    QTRY_COMPARE(delivered, 1);
    // A slow service: the poll under way is cut short, and a message written meanwhile never arrives.
    QVERIFY(FSim.AddFault({{"kind", "delay"}, {"delay_ms", 3000}, {"path", "/chat/"}, {"count", 0}}));
    QVERIFY(Write(channel, QStringLiteral("rider_7"), QStringLiteral("후")));
    // Waiting past one poll gap makes sure the next poll, which would fetch "후", has started.
    QTest::qWait(TSendBirdChannel::kPollGapMs + 300); // the next poll is under way
    QElapsedTimer timer;
    timer.start();
    poll->Terminate();
    // Terminate has to abort the held request: the 2.5 s bound is under the 3 s delay.
    QVERIFY(poll->wait(2500));
    QVERIFY2(timer.elapsed() < 2500, "the request under way was not cut short");
    // A further 200 ms of event processing lets any late queued delivery arrive before the count
    // is checked.
    QTest::qWait(200);
    QCOMPARE(delivered, 1);
    FSim.ClearFaults();
}

// Only the two exact kind names map to types 1 and 2; other case or an empty kind gives 0.
void TestChatClient::predefinedChannels_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::newRow("all deliveries") << QStringLiteral("SHOP_ALL_DELIVERY_STATUS") << 1;
    QTest::newRow("deliveries") << QStringLiteral("SHOP_DELIVERY_STATUS") << 2;
    QTest::newRow("other case") << QStringLiteral("shop_delivery_status") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestChatClient::predefinedChannels() {
    QFETCH(QString, kind);
    QFETCH(int, type);
    TPreDefinedChannelList& list = PreDefinedChannelList();
    QCOMPARE(TPreDefinedChannelList::GetPreDefinedChannelType(kind), type);
    // AddChannel accepts only a known kind, and the URL then maps back to its type.
    QCOMPARE(list.AddChannel(kind, QStringLiteral("url1")), type > 0);
    QCOMPARE(list.GetChannelType(QStringLiteral("url1")), type);
    if (type > 0) {
        QCOMPARE(list.GetChannelName(type), QStringLiteral("url1"));
        // A second URL for the same kind replaces the first, whose lookup then gives 0.
        QVERIFY(list.AddChannel(kind, QStringLiteral("url2"))); // replaces
        QCOMPARE(list.GetChannelName(type), QStringLiteral("url2"));
        QCOMPARE(list.GetChannelType(QStringLiteral("url1")), 0);
    }
    // The list is a shared global, so it is emptied here as well as in init.
    list.Clear();
    QCOMPARE(list.GetChannelName(type), QString());
}

void TestChatClient::nothingSecretIsLogged() {
    // MarkLog sets the point after which NewLogEntries returns the log lines.
    FEnv->MarkLog();
    auto handler = MakeHandler(); // asks for no token; make the service send one anyway
    // The next registration answers 500 with a body holding an access token the client never asked
    // for; the handler built after it still takes user_id 1234 from that body.
    QVERIFY(FSim.AddFault({{"kind", "status"},
                           {"status", 500},
                           {"path", "/chat/user/create"},
                           {"body", R"({"user_id":1234,"access_token":"SECRET-TOKEN-123"})"},
                           {"count", 1}}));
    handler = MakeHandler();
    QCOMPARE(handler->UserKey(), 1234);
    const QString channel = NewChannel({QStringLiteral("비밀 주소 알려주세요")});
    // The next send fails with 400 so that the failure path, which logs, is taken.
    QVERIFY(
        FSim.AddFault({{"kind", "status"}, {"status", 400}, {"path", "/chat/channel/send"}, {"count", 1}}));
    handler->SendDirectMessage(channel, QStringLiteral("사장님 메시지 본문"));
    handler->GetDirectMessage(channel);
    const QString log = FEnv->NewLogEntries().join(QLatin1Char('\n'));
    // The failure is logged while the token, the sent text, the read message text and the API
    // token are not.
    QVERIFY(log.contains(QLatin1String("http error 400"))); // the failure itself is logged
    QVERIFY(!log.contains(QLatin1String("SECRET-TOKEN-123")));
    QVERIFY(!log.contains(QStringLiteral("사장님 메시지 본문")));
    QVERIFY(!log.contains(QStringLiteral("비밀 주소")));
    QVERIFY(!log.contains(FSim.ChatApiToken()));
}

// Every chat request carries the service's API token: over plain http none leaves the desk.
void TestChatClient::tokenNeverOverPlainHttp() {
    QTcpServer listener;
    // A plain listener on loopback; if the poster tried to send, it would see a connection.
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    FEnv->MarkLog();
    TChatPoster poster(QStringLiteral("http://127.0.0.1:%1/chat").arg(listener.serverPort()),
                       ChatClientSettings());
    bool failed = false;
    QCOMPARE(poster.PostJson(chatpath::kMessageCount, {{"auth", FSim.ChatApiToken().toStdString()}}, &failed),
             QString());
    QVERIFY(failed);
    // No connection arrives within 200 ms: the poster refuses before connecting.
    QVERIFY(!listener.waitForNewConnection(200));
    // The refusal is logged exactly once.
    QCOMPARE(FEnv->NewLogEntries()
                 .filter(QStringLiteral("Refused: secrets are never sent over plain http."))
                 .size(),
             1);
}

// The reads (room list, counts, messages) go on the handler's kept connection; each send opens a new one,
// so that a message is never posted again by a retry on a connection that died. Seen through the
// simulator's next handshake, which presents an untrusted certificate: only a new connection meets it.
void TestChatClient::readsKeepTheirConnectionSendsDoNot() {
    auto handler = MakeHandler();
    const QString channel = NewChannel({QStringLiteral("출발합니다")});
    QVERIFY(handler->UpdateChatRoomList()); // the reads' connection, kept open
    // Only the next TLS handshake presents the untrusted certificate.
    QVERIFY(FSim.AddFault({{"kind", "wrong_certificate"}, {"count", 1}}));
    // These reads go over the connection kept open from the first refresh, so they never meet the
    // bad handshake.
    QVERIFY(handler->UpdateChatRoomList());
    QCOMPARE(handler->GetMessageCount(channel), 1);
    QString reason;
    // The send opens a new connection, meets the untrusted certificate and fails with a reason.
    QVERIFY(!handler->SendDirectMessage(channel, QStringLiteral("네"), &reason));
    QVERIFY(!reason.isEmpty());
    // The fault was for one handshake only, so the next send connects and succeeds; the count then
    // reads 2, the written message plus this reply.
    QVERIFY(handler->SendDirectMessage(channel, QStringLiteral("네"), &reason));
    QCOMPARE(handler->GetMessageCount(channel), 2);
    QCOMPARE(ChatRequests(chatpath::kSend).size(), 1u); // the refused handshake carried no request
}

QTEST_MAIN(TestChatClient)
#include "test_chat_client.moc"
