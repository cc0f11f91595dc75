// The polling threads against the order server simulator: one thread per id, draining its queue,
// every answer handed to this (the user-interface) thread.
#include "NetTestEnv.h"
#include "SimulatorFixture.h"
#include "core/JsonText.h"
#include "net/RestHandler.h"
#include "net/ServerApi.h"
#include "net/Tokens.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace tav;

namespace {

const QString kOwner = QStringLiteral("1000234");
const QStringList kIds = {QStringLiteral("3001001"), QStringLiteral("3001002"), QStringLiteral("3001003"),
                          kOwner};

// Stands in for the order store: new orders give 1, other objects 0; can be told to fail.
class TRecordingSink : public IOrderDocumentSink {
public:
    int InsertNewOrder(const QString& json) override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offThread = true;
        const auto document = ParseJson(json);
        const QString tranId = JsonPairText(document, "tranid");
        if (!failFor.isEmpty() && JsonPairText(document, "mediaid") == failFor)
            throw std::runtime_error("store failed");
        if (tranId.isEmpty())
            return 0;
        stored << JsonPairText(document, "mediaid") + QLatin1Char('/') + tranId;
        return JsonPairText(document, "trancode") == QLatin1String("1") ? 1 : 4;
    }
    void PollEnded() override { ++pollsEnded; }
    QStringList stored;
    int pollsEnded = 0;
    QString failFor;
    bool offThread = false;
};

// Runs one poll to its end, this thread handling the hand-overs meanwhile; -1 when it did not end
// within a minute.
int Poll(TRestHandler& handler, const QString& url) {
    const QFuture<int> done = handler.CheckNewOrder(url);
    if (!QTest::qWaitFor([&done] { return done.isFinished(); }, 60000))
        return -1;
    return done.result();
}

class TRecordingEvents : public IPollEvents {
public:
    void OnGraveNetworkError(int kind) override { kinds << kind; }
    QList<int> kinds;
};

} // namespace

class TestNetPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void fourThreadsWhileTheInterfaceRuns();
    void drainsEachQueue();
    void oneFailingIdDoesNotDisturbOthers_data();
    void oneFailingIdDoesNotDisturbOthers();
    void failedStoreIsCountedOut();
    void refusedServer();
    void tlsFailureRaisesNotice();
    void clientsKeepTokensOfTheirCreation();
    void handlerGoneDuringAPoll();

private:
    QString Enqueue(const QString& shop);
    QStringList PolledPaths();
    QString PollUrl() const { return FSim.OrderApiUrl() + QStringLiteral("ord/PC/"); }

    test::SimulatorFixture FSim;
    long long FSeen = 0;
    std::unique_ptr<test::TNetTestEnv> FEnv;
};

void TestNetPoll::initTestCase() {
    QString error;
    QVERIFY2(FSim.Start(&error), qPrintable(error));
    FEnv = std::make_unique<test::TNetTestEnv>(QMap<QString, QString>{
        {QStringLiteral("Network Setting/BaseUrl"), FSim.OrderApiUrl()},
        {QStringLiteral("Network Setting/CaFile"), FSim.CaFile()},
        {QStringLiteral("Network Setting/RequestTimeout"), QStringLiteral("5")},
    });
    QString authKey;
    RequestLogin(QStringLiteral("demo"), QStringLiteral("demo1234!"), {}, {}, authKey);
    QVERIFY(!authKey.isEmpty());
    SetXAuthToken(authKey);
    FEnv->Info().UserInfo().SetUserNumber(kOwner);
}

void TestNetPoll::init() {
    QVERIFY(FSim.ClearFaults());
    // Documents an earlier case left waiting are fetched here, so each case starts with empty queues.
    TRecordingSink leftovers;
    TRestHandler handler(kIds, leftovers);
    Poll(handler, PollUrl());
    test::TakeRequests(FSim, FSeen);
    FEnv->MarkLog();
}

void TestNetPoll::cleanupTestCase() {
    ClearTokens();
}

QString TestNetPoll::Enqueue(const QString& shop) {
    return shop + QLatin1Char('/') + QString::fromStdString(FSim.EnqueueOrder(shop.toStdString()));
}

QStringList TestNetPoll::PolledPaths() {
    QStringList paths;
    for (const auto& request : test::TakeRequests(FSim, FSeen))
        paths << QString::fromStdString(request["path"]).section(QLatin1Char('/'), -1);
    paths.sort();
    return paths;
}

void TestNetPoll::fourThreadsWhileTheInterfaceRuns() {
    TRecordingSink sink;
    TRestHandler handler(kIds, sink);
    // Every id's first answer is held back, so the four threads are all still running when the
    // timer fires inside the poll's wait.
    FSim.AddFault({{"kind", "delay"}, {"delay_ms", 800}, {"path", "/api/v2/ord/PC/"}, {"count", 4}});
    int runningSeen = -1;
    bool pollingSeen = false;
    int secondPoll = -1;
    QTimer::singleShot(200, [&] {
        runningSeen = handler.ActiveThread();
        pollingSeen = handler.IsPolling();
        secondPoll = handler.CheckNewOrder(PollUrl()).result();
    });
    QCOMPARE(Poll(handler, PollUrl()), 0);
    QCOMPARE(sink.pollsEnded, 1);
    QCOMPARE(runningSeen, 4);
    QVERIFY(pollingSeen);
    QCOMPARE(secondPoll, 0);
    QVERIFY(FEnv->NewLogEntries().contains(QStringLiteral("CheckNewOrder: a poll is still running")));
    QCOMPARE(PolledPaths(), (QStringList{QStringLiteral("1000234"), QStringLiteral("3001001"),
                                         QStringLiteral("3001002"), QStringLiteral("3001003")}));
    QCOMPARE(handler.ActiveThread(), 0);
    QVERIFY(!handler.IsPolling());
    QVERIFY(!sink.offThread);
}

void TestNetPoll::drainsEachQueue() {
    TRecordingSink sink;
    TRestHandler handler(kIds, sink);
    const QStringList expected = {Enqueue(QStringLiteral("3001001")), Enqueue(QStringLiteral("3001001")),
                                  Enqueue(QStringLiteral("3001003"))};
    test::TakeRequests(FSim, FSeen);
    QCOMPARE(Poll(handler, PollUrl()), 1);
    // Ids run side by side; each id's documents arrive in its queue's order.
    QCOMPARE(sink.stored.filter(QStringLiteral("3001001/")), expected.mid(0, 2));
    QCOMPARE(sink.stored.filter(QStringLiteral("3001003/")), expected.mid(2, 1));
    QCOMPARE(sink.stored.size(), 3);
    // Two stored orders and one answer that changes nothing for 3001001; one plus one for 3001003.
    QCOMPARE(PolledPaths(),
             (QStringList{QStringLiteral("1000234"), QStringLiteral("3001001"), QStringLiteral("3001001"),
                          QStringLiteral("3001001"), QStringLiteral("3001002"), QStringLiteral("3001003"),
                          QStringLiteral("3001003")}));
    // The next poll finds nothing.
    QCOMPARE(Poll(handler, PollUrl()), 0);
    QVERIFY(!sink.offThread);
}

void TestNetPoll::oneFailingIdDoesNotDisturbOthers_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logStart");
    QTest::addColumn<bool>("wholeEntry");
    QTest::newRow("dropped connection")
        << QStringLiteral(R"({"kind":"drop"})") << QStringLiteral("TGetRequest.Execute Error: ") << false;
    QTest::newRow("HTTP 500") << QStringLiteral(R"({"kind":"status","status":500})")
                              << QStringLiteral("TGetRequest.Execute Error: HTTP/1.1 500") << true;
    QTest::newRow("not JSON") << QStringLiteral(R"({"kind":"non_json","body":"<p>busy</p>"})")
                              << QStringLiteral("Process Order Info Failed: <p>busy</p>") << true;
    QTest::newRow("empty body") << QStringLiteral(R"({"kind":"non_json","body":""})")
                                << QStringLiteral("Process Order Info Failed: ") << true;
}

void TestNetPoll::oneFailingIdDoesNotDisturbOthers() {
    QFETCH(QString, fault);
    QFETCH(QString, logStart);
    QFETCH(bool, wholeEntry);
    TRecordingSink sink;
    TRestHandler handler(kIds, sink);
    const QString failing = Enqueue(QStringLiteral("3001002"));
    const QString other = Enqueue(QStringLiteral("3001003"));
    nlohmann::ordered_json planned = nlohmann::ordered_json::parse(fault.toStdString());
    planned["path"] = "/api/v2/ord/PC/3001002";
    QVERIFY(FSim.AddFault(planned));
    test::TakeRequests(FSim, FSeen);
    FEnv->MarkLog();

    QCOMPARE(Poll(handler, PollUrl()), 1);
    QCOMPARE(sink.stored, QStringList{other});
    const QStringList entries = FEnv->NewLogEntries();
    QStringList failures;
    for (const QString& entry : entries)
        if (entry.startsWith(QLatin1String("TGetRequest")) ||
            entry.startsWith(QLatin1String("Process Order")))
            failures << entry;
    QCOMPARE(failures.size(), 1);
    if (wholeEntry)
        QCOMPARE(failures.first(), logStart);
    else
        QVERIFY2(failures.first().startsWith(logStart), qPrintable(failures.first()));
    // The failing id was asked once; its order is still waiting and comes with the next poll.
    QCOMPARE(PolledPaths().count(QStringLiteral("3001002")), 1);
    QCOMPARE(Poll(handler, PollUrl()), 1);
    QVERIFY(sink.stored.contains(failing));
}

void TestNetPoll::failedStoreIsCountedOut() {
    TRecordingSink sink;
    sink.failFor = QStringLiteral("3001001");
    TRestHandler handler(kIds, sink);
    Enqueue(QStringLiteral("3001001"));
    Enqueue(QStringLiteral("3001001"));
    const QString other = Enqueue(QStringLiteral("3001002"));
    test::TakeRequests(FSim, FSeen);
    FEnv->MarkLog();
    QCOMPARE(Poll(handler, PollUrl()), 1);
    QCOMPARE(sink.stored, QStringList{other});
    QCOMPARE(handler.ActiveThread(), 0);
    QVERIFY(FEnv->NewLogEntries().contains(QStringLiteral("TGetRequest.Execute Error: store failed")));
    QCOMPARE(PolledPaths().count(QStringLiteral("3001001")), 1);
}

void TestNetPoll::refusedServer() {
    TRecordingSink sink;
    TRestHandler handler(kIds, sink);
    QCOMPARE(Poll(handler, test::ClosedPortUrl() + QStringLiteral("/api/v2/ord/PC/")), 0);
    const QStringList entries = FEnv->NewLogEntries();
    QCOMPARE(entries.size(), 4);
    // The transfer's message is quoted: its line break stays inside the one log line, as an escape.
    for (const QString& entry : entries)
        QCOMPARE(entry,
                 QStringLiteral("TGetRequest.Execute Error: Socket Error # 10061\\r\\nConnection refused."));
    QVERIFY(sink.stored.isEmpty());
}

void TestNetPoll::tlsFailureRaisesNotice() {
    TRecordingSink sink;
    TRecordingEvents events;
    TRestHandler handler(kIds, sink);
    handler.SetEvents(&events);
    QVERIFY(FSim.AddFault({{"kind", "wrong_certificate"}, {"count", 1}}));
    QCOMPARE(Poll(handler, PollUrl()), 0);
    QCOMPARE(events.kinds, QList<int>{GraveTlsFailure});
    QCOMPARE(PolledPaths().size(), 3); // the id that met the wrong certificate sent nothing
}

void TestNetPoll::clientsKeepTokensOfTheirCreation() {
    const QString token = XAuthToken();
    ClearTokens();
    TRecordingSink sink;
    TRestHandler handler(kIds, sink); // made before the login: its clients carry no token
    SetXAuthToken(token);
    const QString waiting = Enqueue(QStringLiteral("3001001"));
    QCOMPARE(Poll(handler, PollUrl()), 0);
    QCOMPARE(FEnv->NewLogEntries().count(QStringLiteral("TGetRequest.Execute Error: HTTP/1.1 401")), 4);
    QVERIFY(sink.stored.isEmpty());
    handler.SetStoreList(kIds); // a new list takes the tokens of now
    QCOMPARE(Poll(handler, PollUrl()), 1);
    QVERIFY(sink.stored.contains(waiting));
}

// The handler goes while its threads wait for answers: the poll's future still ends, with nothing
// stored, and the sink hears nothing more.
void TestNetPoll::handlerGoneDuringAPoll() {
    TRecordingSink sink;
    auto handler = std::make_unique<TRestHandler>(kIds, sink);
    Enqueue(QStringLiteral("3001001"));
    QVERIFY(FSim.AddFault({{"kind", "delay"}, {"delay_ms", 800}, {"path", "/api/v2/ord/PC/"}, {"count", 4}}));
    const QFuture<int> done = handler->CheckNewOrder(PollUrl());
    QTest::qWait(200);
    QVERIFY(!done.isFinished());
    handler.reset();
    QVERIFY(done.isFinished());
    QCOMPARE(done.result(), 0);
    QVERIFY(sink.stored.isEmpty());
    QCOMPARE(sink.pollsEnded, 0);
}

QTEST_GUILESS_MAIN(TestNetPoll)
#include "test_net_poll.moc"
