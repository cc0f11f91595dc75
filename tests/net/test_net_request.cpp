// The request object against the order server simulator over real HTTPS on loopback.
#include "NetTestEnv.h"
#include "SimulatorFixture.h"
#include "core/JsonText.h"
#include "net/OrderAction.h"
#include "net/RequestError.h"
#include "net/ServerApi.h"
#include "net/SingleRequest.h"
#include "net/Tokens.h"

#include <QTcpServer>
#include <QTest>
#include <QUrl>

using namespace tav;

namespace {

// Test login name; kOwner must equal the user number that init sets, since it is sent as X-MchN
// and appears in the paths.
const QString kUid = QStringLiteral("demo");
const QString kPwd = QStringLiteral("demo1234!");
const QString kOwner = QStringLiteral("1000234");
const QString kShop = QStringLiteral("3001001");

// The recorded request headers of one request, by lower-case name.
QString Header(const nlohmann::ordered_json& request, const char* name) {
    // Header names are matched without regard to case. The first match wins, and an absent header
    // gives an empty string, which HasHeader tells apart from an empty value.
    for (const auto& [key, value] : request["headers"].items())
        if (QString::fromStdString(key).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromStdString(value.get<std::string>());
    return {};
}

bool HasHeader(const nlohmann::ordered_json& request, const char* name) {
    for (const auto& [key, value] : request["headers"].items())
        if (QString::fromStdString(key).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

class TestNetRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void refusedConnection();
    void faultsBecomeTexts_data();
    void faultsBecomeTexts();
    void privateAuthorityNeedsCaFile();
    void onlyHttpAndHttps_data();
    void onlyHttpAndHttps();
    void answerSizeIsCapped();
    void deepAnswerIsRefused();
    void deepCommandInsideTextIsRefused();
    void loginReadsXAuth();
    void tokenHeadersAsOfCreation();
    void tokenHeaderOrder();
    void logoutCarriesNoToken();
    void putKeepsPreviousContentType();
    void formPost();
    void serverApi();
    void tokensGoOnlyToTheServers_data();
    void tokensGoOnlyToTheServers();
    void tokensNeverOverPlainHttp();
    void secretsNeverOverPlainHttp_data();
    void secretsNeverOverPlainHttp();
    void droppedKeptConnection_data();
    void droppedKeptConnection();
    void logQuotesOfAnswersAreCapped();

private:
    QString LoginAndKeepToken();
    // The poll path for kShop; Address appends it without its leading slash, so
    // "/api/v2/ord/PC/3001001" joins BaseUrl as "api/v2/ord/PC/3001001".
    QString PollPath() const { return QStringLiteral("/api/v2/ord/PC/") + kShop; }
    QString Address(const QString& path) const { return FSim.BaseUrl() + path.mid(1); }

    test::SimulatorFixture FSim;
    long long FSeen = 0;
    // Kept so secretsNeverOverPlainHttp can rebuild the environment with these settings after
    // replacing them.
    QMap<QString, QString> FValues;
    std::unique_ptr<test::TNetTestEnv> FEnv;
};

void TestNetRequest::initTestCase() {
    QString error;
    QVERIFY2(FSim.Start(&error), qPrintable(error));
    FValues = {
        {QStringLiteral("Network Setting/BaseUrl"), FSim.OrderApiUrl()},
        {QStringLiteral("Network Setting/BaseCrowdURL"), FSim.CrowdApiUrl()},
        {QStringLiteral("Network Setting/TavupdateUrl"), FSim.UpdateUrl()},
        {QStringLiteral("Network Setting/CaFile"), FSim.CaFile()},
        {QStringLiteral("Network Setting/ConnectTimeout"), QStringLiteral("2")},
        {QStringLiteral("Network Setting/RequestTimeout"), QStringLiteral("2")},
    };
    FEnv = std::make_unique<test::TNetTestEnv>(FValues);
}

void TestNetRequest::init() {
    // Every case starts logged out, with the owner number set, no faults, an empty request log,
    // and a log mark from which NewLogEntries counts.
    ClearTokens();
    FEnv->Info().UserInfo().SetUserNumber(kOwner);
    QVERIFY(FSim.ClearFaults());
    test::TakeRequests(FSim, FSeen);
    FEnv->MarkLog();
}

void TestNetRequest::cleanupTestCase() {
    ClearTokens();
}

// Returns the stored key, which is empty when the login is turned down.
QString TestNetRequest::LoginAndKeepToken() {
    QString authKey;
    RequestLogin(kUid, kPwd, QStringLiteral("1.0.0.1"), QStringLiteral("00-11-22-33-44-55"), authKey);
    SetXAuthToken(authKey);
    return authKey;
}

void TestNetRequest::refusedConnection() {
    TSingleRequest http;
    // A closed port gives an envelope carrying the socket error code, and a single log line whose
    // message still holds its raw line break.
    QCOMPARE(http.Get(test::ClosedPortUrl()),
             QStringLiteral(R"({"rspCode":"10061","rspMsg":"ESocketError"})"));
    QCOMPARE(
        FEnv->NewLogEntries(),
        QStringList{QStringLiteral("ESocketError - (10061)Socket Error # 10061\r\nConnection refused.")});
}

// A non-empty exact column selects a whole-text comparison; otherwise the result is read as an
// envelope.
void TestNetRequest::faultsBecomeTexts_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("exact");    // the whole text, when given
    QTest::addColumn<QString>("code");     // else rspCode ...
    QTest::addColumn<QString>("msgStart"); // ... and the start of rspMsg
    QTest::addColumn<QString>("logStart"); // empty: nothing logged

    // A 401 comes back wrapped: the server's JSON body is the rspMsg string, and the log line
    // quotes it after the status.
    QTest::newRow("401 with a JSON body")
        << QStringLiteral(
               R"({"kind":"status","status":401,"body":"{\"resultCd\":\"401\",\"msg\":\"만료\"}"})")
        << QStringLiteral(R"({"rspCode":"401","rspMsg":"{\"resultCd\":\"401\",\"msg\":\"만료\"}"})")
        << QString() << QString() << QStringLiteral(R"(http error - (401){"resultCd":"401","msg":"만료"})");
    // A 500 with a JSON body comes back as that body itself, not wrapped, and is still logged.
    QTest::newRow("500 with a JSON body gives the body")
        << QStringLiteral(R"({"kind":"status","status":500,"body":"{\"resultCd\":\"E500\"}"})")
        << QStringLiteral(R"({"resultCd":"E500"})") << QString() << QString()
        << QStringLiteral(R"(http error - (500){"resultCd":"E500"})");
    // A body that is not JSON is returned verbatim and nothing is logged; an empty body or a
    // dropped connection gives an empty text, also unlogged.
    QTest::newRow("a body that is no JSON")
        << QStringLiteral(R"({"kind":"non_json"})")
        << QStringLiteral("<html><body>502 Bad Gateway</body></html>") << QString() << QString() << QString();
    QTest::newRow("an empty body") << QStringLiteral(R"({"kind":"non_json","body":""})") << QString()
                                   << QString() << QString() << QString();
    QTest::newRow("connection closed without an answer")
        << QStringLiteral(R"({"kind":"drop"})") << QString() << QString() << QString() << QString();
    // The 5000 ms delay exceeds the 2 s timeout and becomes rspCode 0 with a timeout message and
    // one log line.
    QTest::newRow("a server that never answers")
        << QStringLiteral(R"({"kind":"delay","delay_ms":5000})") << QString() << QStringLiteral("0")
        << QStringLiteral("Read timed out.") << QStringLiteral("Error: Read timed out.");
    QTest::newRow("a wrong certificate")
        << QStringLiteral(R"({"kind":"wrong_certificate","count":1})") << QString() << QStringLiteral("0")
        << QStringLiteral("Error connecting with SSL.")
        << QStringLiteral("Error: Error connecting with SSL.");
}

void TestNetRequest::faultsBecomeTexts() {
    QFETCH(QString, fault);
    QFETCH(QString, exact);
    QFETCH(QString, code);
    QFETCH(QString, msgStart);
    QFETCH(QString, logStart);
    nlohmann::ordered_json planned = nlohmann::ordered_json::parse(fault.toStdString());
    // A certificate fault has no path because TLS fails in the handshake, before any request path
    // is sent.
    if (planned["kind"] != "wrong_certificate")
        planned["path"] = PollPath().toStdString();
    QVERIFY(FSim.AddFault(planned));

    TSingleRequest http;
    const QString result = http.Get(Address(PollPath()));
    if (code.isEmpty()) {
        QCOMPARE(result, exact);
    } else {
        const auto envelope = ParseJson(result);
        QVERIFY2(envelope.is_object(), qPrintable(result));
        QCOMPARE(JsonPairText(envelope, "rspCode"), code);
        QVERIFY2(JsonPairText(envelope, "rspMsg").startsWith(msgStart), qPrintable(result));
    }
    const QStringList entries = FEnv->NewLogEntries();
    // With no expected log, the joined entries appear in the failure message.
    if (logStart.isEmpty()) {
        QVERIFY2(entries.isEmpty(), qPrintable(entries.join(QLatin1Char('|'))));
    } else {
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries.first().startsWith(logStart), qPrintable(entries.first()));
    }
}

void TestNetRequest::privateAuthorityNeedsCaFile() {
    // The simulator's certificate is not trusted without the CaFile, so the handshake fails and
    // the request never reaches the server.
    TClientSettings systemRoots; // no CaFile: only the system's authorities are trusted
    TSingleRequest http(systemRoots);
    const auto envelope = ParseJson(http.Get(Address(PollPath())));
    QCOMPARE(JsonPairText(envelope, "rspCode"), QStringLiteral("0"));
    QVERIFY(JsonPairText(envelope, "rspMsg").startsWith(QLatin1String("Error connecting with SSL.")));
    QVERIFY(test::TakeRequests(FSim, FSeen).empty()); // nothing reached the server
}

void TestNetRequest::onlyHttpAndHttps_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x");
    QTest::newRow("dict") << QStringLiteral("dict://127.0.0.1/x");
}

// Each such scheme comes back as an envelope with rspCode 0.
void TestNetRequest::onlyHttpAndHttps() {
    QFETCH(QString, url);
    TSingleRequest http;
    const auto envelope = ParseJson(http.Get(url));
    QCOMPARE(JsonPairText(envelope, "rspCode"), QStringLiteral("0"));
}

void TestNetRequest::answerSizeIsCapped() {
    TClientSettings settings = CurrentClientSettings();
    // 256 bytes is below the size of the login answer, so the whole answer is refused; authKey
    // keeps its old value because nothing was read.
    settings.MaxAnswerBytes = 256; // the login answer with its shop list is larger
    TSingleRequest http(settings);
    QString authKey = QStringLiteral("before");
    const QString body = QStringLiteral(R"({"domain":"qvord","uid":"demo","pwd":"demo1234!","typ":"in"})");
    const auto envelope = ParseJson(http.Login(FEnv->Info().LoginURL(), body, authKey));
    QCOMPARE(JsonPairText(envelope, "rspCode"), QStringLiteral("0"));
    QCOMPARE(JsonPairText(envelope, "rspMsg"), QStringLiteral("Answer refused: larger than 256 bytes."));
    QCOMPARE(authKey, QStringLiteral("before"));
}

void TestNetRequest::deepAnswerIsRefused() {
    LoginAndKeepToken();
    // 100 opening brackets and 100 closing ones nest 100 deep, past the limit of 64.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    QVERIFY(FSim.PushRaw(kShop.toStdString(), deep));
    TSingleRequest http;
    const auto envelope = ParseJson(http.Get(Address(PollPath())));
    QCOMPARE(JsonPairText(envelope, "rspCode"), QStringLiteral("0"));
    QCOMPARE(JsonPairText(envelope, "rspMsg"),
             QStringLiteral("Answer refused: nested deeper than 64 levels."));
}

void TestNetRequest::deepCommandInsideTextIsRefused() {
    // The answer itself is one level deep; the command inside its `rspMsg` text is 100,000.
    LoginAndKeepToken();
    // The message is a string holding a 200,000-character load nested 100,000 deep; only
    // ReadServerCommand parses it.
    const std::string load = std::string(100000, '[') + std::string(100000, ']');
    const std::string message =
        R"({"cmd":"UPLOG","load":{"From":"20261201","To":"20261215","x":)" + load + "}}";
    QCOMPARE(FSim.Control("POST", "commands",
                          {{"owner", kOwner.toStdString()}, {"rspCode", "200"}, {"rspMsg", message}})
                 .Status,
             200L);
    const QString answer = RequestServerCommand();
    // Shows that the whole deep text reached the caller before ReadServerCommand refused it.
    QVERIFY(answer.size() > 200000);
    const TServerCommand command = ReadServerCommand(answer);
    QCOMPARE(int(command.Kind), int(TServerCommand::TKind::None));
    QVERIFY(command.Load.is_null());
    // The next command is read as usual.
    QVERIFY(FSim.QueueCommand(kOwner.toStdString(), "MDFID"));
    QCOMPARE(ReadServerCommand(RequestServerCommand()).Kind, TServerCommand::TKind::RefreshShopList);
}

void TestNetRequest::loginReadsXAuth() {
    QString authKey = QStringLiteral("before");
    const auto answer = ParseJson(RequestLogin(kUid, kPwd, QStringLiteral("1.0.0.1"), {}, authKey));
    QCOMPARE(JsonPairText(answer, "resultCd"), QStringLiteral("200"));
    // A successful login leaves a key of at least 16 characters.
    QVERIFY(authKey.size() >= 16);

    // A login the server turns down answers 200 without the header: the key becomes empty.
    const auto refused = ParseJson(RequestLogin(kUid, QStringLiteral("wrong"), {}, {}, authKey));
    // The refusal is in resultCd, and the login still cleared the key.
    QCOMPARE(JsonPairText(refused, "resultCd"), QStringLiteral("401"));
    QCOMPARE(authKey, QString());

    // A failed request leaves the key alone.
    authKey = QStringLiteral("kept");
    TSingleRequest http;
    // A closed port is a failed request, so the key passed in keeps its value.
    http.Login(test::ClosedPortUrl(), QStringLiteral("{}"), authKey);
    QCOMPARE(authKey, QStringLiteral("kept"));
}

// Tokens are read when a TSingleRequest is made. early, made before the login, gets 401 from the
// alert command; late gets 204 and carries X-Auth and X-MchN.
void TestNetRequest::tokenHeadersAsOfCreation() {
    TSingleRequest early;
    const QString token = LoginAndKeepToken();
    TSingleRequest late;
    const QString command = Address(QStringLiteral("/api/v2/node/PC/%1/alert").arg(kOwner));
    test::TakeRequests(FSim, FSeen);

    QCOMPARE(JsonPairText(ParseJson(early.Get(command)), "rspCode"), QStringLiteral("401"));
    QCOMPARE(JsonPairText(ParseJson(late.Get(command)), "rspCode"), QStringLiteral("204"));
    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    QCOMPARE(requests.size(), size_t(2));
    QVERIFY(!HasHeader(requests[0], "X-Auth"));
    QVERIFY(!HasHeader(requests[0], "X-MchN"));
    QCOMPARE(Header(requests[1], "X-Auth"), token);
    QCOMPARE(Header(requests[1], "X-MchN"), kOwner);
    // These are the default Accept and Content-Type on a GET.
    QCOMPARE(Header(requests[1], "Accept"), QStringLiteral("application/json, text/javascript, */*"));
    QCOMPARE(Header(requests[1], "Content-Type"), QStringLiteral("application/json; charset=UTF-8"));
}

void TestNetRequest::tokenHeaderOrder() {
    SetAppToken(QStringLiteral("app-1"));
    SetXAuthToken(QStringLiteral("auth-1"));
    QStringList names;
    for (const auto& [name, value] : TokenHeaders())
        names << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromUtf8(value);
    // The order is the app token, then X-MchN from the user number set in init, then X-Auth.
    QCOMPARE(names, (QStringList{QStringLiteral("X-APP-TOKEN=app-1"), QStringLiteral("X-MchN=1000234"),
                                 QStringLiteral("X-Auth=auth-1")}));
    // A token holding a line break would add headers of its own: it is not sent.
    SetXAuthToken(QStringLiteral("x\r\nX-Evil: 1"));
    SetAppToken({});
    // Only X-MchN is left: the empty app token is not sent, and neither is the auth token with a
    // line break.
    QCOMPARE(TokenHeaders().size(), size_t(1));
}

void TestNetRequest::logoutCarriesNoToken() {
    LoginAndKeepToken();
    // The logout body takes uid from here and puts the user number in pwd; the id is cleared at
    // the end so later cases do not see it.
    FEnv->Info().SetUserId(kUid);
    test::TakeRequests(FSim, FSeen);
    FEnv->MarkLog();
    const QString answer = RequestLogout(QStringLiteral("00-11-22-33-44-55"));
    QCOMPARE(JsonPairText(ParseJson(answer), "resultCd"), QStringLiteral("200"));
    // Logout clears the stored token.
    QCOMPARE(XAuthToken(), QString());
    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    QCOMPARE(requests.size(), size_t(1));
    QVERIFY(!HasHeader(requests[0], "X-Auth"));
    QCOMPARE(QString::fromStdString(requests[0]["body"]),
             QStringLiteral(
                 R"({"domain":"qvord","uid":"demo","pwd":"1000234","typ":"out","mac":"00-11-22-33-44-55"})"));
    QVERIFY(FEnv->NewLogEntries().contains(QStringLiteral("Logout Result: ") + answer));
    FEnv->Info().SetUserId({});
}

// The live check is a PUT with no Content-Type on the fresh object. After a GET on the same
// object, the next PUT carries the JSON content type.
void TestNetRequest::putKeepsPreviousContentType() {
    LoginAndKeepToken();
    TSingleRequest shared;
    test::TakeRequests(FSim, FSeen);
    QCOMPARE(JsonPairText(ParseJson(RequestLiveCheck(shared)), "rspCode"), QStringLiteral("200"));
    shared.Get(Address(QStringLiteral("/api/v2/node/PC/%1/alert").arg(kOwner)));
    RequestLiveCheck(shared);
    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    QCOMPARE(requests.size(), size_t(3));
    QCOMPARE(QString::fromStdString(requests[0]["method"]), QStringLiteral("PUT"));
    QCOMPARE(QString::fromStdString(requests[0]["path"]), QStringLiteral("/api/v2/node/PC/1000234"));
    QVERIFY(!HasHeader(requests[0], "Content-Type"));
    QCOMPARE(Header(requests[2], "Content-Type"), QStringLiteral("application/json; charset=UTF-8"));
}

void TestNetRequest::formPost() {
    TSingleRequest http;
    http.AddKey(QStringLiteral("a"), QStringLiteral("1"));
    http.AddKey(QStringLiteral("b"), QStringLiteral("x y&한"));
    // A repeated key replaces the value but keeps its first place in the body.
    http.AddKey(QStringLiteral("a"), QStringLiteral("2"));
    http.Post(FEnv->Info().StoreInfoURL());
    http.ClearKey();
    http.Post(FEnv->Info().StoreInfoURL());
    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(Header(requests[0], "Content-Type"),
             QStringLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    // The space becomes %20, the ampersand %26, and the Hangul syllable its three UTF-8 bytes;
    // after ClearKey the form body is empty.
    QCOMPARE(QString::fromStdString(requests[0]["body"]), QStringLiteral("a=2&b=x%20y%26%ED%95%9C"));
    QCOMPARE(QString::fromStdString(requests[1]["body"]), QString());
}

void TestNetRequest::serverApi() {
    LoginAndKeepToken();
    const auto shops = ParseJson(RequestShopList());
    QCOMPARE(JsonPairText(shops, "resultCd"), QStringLiteral("200"));
    QVERIFY(shops["data"]["Shop_List"].is_array());

    QVERIFY(UpdateCancelCodes());
    // The cancel code list maps this reason text to 24, the candesc the orders test expects for
    // that reason.
    QVERIFY(FEnv->Info().ReasonCancelTextToCode(QStringLiteral("업소사정 취소")) == 24);

    QVERIFY(FSim.QueueCommand(kOwner.toStdString(), "MDFID"));
    QCOMPARE(ReadServerCommand(RequestServerCommand()).Kind, TServerCommand::TKind::RefreshShopList);
    // A queued command is handed out once; the next read finds none.
    QCOMPARE(ReadServerCommand(RequestServerCommand()).Kind, TServerCommand::TKind::None);

    QString token;
    QVERIFY(
        ReadAccessToken(RequestCrowdToken(QStringLiteral("1208812345"), QStringLiteral("1.0.0.1")), token));
    QVERIFY(!token.isEmpty());
    // A turned-down delivery-agency login yields no access token.
    QVERIFY(!ReadAccessToken(RequestCrowdLogin(QStringLiteral("crowd"), QStringLiteral("bad"), {}), token));

    QCOMPARE(FSim.Control("PUT", "update", {{"version", "1.0.2.0"}, {"bom", "true"}}).Status, 200L);
    QCOMPARE(ReadUpdateVersion(RequestUpdateVersion()), QStringLiteral("1.0.2.0"));
}

void TestNetRequest::tokensGoOnlyToTheServers_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("withTokens");
    // Only the order and delivery-agency APIs get the token headers; notice and update addresses
    // get none, over http or https.
    QTest::newRow("order API") << Address(QStringLiteral("/api/v2/node/PC/%1/alert").arg(kOwner)) << true;
    QTest::newRow("delivery-agency API") << FSim.CrowdApiUrl() + QStringLiteral("auth/token") << true;
    QTest::newRow("notice over http") << FSim.NoticeHttpUrl() << false;
    QTest::newRow("notice over https") << FSim.NoticeUrl() << false;
    QTest::newRow("update source") << FSim.UpdateUrl() << false;
}

void TestNetRequest::tokensGoOnlyToTheServers() {
    QFETCH(QString, url);
    QFETCH(bool, withTokens);
    LoginAndKeepToken();
    SetAppToken(QStringLiteral("app-token"));
    TSingleRequest http;
    test::TakeRequests(FSim, FSeen);
    // The delivery-agency address is a POST with a JSON body; the others are GETs.
    if (url.startsWith(FSim.CrowdApiUrl()))
        http.Post(url, QStringLiteral(R"({"bizRegistrationNumber":"1208812345"})"));
    else
        http.Get(url);
    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    QCOMPARE(requests.size(), size_t(1));
    // The three token headers are present or absent together.
    for (const char* name : {"X-Auth", "X-MchN", "X-APP-TOKEN"})
        QVERIFY2(HasHeader(requests[0], name) == withTokens, name);
}

void TestNetRequest::tokensNeverOverPlainHttp() {
    LoginAndKeepToken();
    TClientSettings settings = CurrentClientSettings();
    const QUrl notice(FSim.NoticeHttpUrl());
    // Listing a plain http address as a token base makes the client refuse before connecting, as a
    // Client failure whose message starts with "Refused:".
    settings.TokenBases = {QStringLiteral("http://%1:%2/").arg(notice.host()).arg(notice.port())};
    THttpClient client(settings);
    test::TakeRequests(FSim, FSeen);
    const TTransferResult r = client.Perform(THttpMethod::Get, FSim.NoticeHttpUrl(), {}, {});
    QCOMPARE(r.Failure, TTransferFailure::Client);
    QVERIFY2(r.Message.startsWith(QLatin1String("Refused:")), qPrintable(r.Message));
    QVERIFY(test::TakeRequests(FSim, FSeen).empty()); // nothing left the desk
}

// A request that carries a password goes over https only, also where no login token goes with it:
// with server addresses of plain http nothing leaves the desk, and the refusal is logged once.
void TestNetRequest::secretsNeverOverPlainHttp_data() {
    QTest::addColumn<int>("request");
    QTest::newRow("owner login") << 0;
    QTest::newRow("delivery-agency login") << 1;
}

// The server addresses are switched to plain http aimed at the listener, and the request is sent.
// Waiting 200 ms shows whether any connection was made. The refusal must show in the answer and in
// exactly one log line.
void TestNetRequest::secretsNeverOverPlainHttp() {
    QFETCH(int, request);
    QTcpServer listener; // a plain http server: it sees every connection a request would make
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString plain = QStringLiteral("http://127.0.0.1:%1/").arg(listener.serverPort());
    QMap<QString, QString> values = FValues;
    values[QStringLiteral("Network Setting/BaseUrl")] = plain + QStringLiteral("v2/");
    values[QStringLiteral("Network Setting/BaseCrowdURL")] = plain;
    FEnv.reset();
    FEnv = std::make_unique<test::TNetTestEnv>(values);
    FEnv->MarkLog();
    QString answer;
    if (request == 0) {
        QString authKey;
        answer =
            RequestLogin(kUid, kPwd, QStringLiteral("1.0.0.1"), QStringLiteral("00-11-22-33-44-55"), authKey);
        QVERIFY(authKey.isEmpty());
    } else {
        answer =
            RequestCrowdLogin(QStringLiteral("crowd"), QStringLiteral("secret!"), QStringLiteral("1.0.0.1"));
    }
    // The log is read before the environment is replaced.
    const bool connected = listener.waitForNewConnection(200);
    const QStringList log = FEnv->NewLogEntries();
    // The original environment is restored before the checks, because a failing check returns at
    // once and later cases would otherwise run with plain http addresses.
    FEnv.reset();
    FEnv = std::make_unique<test::TNetTestEnv>(FValues);
    QVERIFY(!connected); // nothing left the desk
    QCOMPARE(JsonPairText(ParseJson(answer), "rspMsg"),
             QStringLiteral("Refused: secrets are never sent over plain http."));
    QCOMPARE(log.count(QStringLiteral("Error: Refused: secrets are never sent over plain http.")), 1);
}

void TestNetRequest::droppedKeptConnection_data() {
    QTest::addColumn<bool>("get");
    QTest::newRow("a poll GET is sent again on a new connection") << true;
    QTest::newRow("an action POST is reported failed, sent once") << false;
}

// The first call leaves a kept connection, and the simulator drops the second. A GET is sent again
// on a new connection and gets 204. A POST is reported failed, and the simulator records only the
// one dropped request.
void TestNetRequest::droppedKeptConnection() {
    QFETCH(bool, get);
    LoginAndKeepToken();
    const QString url = get ? Address(PollPath()) : FEnv->Info().OrderConfirmURL();
    const std::string path = get ? PollPath().toStdString() : std::string("/api/v2/ord/rpt");
    const QByteArray body = get ? QByteArray() : QByteArrayLiteral(R"({"tranid":"none"})");
    const THttpMethod method = get ? THttpMethod::Get : THttpMethod::Post;
    THttpClient client(CurrentClientSettings());
    const QByteArray json = QByteArrayLiteral("application/json; charset=UTF-8");
    client.Perform(method, url, json, body); // the connection is kept after this one
    QVERIFY(
        FSim.AddFault({{"kind", "drop"}, {"path", path}, {"method", get ? "GET" : "POST"}, {"count", 1}}));
    test::TakeRequests(FSim, FSeen);
    const TTransferResult r = client.Perform(method, url, json, body);
    const nlohmann::ordered_json requests = test::TakeRequests(FSim, FSeen);
    if (get) {
        QCOMPARE(r.Failure, TTransferFailure::None);
        QCOMPARE(JsonPairText(ParseJson(QString::fromUtf8(r.Body)), "rspCode"), QStringLiteral("204"));
    } else {
        QVERIFY(r.Failure != TTransferFailure::None);
        QCOMPARE(requests.size(), size_t(1));
    }
}

void TestNetRequest::logQuotesOfAnswersAreCapped() {
    const std::string huge(100000, 'x');
    // The 502 body is 100,000 bytes.
    QVERIFY(FSim.AddFault(
        {{"kind", "status"}, {"status", 502}, {"body", huge}, {"path", PollPath().toStdString()}}));
    TSingleRequest http;
    const QString result = http.Get(Address(PollPath()));
    // The caller receives the whole body uncut in rspMsg.
    QCOMPARE(JsonPairText(ParseJson(result), "rspMsg").size(), qsizetype(100000)); // the caller gets it all
    const QStringList entries = FEnv->NewLogEntries();
    QCOMPARE(entries.size(), 1);
    // The log quotes only the first 2048 characters, then an ellipsis and the full size: "http
    // error - (502)", then 2048 "x", then "…(100000 bytes)".
    QCOMPARE(entries.first(), QStringLiteral("http error - (502)") + QString(2048, QLatin1Char('x')) +
                                  QStringLiteral("…(100000 bytes)"));
}

QTEST_GUILESS_MAIN(TestNetRequest)
#include "test_net_request.moc"
