// The order server simulator, driven over real HTTPS as the desk and the tests use it.
#include "SimulatorFixture.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using tav::test::HttpAnswer;
using tav::test::SimulatorFixture;
using Json = nlohmann::ordered_json;
using Fx = SimulatorFixture;

// Test slots share one running simulator and one login, and QTest runs them in declaration order,
// so queued orders, recorded actions, uploads, faults and notices from one slot remain for later
// slots. Slots therefore drain queues, clear faults or record a "before" count before they check
// anything. Slots that need different start options build their own fixture and discard it at the
// end.
class TestSimulator : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and kept for every slot. Slots that check certificate reuse,
    // Pref.ini rewriting or demo mode create separate fixtures so this one keeps its own settings.
    SimulatorFixture sim;
    // Filled by initTestCase and read by Auth for every order-API call. everythingSentIsReadBack
    // compares it with the header value the server recorded.
    std::string token; // "X-Auth" of the demo owner

    // Plain string concatenation, so callers pass paths with no leading slash; Api("ord/rpt") is
    // recorded by the server as "/api/v2/ord/rpt" in everythingSentIsReadBack.
    std::string Api(const std::string& path) const { return sim.OrderApiUrl().toStdString() + path; }
    // The order API needs both headers to match. The token alone is not enough: tokenIsRequired
    // gets 401 for this token paired with owner 1000777, while idsOfAnotherOwnerAreForbidden gets
    // 403 when the headers are valid but the path names another owner's ids.
    std::vector<std::string> Auth(const std::string& owner = Fx::kDemoOwnerNo) const {
        return {"X-Auth: " + token, "X-MchN: " + owner};
    }
    HttpAnswer Get(const std::string& path, const std::vector<std::string>& headers) const {
        return sim.Request("GET", Api(path), {}, headers);
    }
    // Headers are taken by value so the JSON content type can be appended without changing the
    // caller's vector. login posts with no auth headers at all. The exact charset spelling is what
    // everythingSentIsReadBack expects the server to record.
    HttpAnswer PostJson(const std::string& path, const Json& body,
                        std::vector<std::string> headers = {}) const {
        headers.push_back("Content-Type: application/json; charset=UTF-8");
        return sim.Request("POST", Api(path), body.dump(), headers);
    }
    // Each call takes at most one document from the queue of that id. When the queue is empty, the
    // answer is an object with no "tranid", which Drain and several asserts rely on.
    Json Poll(const std::string& id) const { return Get("ord/PC/" + id, Auth()).JsonBody(); }
    // Posts an order action report with a fixed reception time and the demo uid as "mid". It
    // returns the HTTP status and the parsed body packed into one object, so callers read the
    // result with ["status"].get<long>(). The shop argument must be the shop the order was queued
    // for; otherwise the server answers 400, as actionsAreRecordedAndRefusalsFollowByPoll shows.
    Json Action(const std::string& tranId, const std::string& shop, const std::string& status,
                const std::string& detail) const {
        const Json body = {{"tranid", tranId},
                           {"mediatype", "PC"},
                           {"domain", "qveatout"},
                           {"mediaid", shop},
                           {"receptTime", "2026-12-15T10:00:00Z"},
                           {"ordstatus", status},
                           {"orddetail", detail},
                           {"mid", Fx::kDemoUid}};
        const HttpAnswer answer = PostJson("ord/rpt", body, Auth());
        return Json{{"status", answer.Status}, {"body", answer.JsonBody()}};
    }
    // Polls until an answer has no "tranid", so documents left by earlier slots cannot shift the
    // order a slot expects. The cap of 100 polls ends the loop even if the queue never empties.
    void Drain(const std::string& id) const {
        for (int i = 0; i < 100 && Poll(id).contains("tranid"); ++i) {
        }
    }

private Q_SLOTS:
    // QTest runs this once before the slots. A failed start or an empty token here fails before
    // any slot uses sim or token.
    void initTestCase() {
        QString error;
        // The fixture reports why it could not start through error; QVERIFY2 shows that reason in
        // the failure message.
        QVERIFY2(sim.Start(&error), qPrintable(error));
        token = sim.Login();
        QVERIFY(!token.empty());
    }

    // Each Request without a CA argument trusts the fixture's own authority. Passing another CA
    // file tests that the server's chain verifies only against the generated one.
    void tlsTrustsOnlyTheGeneratedAuthority() {
        const std::string url = sim.NoticeUrl().toStdString();
        QVERIFY(sim.Request("GET", url).Ok()); // verified against ca.pem: any HTTP answer will do
        const HttpAnswer untrusted = sim.Request("GET", url, {}, {}, sim.UntrustedCaFile());
        QVERIFY(!untrusted.Ok());
        // Status 0 means no HTTP answer came back at all, because the TLS handshake failed, as
        // opposed to an HTTP error status.
        QCOMPARE(untrusted.Status, 0L);
        const HttpAnswer systemRoots =
            sim.Request("GET", url, {}, {}, QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
        QVERIFY(!systemRoots.Ok());
        // The certificate names "localhost" as well as 127.0.0.1.
        const std::string byName =
            "https://localhost:" + std::to_string(sim.Port()) + "/cache/info/sb/pcnotice_v1.json";
        // Reached through the name rather than the address, so host-name verification must also
        // pass with the generated certificate.
        QVERIFY(sim.Request("GET", byName).Ok());
    }

    // Two fixtures are started one after the other on the same certificate folder. Each is
    // destroyed at the end of its loop pass, so the second start finds the files the first one
    // wrote and must reuse them instead of generating new ones.
    void certificatesAreReusedOnTheNextStart() {
        QTemporaryDir dir;
        Fx::Options options;
        options.Folder = dir.filePath(QStringLiteral("certs"));
        QByteArray firstCa;
        for (int run = 0; run < 2; ++run) {
            Fx second(options);
            QString error;
            QVERIFY2(second.Start(&error), qPrintable(error));
            QFile ca(second.CaFile());
            QVERIFY(ca.open(QIODevice::ReadOnly));
            const QByteArray bytes = ca.readAll();
            QVERIFY(bytes.startsWith("-----BEGIN CERTIFICATE-----"));
            // The first run keeps the CA bytes; the second run must read exactly the same bytes,
            // which it would not if the authority were generated again.
            if (run == 0)
                firstCa = bytes;
            else
                QCOMPARE(bytes, firstCa);
            QVERIFY(second.Request("GET", second.NoticeUrl().toStdString()).Ok());
            // The server key must be readable and writable by its owner only. Qt reports the User
            // flags alongside the Owner flags when the test process owns the file, so both appear
            // in the expected mask.
            QVERIFY(QFile(options.Folder + QStringLiteral("/server-key.pem")).permissions() ==
                    (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser));
        }
    }

    void prefIniPointsTheDeskAtTheSimulator() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Pref.ini"));
        {
            // Scoped so that QSettings is destroyed, and so writes the file, before the fixture
            // reads it.
            QSettings before(path, QSettings::IniFormat);
            // The values written here unrelated to the network must survive the rewrite; the
            // network base URL is given a placeholder that Start must replace.
            before.setValue(QStringLiteral("System Setting/OrderCheckTerm"), 45);
            before.setValue(QStringLiteral("Network Setting/BaseUrl"),
                            QStringLiteral("https://api.example.invalid/v2/"));
            before.setValue(QStringLiteral("Network Setting/ConnectTimeout"), 7);
        }
        Fx::Options options;
        options.PrefIni = path;
        Fx pointed(options);
        QString error;
        QVERIFY2(pointed.Start(&error), qPrintable(error));
        // A fresh QSettings rereads the file after Start, so the checks see what the fixture wrote
        // to disk, not a cached copy.
        QSettings after(path, QSettings::IniFormat);
        QCOMPARE(after.value(QStringLiteral("Network Setting/BaseUrl")).toString(), pointed.OrderApiUrl());
        QCOMPARE(after.value(QStringLiteral("Network Setting/CaFile")).toString(), pointed.CaFile());
        // The desk fetches the notice over https only.
        QCOMPARE(after.value(QStringLiteral("Network Setting/EmergencyNoticeURL")).toString(),
                 pointed.NoticeUrl());
        QCOMPARE(after.value(QStringLiteral("Network Setting/BaseCrowdURL")).toString(),
                 pointed.CrowdApiUrl());
        QCOMPARE(after.value(QStringLiteral("Network Setting/TavupdateUrl")).toString(), pointed.UpdateUrl());
        QCOMPARE(after.value(QStringLiteral("Network Setting/BaseLogAnalysisURL")).toString(),
                 pointed.LogStorageUrl());
        // Existing keys the simulator has no reason to touch keep their values, so only the URL
        // and CA entries are replaced.
        QCOMPARE(after.value(QStringLiteral("Network Setting/ConnectTimeout")).toInt(), 7);
        QCOMPARE(after.value(QStringLiteral("System Setting/OrderCheckTerm")).toInt(), 45);
        QVERIFY(pointed.OrderApiUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
    }

    // Wrong credentials still get HTTP 200 with resultCd "401". A foreign domain or an empty
    // password is rejected at the HTTP level with 400, and the empty expected resultCd matches a
    // reply that lacks the field.
    void login_data() {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("resultCd");
        QTest::newRow("demo owner") << "demo"
                                    << "demo1234!"
                                    << "qvord" << 200 << "200";
        QTest::newRow("wrong password") << "demo"
                                        << "demo1234"
                                        << "qvord" << 200 << "401";
        QTest::newRow("unknown id") << "nobody"
                                    << "x"
                                    << "qvord" << 200 << "401";
        QTest::newRow("other domain") << "demo"
                                      << "demo1234!"
                                      << "qvs" << 400 << "";
        QTest::newRow("empty password") << "demo"
                                        << ""
                                        << "qvord" << 400 << "";
    }
    void login() {
        QFETCH(QString, uid);
        QFETCH(QString, pwd);
        QFETCH(QString, domain);
        QFETCH(int, httpStatus);
        QFETCH(QString, resultCd);
        const Json body = {{"domain", domain.toStdString()}, {"uid", uid.toStdString()},
                           {"pwd", pwd.toStdString()},       {"typ", "in"},
                           {"version", "1.0.0.1"},           {"mac", "00-11-22-33-44-55"}};
        const HttpAnswer answer = PostJson("auth/PC/", body);
        QCOMPARE(answer.Status, long(httpStatus));
        const Json reply = answer.JsonBody();
        QVERIFY(reply.is_object());
        // value() with a default makes a missing resultCd compare as the empty string used by the
        // 400 rows.
        QCOMPARE(QString::fromStdString(reply.value("resultCd", std::string())), resultCd);
        const bool ok = resultCd == QLatin1String("200");
        // The session token header must appear exactly once on success and never on a refused
        // login.
        QCOMPARE(answer.Headers.count("x-auth") == 1, ok);
        if (ok) {
            const Json& data = reply["data"];
            QCOMPARE(data["Owner_No"].get<std::string>(), std::string(Fx::kDemoOwnerNo));
            QCOMPARE(data["Business_No"].get<std::string>(), std::string(Fx::kDemoBusinessNo));
            QCOMPARE(data["Owner_nm"].get<std::string>(), std::string("홍길동"));
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                        .match(QString::fromStdString(data["Server_Time"].get<std::string>()))
                        .hasMatch());
            // The demo owner has five shops. The fourth has ordering switched off;
            // demoModeProducesRealisticOrders expects demo orders only from the chicken, bunsik
            // and pizza shops.
            QCOMPARE(data["Shop_List"].size(), std::size_t(5));
            QCOMPARE(data["Shop_List"][0]["Shop_No"].get<std::string>(), std::string(Fx::kChickenShop));
            QCOMPARE(data["Shop_List"][0]["Domain"].get<std::string>(), std::string("qveatout"));
            QCOMPARE(data["Shop_List"][3]["Use_Yn_Ord"].get<std::string>(), std::string("N"));
        }
    }

    // One row per order-API route. Each route must refuse requests whose authentication headers
    // are missing or do not belong together.
    void tokenIsRequired_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("poll") << "GET"
                              << "ord/PC/3001001";
        QTest::newRow("live check") << "PUT"
                                    << "node/PC/1000234";
        QTest::newRow("server command") << "GET"
                                        << "node/PC/1000234/alert";
        QTest::newRow("cancel codes") << "GET"
                                      << "ord/cancelcode/PC/1000234/qveatout";
        QTest::newRow("cancellation check") << "GET"
                                            << "ord/PC/1000234/cancel/261215000001/qveatout";
        QTest::newRow("order action") << "POST"
                                      << "ord/rpt";
        QTest::newRow("shop list") << "POST"
                                   << "merchant/info";
    }
    // Four kinds of failed authentication: no headers, an unknown token, a valid token with
    // another owner number, and a valid token with an app token but no owner header. Each must
    // give 401 whatever the method. A JSON body is sent even on GET so a body alone never changes
    // the result.
    void tokenIsRequired() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        const std::string m = method.toStdString();
        const std::string url = Api(path.toStdString());
        const std::string body = R"({"mid":"1000234"})";
        const std::string json = "Content-Type: application/json";
        QCOMPARE(sim.Request(m, url, body, {json}).Status, 401L);
        QCOMPARE(sim.Request(m, url, body, {json, "X-Auth: not-a-token", "X-MchN: 1000234"}).Status, 401L);
        QCOMPARE(sim.Request(m, url, body, {json, "X-Auth: " + token, "X-MchN: 1000777"}).Status, 401L);
        QCOMPARE(sim.Request(m, url, body, {json, "X-Auth: " + token, "X-APP-TOKEN: forged"}).Status, 401L);
        const HttpAnswer rejected = sim.Request(m, url, body, {json});
        // The refusal also carries rspCode "401" in a JSON body, not just the HTTP status.
        QCOMPARE(rejected.JsonBody().value("rspCode", std::string()), std::string("401"));
    }

    // A valid demo session asking for another owner's shop or owner number gets 403. This is
    // distinct from the 401 for bad credentials.
    void idsOfAnotherOwnerAreForbidden() {
        QCOMPARE(Get(std::string("ord/PC/") + Fx::kOtherShop, Auth()).Status, 403L);
        QCOMPARE(sim.Request("PUT", Api("node/PC/1000777"), {}, Auth()).Status, 403L);
        QCOMPARE(Get("node/PC/1000777/alert", Auth()).Status, 403L);
    }

    // Drains first so leftovers do not come out ahead of the two new orders. The queue is first
    // in, first out: the first enqueued order comes out first, then the second, then an empty
    // object. The pizza check relies on no earlier slot having left a pizza order.
    void pollHandsOutOneDocumentPerRequest() {
        Drain(Fx::kBunsikShop);
        const std::string first = sim.EnqueueOrder(Fx::kBunsikShop);
        // The override sets the order to not prepaid, which the polled document must show as
        // payInfo.prepost "0".
        const std::string second = sim.EnqueueOrder(Fx::kBunsikShop, Json{{"prepaid", false}});
        QVERIFY(!first.empty() && !second.empty() && first != second);
        QCOMPARE(Poll(Fx::kPizzaShop).contains("tranid"), false); // other queues stay untouched
        const Json a = Poll(Fx::kBunsikShop);
        const Json b = Poll(Fx::kBunsikShop);
        const Json empty = Poll(Fx::kBunsikShop);
        QCOMPARE(a["tranid"].get<std::string>(), first);
        QCOMPARE(b["tranid"].get<std::string>(), second);
        QVERIFY(empty.is_object());
        QVERIFY(!empty.contains("tranid"));
        QCOMPARE(a["trancode"].get<std::string>(), std::string("1"));
        QCOMPARE(a["domain"].get<std::string>(), std::string("qvs"));
        QCOMPARE(b["payInfo"]["prepost"].get<std::string>(), std::string("0"));
        QVERIFY(a["ordInfo"].is_array() && !a["ordInfo"].empty());
        QVERIFY(!a["dlvInfo"]["addr"].get<std::string>().empty());
        // The owner number has a queue of its own; raw texts travel unchanged.
        QVERIFY(sim.PushRaw(Fx::kDemoOwnerNo, "not json at all"));
        // The raw text comes back as the response body exactly as pushed, with no JSON wrapping.
        QCOMPARE(Get(std::string("ord/PC/") + Fx::kDemoOwnerNo, Auth()).Body, std::string("not json at all"));
    }

    // EnqueueOrderDocument returns the document's tranid, or an empty string when the document
    // names no shop. The polled copy keeps the supplied fields and has trancode "1" even though
    // the supplied document had none.
    void givenOrderDocumentIsQueuedAsSent() {
        const Json doc = {{"tranid", "A123456789"},
                          {"mediaid", Fx::kChickenShop},
                          {"domain", "qveatout"},
                          {"ordutc", "2026-12-15T09:00:00Z"},
                          {"dlvInfo", {{"phone", "090412345678"}}}};
        QCOMPARE(sim.EnqueueOrderDocument(doc), std::string("A123456789"));
        Json polled = Poll(Fx::kChickenShop);
        QCOMPARE(polled["dlvInfo"]["phone"].get<std::string>(), std::string("090412345678"));
        QCOMPARE(polled["trancode"].get<std::string>(), std::string("1"));
        QCOMPARE(sim.EnqueueOrderDocument(Json{{"tranid", "X1"}}), std::string()); // no shop id
    }

    // Both orders are drained before any actions so that only notices caused by the actions can
    // appear. Actions() is counted beforehand because earlier slots may have recorded actions too.
    void actionsAreRecordedAndRefusalsFollowByPoll() {
        Drain(Fx::kChickenShop);
        const std::string accepted = sim.EnqueueOrder(Fx::kChickenShop);
        const std::string refused = sim.EnqueueOrder(Fx::kChickenShop);
        Drain(Fx::kChickenShop);
        const std::size_t before = sim.Actions().size();

        QVERIFY(sim.ScheduleRefusal(refused, "deny"));
        QCOMPARE(Action(accepted, Fx::kChickenShop, "1", "30")["status"].get<long>(), 200L);
        // A scheduled refusal does not fire on accept: the accept still gets 200 and queues no
        // notice, which the empty poll on the next line confirms.
        QCOMPARE(Action(refused, Fx::kChickenShop, "1", "20")["status"].get<long>(),
                 200L); // accept: not refused
        QCOMPARE(Poll(Fx::kChickenShop).contains("tranid"), false);
        // Status "5" on the order with a scheduled refusal produces one trancode "3" notice
        // carrying the order's tranid and shop and msgcode ORD.DNY.
        QCOMPARE(Action(refused, Fx::kChickenShop, "5", "01")["status"].get<long>(), 200L);
        const Json notice = Poll(Fx::kChickenShop);
        QCOMPARE(notice["trancode"].get<std::string>(), std::string("3"));
        QCOMPARE(notice["tranid"].get<std::string>(), refused);
        QCOMPARE(notice["mediaid"].get<std::string>(), std::string(Fx::kChickenShop));
        QCOMPARE(notice["msgcode"].get<std::string>(), std::string("ORD.DNY"));

        const Json actions = sim.Actions();
        // Exactly three actions were added, the two accepts and the refusal, in the order they
        // were sent. The rejected actions below are posted after this snapshot.
        QCOMPARE(actions.size(), before + 3);
        QCOMPARE(actions[before]["body"]["orddetail"].get<std::string>(), std::string("30"));
        QCOMPARE(actions[before]["outcome"].get<std::string>(), std::string("accepted"));
        QCOMPARE(actions[before + 2]["outcome"].get<std::string>(), std::string("refused"));
        // The control API reports the accepted order's status as 1.
        QCOMPARE(sim.Control("GET", "orders/" + accepted).JsonBody()["status"].get<int>(), 1);

        // Malformed or foreign actions are turned away.
        QCOMPARE(Action("unknown-order", Fx::kChickenShop, "1", "30")["status"].get<long>(), 404L);
        // A status outside the known set, a shop different from the one the order was queued for,
        // and a JSON array instead of an object each get 400.
        QCOMPARE(Action(accepted, Fx::kChickenShop, "9", "30")["status"].get<long>(), 400L);
        QCOMPARE(Action(accepted, Fx::kBunsikShop, "1", "30")["status"].get<long>(), 400L);
        QCOMPARE(PostJson("ord/rpt", Json::array(), Auth()).Status, 400L);
    }

    // Only the first order is accepted; the second stays open so it can be cancelled on the
    // platform. Both queues are drained so each poll below returns the document just caused.
    void ridersAndPlatformCancellation() {
        Drain(Fx::kPizzaShop);
        const std::string tranId = sim.EnqueueOrder(Fx::kPizzaShop);
        const std::string other = sim.EnqueueOrder(Fx::kPizzaShop);
        Drain(Fx::kPizzaShop);
        QCOMPARE(Action(tranId, Fx::kPizzaShop, "1", "20")["status"].get<long>(), 200L);
        std::string rider;
        // Each rider state change queues one document whose trancode equals the state. Every
        // document carries a delivery id, a message URL, a numeric fee and the same rider name.
        for (int state : {11, 12, 13}) {
            QVERIFY(sim.SetRiderState(tranId, state));
            const Json doc = Poll(Fx::kPizzaShop);
            QCOMPARE(doc["trancode"].get<std::string>(), std::to_string(state));
            const Json& info = doc["eatoutinfo"];
            QVERIFY(!info["deliveryid"].get<std::string>().empty());
            QVERIFY(!info["messageurl"].get<std::string>().empty());
            QVERIFY(info["deliveryfee"].is_number());
            if (rider.empty())
                rider = info["ridername"].get<std::string>();
            QCOMPARE(info["ridername"].get<std::string>(), rider); // the same rider all the way
        }
        // State 14 is refused, so 13 is the last rider state the simulator accepts.
        QVERIFY(!sim.SetRiderState(tranId, 14));

        const std::string check = "ord/PC/" + std::string(Fx::kDemoOwnerNo) + "/cancel/";
        // Before cancellation the check route answers for the order with cancode "0".
        Json standing = Get(check + other + "/qveatout", Auth()).JsonBody();
        QVERIFY(standing.contains("trancode"));
        QCOMPARE(standing["cancode"].get<std::string>(), std::string("0"));

        // A platform cancellation queues a trancode "2" document with the cancellation fields. The
        // check route then reports the given cancel code and reason.
        QVERIFY(sim.CancelOnPlatform(other, 6, "18", "자동취소"));
        const Json cancel = Poll(Fx::kPizzaShop);
        QCOMPARE(cancel["trancode"].get<std::string>(), std::string("2"));
        QCOMPARE(cancel["candesc"].get<std::string>(), std::string("18"));
        QVERIFY(!cancel["canutc"].get<std::string>().empty());
        QVERIFY(!cancel["candate"].get<std::string>().empty());
        const Json checked = Get(check + other + "/qveatout", Auth()).JsonBody();
        QCOMPARE(checked["cancode"].get<std::string>(), std::string("6"));
        QCOMPARE(checked["canReason"].get<std::string>(), std::string("자동취소"));
        QCOMPARE(Get(check + "nope/qveatout", Auth()).Status, 404L);
        // CancelOnPlatform on the order that was just cancelled returns false.
        QVERIFY(!sim.CancelOnPlatform(other, 4));
    }

    // Commands queue per owner and come out one per GET, first in first out. rspMsg holds the
    // command as JSON text, so it is parsed a second time; once the queue is empty, rspCode is no
    // longer "200". QueueCommand for an owner number the simulator does not know returns false.
    void serverCommandsAreHandedOutOnce() {
        QVERIFY(sim.QueueCommand(Fx::kDemoOwnerNo, "MDFID"));
        QVERIFY(sim.QueueCommand(Fx::kDemoOwnerNo, "UPLOG",
                                 Json{{"From", "20261201"}, {"To", "20261215"}, {"requestid", "REQ42"}}));
        const std::string path = "node/PC/" + std::string(Fx::kDemoOwnerNo) + "/alert";
        const Json first = Get(path, Auth()).JsonBody();
        QCOMPARE(first["rspCode"].get<std::string>(), std::string("200"));
        QVERIFY(first["rspMsg"].is_string()); // JSON text inside a string
        QCOMPARE(Json::parse(first["rspMsg"].get<std::string>())["cmd"].get<std::string>(),
                 std::string("MDFID"));
        const Json upload = Json::parse(Get(path, Auth()).JsonBody()["rspMsg"].get<std::string>());
        QCOMPARE(upload["cmd"].get<std::string>(), std::string("UPLOG"));
        QCOMPARE(upload["load"]["requestid"].get<std::string>(), std::string("REQ42"));
        QVERIFY(Get(path, Auth()).JsonBody()["rspCode"].get<std::string>() != "200");
        QVERIFY(!sim.QueueCommand("0000", "MDFID"));
    }

    // The live check is counted per owner in the simulator's state. The cancel-code list needs at
    // least three entries with code, name and enabled flag. merchant/info returns the same five
    // shops as login, and another owner's "mid" gets 403.
    void liveCheckCancelCodesAndShopList() {
        const HttpAnswer live = sim.Request("PUT", Api("node/PC/1000234"), {}, Auth());
        QCOMPARE(live.JsonBody()["rspCode"].get<std::string>(), std::string("200"));
        QCOMPARE(sim.State()["live_checks"]["1000234"]["count"].get<int>() >= 1, true);
        const Json codes = Get("ord/cancelcode/PC/1000234/qveatout", Auth()).JsonBody();
        QVERIFY(codes.is_array() && codes.size() >= 3);
        QVERIFY(codes[0].contains("code") && codes[0].contains("codeName") && codes[0].contains("enabled"));
        const Json shops = PostJson("merchant/info", Json{{"mid", "1000234"}}, Auth()).JsonBody();
        QCOMPARE(shops["resultCd"].get<std::string>(), std::string("200"));
        QCOMPARE(shops["data"]["Shop_List"].size(), std::size_t(5));
        QCOMPARE(PostJson("merchant/info", Json{{"mid", "1000777"}}, Auth()).Status, 403L);
    }

    // A second owner logs in and then out. Only that owner's token stops working with 401, while
    // the demo owner's token obtained in initTestCase still polls with 200.
    void logoutEndsTheSessions() {
        const std::string own = sim.Login(Fx::kOtherUid, Fx::kOtherPassword);
        QVERIFY(!own.empty());
        const std::vector<std::string> headers{"X-Auth: " + own, "X-MchN: " + std::string(Fx::kOtherOwnerNo)};
        QCOMPARE(Get(std::string("ord/PC/") + Fx::kOtherShop, headers).Status, 200L);
        const Json out = {{"domain", "qvord"},
                          {"uid", Fx::kOtherUid},
                          {"pwd", Fx::kOtherOwnerNo},
                          {"typ", "out"},
                          {"mac", "00"}};
        QCOMPARE(PostJson("auth/PC/", out).JsonBody()["resultCd"].get<std::string>(), std::string("200"));
        QCOMPARE(Get(std::string("ord/PC/") + Fx::kOtherShop, headers).Status, 401L);
        QCOMPARE(Get(std::string("ord/PC/") + Fx::kDemoOwnerNo, Auth()).Status, 200L); // others stay
    }

    // The delivery-agency token can be issued either by business number or by username and
    // password. A success carries accessToken and no rspCode; a wrong password gives rspCode "401"
    // with no token. An issued app token sent beside valid order-API headers is still accepted.
    void deliveryAgencyToken() {
        const std::string url = sim.CrowdApiUrl().toStdString() + "auth/token";
        const std::string json = "Content-Type: application/json";
        const Json byBiz =
            sim.Request("POST", url,
                        Json{{"bizRegistrationNumber", Fx::kDemoBusinessNo}, {"version", "1.0.0.1"}}.dump(),
                        {json})
                .JsonBody();
        QVERIFY(!byBiz.contains("rspCode"));
        const std::string appToken = byBiz["accessToken"].get<std::string>();
        QVERIFY(!appToken.empty());
        std::vector<std::string> headers = Auth();
        headers.push_back("X-APP-TOKEN: " + appToken);
        QCOMPARE(Get(std::string("ord/PC/") + Fx::kDemoOwnerNo, headers).Status, 200L);

        const Json byLogin = sim.Request("POST", url,
                                         Json{{"username", Fx::kCrowdUser},
                                              {"password", Fx::kCrowdPassword},
                                              {"version", "1.0.0.1"}}
                                             .dump(),
                                         {json})
                                 .JsonBody();
        QVERIFY(byLogin.contains("accessToken"));
        const Json refused =
            sim.Request(
                   "POST", url,
                   Json{{"username", Fx::kCrowdUser}, {"password", "wrong"}, {"version", "1.0.0.1"}}.dump(),
                   {json})
                .JsonBody();
        QCOMPARE(refused["rspCode"].get<std::string>(), std::string("401"));
        QVERIFY(!refused.contains("accessToken"));
    }

    void updateDocumentWithAndWithoutBom() {
        QCOMPARE(sim.Control("PUT", "update", Json{{"version", "1.0.0.7"}, {"bom", true}}).Status, 200L);
        const std::string withBom = sim.Request("GET", sim.UpdateUrl().toStdString()).Body;
        // rfind with start position 0 only matches at the beginning, so this checks that the body
        // starts with the mark.
        QVERIFY(withBom.rfind("\xEF\xBB\xBF", 0) == 0);
        QCOMPARE(Json::parse(withBom.substr(3))["version"].get<std::string>(), std::string("1.0.0.7"));
        QCOMPARE(sim.Control("PUT", "update", Json{{"bom", false}}).Status, 200L);
        const std::string plain = sim.Request("GET", sim.UpdateUrl().toStdString()).Body;
        QCOMPARE(Json::parse(plain)["version"].get<std::string>(), std::string("1.0.0.7"));
    }

    // The notice is served unchanged over both plain HTTP and HTTPS, and each URL answers 404
    // while no notice is set. The slot ends with the notice cleared, so
    // wrongCertificateIsTheUntrustedOne can expect 404.
    void noticeOverHttpsAndPlainHttp() {
        QVERIFY(sim.ClearNotice());
        QCOMPARE(sim.Request("GET", sim.NoticeHttpUrl().toStdString()).Status, 404L);
        const std::string doc =
            R"({"Title":"긴급 공지","Content":"서버 점검 중입니다.","Unix_Tm_S":"1700000000",)"
            R"("Unix_Tm_E":2000000000,"Btn_List":[{"Btn_Nm":"확인","Land_Ty":"continue"}]})";
        QVERIFY(sim.SetNotice(doc));
        QCOMPARE(sim.Request("GET", sim.NoticeHttpUrl().toStdString()).Body, doc);
        QCOMPARE(sim.Request("GET", sim.NoticeUrl().toStdString()).Body, doc);
        QVERIFY(sim.ClearNotice());
        QCOMPARE(sim.Request("GET", sim.NoticeUrl().toStdString()).Status, 404L);
    }

    void logArchiveFormUpload() {
        static constexpr char kArchive[] = "PK\x03\x04 zip bytes \x00\xff";
        const std::string archive(kArchive, sizeof kArchive - 1); // with the zero byte, without the end
        // Builds a multipart body with the key and file parts in either order, each ending in
        // CRLF, followed by the closing boundary. The server must accept both orders and record
        // which one came first.
        const auto form = [&](bool keyFirst) {
            const std::string key = "--B0undary\r\nContent-Disposition: form-data; name=\"key\"\r\n"
                                    "Content-Transfer-Encoding: "
                                    "binary\r\n\r\nREQ42/PC.1765800000.1000234.20261201-20261215.zip\r\n";
            const std::string file =
                "--B0undary\r\nContent-Disposition: form-data; name=\"file\"; "
                "filename=\"20261201-20261215.zip\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                archive + "\r\n";
            return (keyFirst ? key + file : file + key) + "--B0undary--\r\n";
        };
        const std::vector<std::string> headers{"Content-Type: multipart/form-data; boundary=B0undary"};
        const std::size_t before = sim.Uploads().size();
        // A successful upload answers 204 with no body. Each upload appends one record holding the
        // key, file name, byte count and part order.
        QCOMPARE(sim.Request("POST", sim.LogStorageUrl().toStdString(), form(true), headers).Status, 204L);
        QCOMPARE(sim.Request("POST", sim.LogStorageUrl().toStdString(), form(false), headers).Status, 204L);
        const Json uploads = sim.Uploads();
        QCOMPARE(uploads.size(), before + 2);
        const Json& first = uploads[before];
        QCOMPARE(first["key"].get<std::string>(),
                 std::string("REQ42/PC.1765800000.1000234.20261201-20261215.zip"));
        QCOMPARE(first["filename"].get<std::string>(), std::string("20261201-20261215.zip"));
        QCOMPARE(first["size"].get<std::size_t>(), archive.size());
        QCOMPARE(first["key_before_file"].get<bool>(), true);
        QCOMPARE(uploads[before + 1]["key_before_file"].get<bool>(), false);
        // The stored file can be read back by its upload index and must match the archive byte for
        // byte, including the embedded zero byte.
        QCOMPARE(sim.Control("GET", "uploads/" + std::to_string(before) + "/file").Body, archive);

        const std::string noFile =
            "--B0undary\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nk\r\n--B0undary--\r\n";
        // A form with no file part and a body that is not multipart are both refused with 400.
        QCOMPARE(sim.Request("POST", sim.LogStorageUrl().toStdString(), noFile, headers).Status, 400L);
        QCOMPARE(sim.Request("POST", sim.LogStorageUrl().toStdString(), "key=k", {}).Status, 400L);
    }

    void chatService() {
        const std::string base = sim.ChatApiUrl().toStdString();
        const std::string auth = sim.ChatApiToken().toStdString();
        // Adds the chat token to every body, because this API reads its credential from the JSON
        // body, not from a header.
        const auto call = [&](const std::string& path, Json body) {
            body["auth"] = auth;
            return sim.Request("POST", base + path, body.dump(),
                               {"Content-Type: application/json; charset=utf8"});
        };
        const Json user =
            call("/user/create",
                 {{"id", "shop-1000234"}, {"nickname", "모락치킨"}, {"issue_access_token", true}})
                .JsonBody();
        QVERIFY(user["user_id"].is_number_integer());
        // Creating the same id again returns the same user_id instead of a new user.
        QVERIFY(
            call("/user/create", {{"id", "shop-1000234"}, {"nickname", "모락치킨"}}).JsonBody()["user_id"] ==
            user["user_id"]); // registering again keeps the number

        const std::string channel = "sendbird_group_channel_test";
        // Posted through the control API as another member, so the shop sees one message in the
        // channel and one unread message in its channel list.
        QCOMPARE(sim.Control("POST", "chat/messages",
                             Json{{"channel_url", channel},
                                  {"id", "branch-7"},
                                  {"nickname", "역삼지점"},
                                  {"message", "기사님 배정되었습니다"},
                                  {"members", {"shop-1000234"}}})
                     .Status,
                 200L);
        QCOMPARE(
            call("/channel/message_count", {{"channel_url", channel}}).JsonBody()["message_count"].get<int>(),
            1);
        const Json rooms = call("/admin/list_messaging_channels", {{"id", "shop-1000234"}}).JsonBody();
        QVERIFY(rooms.is_array() && rooms.size() == 1);
        QCOMPARE(rooms[0]["unread_message_count"].get<int>(), 1);
        QCOMPARE(rooms[0]["last_message"].get<std::string>(), std::string("기사님 배정되었습니다"));
        QVERIFY(rooms[0]["last_message_ts"].get<long long>() > 1700000000000LL);

        QCOMPARE(call("/channel/send",
                      {{"id", "shop-1000234"}, {"channel_url", channel}, {"message", "감사합니다"}})
                     .Status,
                 200L);
        // message_id 0 returns every message. Passing the first message's id returns only later
        // ones, so the bound is exclusive, and limit caps the count.
        const Json all =
            call("/admin/read_messages", {{"channel_url", channel}, {"message_id", 0}}).JsonBody();
        QCOMPARE(all["messages"].size(), std::size_t(2));
        const long long firstId = all["messages"][0]["message_id"].get<long long>();
        const Json newer =
            call("/admin/read_messages", {{"channel_url", channel}, {"message_id", firstId}}).JsonBody();
        QCOMPARE(newer["messages"].size(), std::size_t(1));
        QCOMPARE(newer["messages"][0]["nickname"].get<std::string>(), std::string("모락치킨"));
        QCOMPARE(call("/admin/read_messages", {{"channel_url", channel}, {"limit", 1}})
                     .JsonBody()["messages"]
                     .size(),
                 std::size_t(1));
        // After the reads above, the unread count for the shop is back to 0.
        QCOMPARE(call("/admin/list_messaging_channels", {{"id", "shop-1000234"}})
                     .JsonBody()[0]["unread_message_count"]
                     .get<int>(),
                 0);

        // A wrong auth value gets 401; a sender who is not a member, or an unknown channel, gets
        // 400.
        QCOMPARE(sim.Request("POST", base + "/channel/message_count",
                             Json{{"auth", "wrong"}, {"channel_url", channel}}.dump(), {})
                     .Status,
                 401L);
        QCOMPARE(
            call("/channel/send", {{"id", "stranger"}, {"channel_url", channel}, {"message", "x"}}).Status,
            400L);
        QCOMPARE(call("/channel/message_count", {{"channel_url", "missing"}}).Status, 400L);
    }

    // Each row names one fault and what the next poll must then look like. jsonBody says whether
    // that answer's body still parses as JSON.
    void faults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status"); // 0: no HTTP answer at all
        QTest::addColumn<bool>("jsonBody");
        QTest::newRow("HTTP 500") << R"({"kind":"status","status":500,"path":"/api/v2/ord/PC/"})" << 500
                                  << true;
        QTest::newRow("HTTP 401") << R"({"kind":"status","status":401,"path":"/api/v2/ord/PC/"})" << 401
                                  << true;
        QTest::newRow("non-JSON body") << R"({"kind":"non_json","path":"/api/v2/ord/PC/"})" << 200 << false;
        QTest::newRow("dropped connection") << R"({"kind":"drop","path":"/api/v2/ord/PC/"})" << 0 << false;
        QTest::newRow("wrong certificate") << R"({"kind":"wrong_certificate","count":1})" << 0 << false;
    }
    // Faults are cleared first so earlier slots cannot add to this row. Faults added without a
    // count are one-shot: the poll right after the faulted one must get a normal 200 with a JSON
    // object.
    void faults() {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(bool, jsonBody);
        QVERIFY(sim.ClearFaults());
        QVERIFY(sim.AddFault(Json::parse(fault.toStdString())));
        const std::string path = std::string("ord/PC/") + Fx::kDemoOwnerNo;
        const HttpAnswer faulted = Get(path, Auth());
        QCOMPARE(faulted.Status, long(status));
        // Ok() is true exactly when some HTTP answer arrived, whatever its status, so a 500 or 401
        // still counts as Ok.
        QCOMPARE(faulted.Ok(), status != 0);
        QCOMPARE(!faulted.JsonBody().is_discarded(), jsonBody);
        const HttpAnswer next = Get(path, Auth()); // one-shot: the next request is served normally
        QCOMPARE(next.Status, 200L);
        QVERIFY(next.JsonBody().is_object());
    }

    // With the wrong-certificate fault, the next handshake presents a certificate that only the
    // untrusted CA verifies, so a client trusting that CA gets an HTTP answer. The answer is 404
    // because noticeOverHttpsAndPlainHttp ran earlier and cleared the notice.
    void wrongCertificateIsTheUntrustedOne() {
        QVERIFY(sim.AddFault(Json{{"kind", "wrong_certificate"}, {"count", 1}}));
        const HttpAnswer answer =
            sim.Request("GET", sim.NoticeUrl().toStdString(), {}, {}, sim.UntrustedCaFile());
        QVERIFY2(answer.Ok(), answer.Error.c_str());
        QCOMPARE(answer.Status, 404L);
    }

    // A delay fault matches by path prefix and method, so the GET under the same prefix is served
    // at once. Only the PUT waits three seconds, longer than the one-second client timeout.
    void delayAndLastingFaults() {
        QVERIFY(sim.ClearFaults());
        QVERIFY(sim.AddFault(
            Json{{"kind", "delay"}, {"delay_ms", 3000}, {"path", "/api/v2/node/"}, {"method", "PUT"}}));
        // A client that waits one second gives up on the delayed request.
        const std::string url = Api("node/PC/1000234");
        QVERIFY(Get("node/PC/1000234/alert", Auth()).Ok()); // other method: not delayed
        const HttpAnswer impatient = sim.Request("PUT", url, {}, Auth(), {}, 1000);
        QVERIFY(!impatient.Ok());
        QCOMPARE(impatient.Status, 0L);
        QCOMPARE(sim.Request("PUT", url, {}, Auth()).Status, 200L); // one-shot: served normally again
        // A count of 0 makes the fault last: every request under the path gets 503 until
        // ClearFaults removes it.
        QVERIFY(sim.AddFault(Json{{"kind", "status"}, {"status", 503}, {"count", 0}, {"path", "/update/"}}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(sim.Request("GET", sim.UpdateUrl().toStdString()).Status, 503L);
        QVERIFY(sim.ClearFaults());
        QCOMPARE(sim.Request("GET", sim.UpdateUrl().toStdString()).Status, 200L);
        // A delay of 600000 ms and an unknown kind are both rejected when the fault is added.
        QVERIFY(!sim.AddFault(Json{{"kind", "delay"}, {"delay_ms", 600000}}));
        QVERIFY(!sim.AddFault(Json{{"kind", "explode"}}));
    }

    // The request counter is read first so that Requests(since) returns only this slot's traffic.
    // The request is recorded even though it is answered with 400, with headers and body exactly
    // as sent.
    void everythingSentIsReadBack() {
        const long long since = sim.State()["last_request_seq"].get<long long>();
        QCOMPARE(PostJson("ord/rpt", Json{{"tranid", "x"}}, Auth()).Status, 400L);
        const Json requests = sim.Requests(since);
        QCOMPARE(requests.size(), std::size_t(1));
        const Json& r = requests[0];
        QCOMPARE(r["method"].get<std::string>(), std::string("POST"));
        QCOMPARE(r["path"].get<std::string>(), std::string("/api/v2/ord/rpt"));
        QCOMPARE(r["headers"]["X-Auth"].get<std::string>(), token);
        QCOMPARE(r["headers"]["X-MchN"].get<std::string>(), std::string(Fx::kDemoOwnerNo));
        QCOMPARE(r["headers"]["Content-Type"].get<std::string>(),
                 std::string("application/json; charset=UTF-8"));
        QCOMPARE(Json::parse(r["body"].get<std::string>())["tranid"].get<std::string>(), std::string("x"));
        // The recorded headers do not include the REMOTE_ADDR key.
        QVERIFY(!r["headers"].contains("REMOTE_ADDR"));
    }

    // Paths here are relative to the server root, so they include the "api/v2/", "crowd/" and
    // "control/" prefixes. control adds the control token, and its absence in one row gives 401.
    void badInputGetsClearErrors_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("control");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path") << "GET"
                                      << "api/v2/nothing"
                                      << "" << false << 404;
        QTest::newRow("wrong method") << "GET"
                                      << "api/v2/ord/rpt"
                                      << "" << false << 405;
        QTest::newRow("broken JSON") << "POST"
                                     << "api/v2/auth/PC/"
                                     << "{\"domain\":" << false << 400;
        QTest::newRow("JSON array") << "POST"
                                    << "crowd/auth/token"
                                    << "[1,2]" << false << 400;
        QTest::newRow("control without token") << "GET"
                                               << "control/state"
                                               << "" << false << 401;
        QTest::newRow("control broken JSON") << "POST"
                                             << "control/orders"
                                             << "{" << true << 400;
        QTest::newRow("control unknown shop") << "POST"
                                              << "control/orders"
                                              << "{\"shop\":\"0\"}" << true << 404;
        QTest::newRow("control bad rider state") << "POST"
                                                 << "control/orders/none/rider"
                                                 << "{\"state\":11}" << true << 404;
        QTest::newRow("control bad clock") << "PUT"
                                           << "control/clock"
                                           << "{\"offset_seconds\":\"x\"}" << true << 400;
        QTest::newRow("control bad refusal") << "POST"
                                             << "control/refusals"
                                             << "{\"action\":\"bake\"}" << true << 400;
    }
    // Every refusal must carry rspCode equal to the HTTP status and a non-empty rspMsg. IsRunning
    // confirms that bad input did not stop the server.
    void badInputGetsClearErrors() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(bool, control);
        QFETCH(int, status);
        std::vector<std::string> headers{"Content-Type: application/json"};
        if (control)
            headers.push_back("X-Control-Token: " + sim.ControlToken().toStdString());
        const HttpAnswer answer =
            sim.Request(method.toStdString(), sim.BaseUrl().toStdString() + path.toStdString(),
                        body.toStdString(), headers);
        QCOMPARE(answer.Status, long(status));
        const Json reply = answer.JsonBody();
        QCOMPARE(reply["rspCode"].get<std::string>(), std::to_string(status));
        QVERIFY(!reply["rspMsg"].get<std::string>().empty());
        QVERIFY(sim.IsRunning());
    }

    // A separate fixture in demo mode, where the simulator adds orders by itself at the given
    // rate.
    void demoModeProducesRealisticOrders() {
        Fx::Options options;
        options.Demo = true;
        options.Rate = 60;
        Fx demo(options);
        QString error;
        QVERIFY2(demo.Start(&error), qPrintable(error));
        // ReadyInfo must show the demo login, so a user of demo mode can sign in.
        QCOMPARE(demo.ReadyInfo()["demo_login"]["id"].get<std::string>(), std::string(Fx::kDemoUid));
        QCOMPARE(demo.ReadyInfo()["demo_login"]["password"].get<std::string>(),
                 std::string(Fx::kDemoPassword));
        Json orders;
        // Waits up to 100 × 200 ms, about 20 seconds, for three generated orders. qWait keeps
        // processing events while waiting and ends early once three orders exist.
        for (int i = 0; i < 100 && orders.size() < 3; ++i) {
            QTest::qWait(200);
            orders = demo.State()["orders"];
        }
        QVERIFY(orders.size() >= 3);
        for (const Json& order : orders) {
            const std::string shop = order["mediaid"].get<std::string>();
            // Generated orders come only from the three shops checked here. The bunsik shop uses
            // domain "qvs" and the others "qveatout".
            QVERIFY(shop == Fx::kChickenShop || shop == Fx::kBunsikShop ||
                    shop == Fx::kPizzaShop); // active ones only
            const Json& doc = order["document"];
            QCOMPARE(doc["domain"].get<std::string>(),
                     shop == Fx::kBunsikShop ? std::string("qvs") : std::string("qveatout"));
            QVERIFY(QRegularExpression(QStringLiteral("^(010\\d{8}|05\\d{10}|09\\d{10})$"))
                        .match(QString::fromStdString(doc["dlvInfo"]["phone"].get<std::string>()))
                        .hasMatch());
            QVERIFY(QString::fromStdString(doc["dlvInfo"]["addr"].get<std::string>())
                        .startsWith(QStringLiteral("서울")));
            // The paid amount must equal the sum of the items' totalAmt, so generated prices are
            // consistent.
            long long sum = 0;
            for (const Json& item : doc["ordInfo"])
                sum += item["totalAmt"].get<long long>();
            QCOMPARE(doc["payInfo"]["pay"].get<long long>(), sum);
        }
    }
};

// A main function that runs TestSimulator without a GUI application object.
QTEST_GUILESS_MAIN(TestSimulator)
#include "test_simulator.moc"
