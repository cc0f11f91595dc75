// Action requests, the cancellation check's decisions and the small answers of the server API.
#include "NetTestEnv.h"
#include "core/JsonText.h"
#include "net/CancelCheck.h"
#include "net/OrderAction.h"
#include "net/ServerApi.h"

#include <QTest>
#include <QTimeZone>

using namespace tav;

namespace {

// 09:00 in Seoul is midnight UTC.
QDateTime SeoulTime(const char* text) {
    // The format names no zone, so the text is read as local time; the converted UTC value is only
    // right when the process runs in Seoul's zone. Text that does not match the pattern gives an
    // invalid QDateTime.
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class TestNetActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void actionRequest_data();
    void actionRequest();
    void autoCommitRecord();
    void cancelCheck_data();
    void cancelCheck();
    void cancelCheckReplacesReasonCode();
    void serverCommand_data();
    void serverCommand();
    void accessToken_data();
    void accessToken();
    void updateVersion();
    void addressHolesAreEncoded();

private:
    // Created once in initTestCase and shared by every test function;
    // cancelCheckReplacesReasonCode loads a cancel-reason list through its Info().
    std::unique_ptr<test::TNetTestEnv> FEnv;
};

// A failing initTestCase stops the whole run, so a wrong time zone is reported once here instead
// of as a mismatched receptTime or canutc in every row below.
void TestNetActions::initTestCase() {
    FEnv = std::make_unique<test::TNetTestEnv>();
    QCOMPARE(SeoulTime("2026-12-15 09:00:00").toUTC().time().hour(), 0); // the runner sets Asia/Seoul
}

// Each row is an action, the detail passed with it and the exact JSON text expected, compared
// character for character, so key order is part of the check. Deny and Cancel both give ordstatus
// 5 and a canutc key and differ only in the detail; Accept gives ordstatus 1 and no canutc.
void TestNetActions::actionRequest_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("expected");
    // These are the keys every action begins with; receptTime is 09:00 in Seoul written as
    // 2026-12-15T00:00:00Z.
    const QString head =
        QStringLiteral(R"({"tranid":"2612150001","mediatype":"PC","domain":"qvs","mediaid":"S100",)"
                       R"("receptTime":"2026-12-15T00:00:00Z",)");
    QTest::newRow("accept 30 minutes")
        << int(TOrderAction::Accept) << 30
        << head + QStringLiteral(R"("ordstatus":"1","orddetail":"30","mid":"owner01"})");
    // The reason is written with two digits: 1 becomes "01", while 19 stays "19".
    QTest::newRow("deny with reason 1")
        << int(TOrderAction::Deny) << 1
        << head + QStringLiteral(
                      R"("canutc":"2026-12-15T00:00:00Z","ordstatus":"5","orddetail":"01","mid":"owner01"})");
    QTest::newRow("deny with reason 19")
        << int(TOrderAction::Deny) << 19
        << head + QStringLiteral(
                      R"("canutc":"2026-12-15T00:00:00Z","ordstatus":"5","orddetail":"19","mid":"owner01"})");
    QTest::newRow("cancel with reason 7")
        << int(TOrderAction::Cancel) << 7
        << head + QStringLiteral(
                      R"("canutc":"2026-12-15T00:00:00Z","ordstatus":"5","orddetail":"07","mid":"owner01"})");
    // Done writes orddetail "1" whatever detail is passed, which the 99 shows.
    QTest::newRow("done ignores the detail")
        << int(TOrderAction::Done) << 99
        << head + QStringLiteral(R"("ordstatus":"2","orddetail":"1","mid":"owner01"})");
}

// The action travels through the table as an int and is cast back to TOrderAction. The dump is
// compared as text, so both the values and the key order must match.
void TestNetActions::actionRequest() {
    QFETCH(int, action);
    QFETCH(int, detail);
    QFETCH(QString, expected);
    const TActionTarget target{QStringLiteral("2612150001"), QStringLiteral("qvs"), QStringLiteral("S100")};
    const auto request = BuildActionRequest(static_cast<TOrderAction>(action), target, detail,
                                            QStringLiteral("owner01"), SeoulTime("2026-12-15 09:00:00"));
    QCOMPARE(QString::fromStdString(request.dump()), expected);
}

// The auto-commit record has its own key order: domain comes last, and there is no mid, unlike the
// action requests.
void TestNetActions::autoCommitRecord() {
    const auto record = BuildAutoCommitRecord(QStringLiteral("T9"), QStringLiteral("S2"),
                                              SeoulTime("2026-12-15 08:59:59"), QStringLiteral("qveatout"));
    QCOMPARE(QString::fromStdString(record.dump()),
             QStringLiteral(
                 R"({"tranid":"T9","mediatype":"PC","mediaid":"S2","receptTime":"2026-12-15T02:59:59Z",)"
                 R"("ordstatus":"2","orddetail":"1","domain":"qveatout"})"));
}

// Each row gives the server's answer, whether JudgeCancelCheckAnswer returns true to stop, and the
// popups and moves it reports; a move is the new code, a bar and the order id. An answer that is
// not a JSON object stops with no popup. An error envelope stops with the network popup. A cancode
// of 1, or no cancode, goes on. Codes 3 and 6, as number or text, stop, show the cancelled popup
// and move the order to that code.
void TestNetActions::cancelCheck_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QStringList>("popups");
    QTest::addColumn<QStringList>("moves");
    const QString noNetwork = QStringLiteral("인터넷 연결 후 다시 시도해주세요.|30");
    const QString cancelled = QStringLiteral("이미 취소된 주문입니다.|5");
    QTest::newRow("not JSON stops silently")
        << QStringLiteral("<html>") << true << QStringList() << QStringList();
    QTest::newRow("array stops silently") << QStringLiteral("[1]") << true << QStringList() << QStringList();
    QTest::newRow("error envelope") << QStringLiteral(R"({"rspCode":"10061","rspMsg":"ESocketError"})")
                                    << true << QStringList{noNetwork} << QStringList();
    QTest::newRow("code 1 goes on") << QStringLiteral(R"({"trancode":"2","cancode":"1"})") << false
                                    << QStringList() << QStringList();
    QTest::newRow("no code goes on") << QStringLiteral(R"({"trancode":"0"})") << false << QStringList()
                                     << QStringList();
    QTest::newRow("code 3 moves to 3") << QStringLiteral(R"({"trancode":"2","cancode":3})") << true
                                       << QStringList{cancelled} << QStringList{QStringLiteral("3|T1")};
    QTest::newRow("code 6 as text moves to 6")
        << QStringLiteral(R"({"trancode":"2","cancode":"6"})") << true << QStringList{cancelled}
        << QStringList{QStringLiteral("6|T1")};
}

void TestNetActions::cancelCheck() {
    QFETCH(QString, answer);
    QFETCH(bool, stop);
    QFETCH(QStringList, popups);
    QFETCH(QStringList, moves);
    test::TRecordingReporter reporter;
    QCOMPARE(JudgeCancelCheckAnswer(QStringLiteral("T1"), answer, reporter), stop);
    QCOMPARE(reporter.popups, popups);
    QCOMPARE(reporter.moves, moves);
}

// The reason list mixes text and number codes and text and boolean enabled flags, so both forms
// must be read. The answer names the reason whose code is 24 but carries candesc 99. The reported
// record has candesc replaced with 24, and every other key, including extra, is kept in its place.
void TestNetActions::cancelCheckReplacesReasonCode() {
    FEnv->Info().ProcessCancelCode(ParseJson(QByteArray(
        R"([{"code":"24","codeName":"업소사정 취소","enabled":"true"},{"code":0,"codeName":"기타","enabled":true}])")));
    const QString answer = QStringLiteral(
        R"({"trancode":"2","cancode":"6","candesc":"99","canReason":"업소사정 취소","extra":1})");
    test::TRecordingReporter known;
    QVERIFY(JudgeCancelCheckAnswer(QStringLiteral("T1"), answer, known));
    QCOMPARE(known.moves, QStringList{QStringLiteral("6|T1")});
    QCOMPARE(QString::fromStdString(known.lastRecord.dump()),
             QStringLiteral(
                 R"({"trancode":"2","cancode":"6","candesc":"24","canReason":"업소사정 취소","extra":1})"));

    // A reason whose code is not above 0, or that the list does not know, leaves candesc alone.
    for (const char* reason : {"기타", "모르는 사유"}) {
        test::TRecordingReporter other;
        QString text = answer;
        // Only the answer's reason text changes; the loaded list stays as it was.
        text.replace(QStringLiteral("업소사정 취소"), QString::fromUtf8(reason));
        QVERIFY(JudgeCancelCheckAnswer(QStringLiteral("T1"), text, other));
        QCOMPARE(JsonPairText(other.lastRecord, "candesc"), QStringLiteral("99"));
    }
}

// The command must come as JSON text inside rspMsg with rspCode 200. An object given directly,
// code 204, an unknown cmd, an UPLOG without load, or text that is not JSON each give None and no
// request id.
void TestNetActions::serverCommand_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("requestId");
    using K = TServerCommand::TKind;
    QTest::newRow("shop list as text")
        << QStringLiteral(R"({"rspCode":"200","rspMsg":"{\"cmd\":\"MDFID\"}"})") << int(K::RefreshShopList)
        << QString();
    QTest::newRow("object given directly")
        << QStringLiteral(R"({"rspCode":"200","rspMsg":{"cmd":"MDFID"}})") << int(K::None) << QString();
    QTest::newRow("log upload")
        << QStringLiteral(R"({"rspCode":"200","rspMsg":"{\"cmd\":\"UPLOG\",\"load\":{\"From\":\"20261201\",)"
                          R"(\"To\":\"20261215\",\"requestid\":\"R7\"}}"})")
        << int(K::UploadLogs) << QStringLiteral("R7");
    QTest::newRow("upload without load")
        << QStringLiteral(R"({"rspCode":"200","rspMsg":"{\"cmd\":\"UPLOG\"}"})") << int(K::None) << QString();
    QTest::newRow("nothing pending") << QStringLiteral(R"({"rspCode":"204","rspMsg":"{\"cmd\":\"MDFID\"}"})")
                                     << int(K::None) << QString();
    QTest::newRow("unknown command") << QStringLiteral(R"({"rspCode":"200","rspMsg":"{\"cmd\":\"REBOOT\"}"})")
                                     << int(K::None) << QString();
    QTest::newRow("not JSON") << QStringLiteral("oops") << int(K::None) << QString();
    // The text inside `rspMsg` has the caps of a whole answer: 64 levels, 4 MB.
    const auto upload = [](const QString& inner) {
        return QStringLiteral(
                   R"({"rspCode":"200","rspMsg":"{\"cmd\":\"UPLOG\",\"load\":{\"requestid\":\"R8\",)"
                   R"(\"x\":%1}}"})")
            .arg(inner);
    };
    // This gives depth opening brackets, then as many closing ones; nested(2) is "[[]]".
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    };
    // Levels are counted from the command's own object: the object is 1 and load is 2, then the
    // arrays. So 62 arrays reach 64 levels and are accepted, while 63 make 65 and the whole
    // command is refused.
    QTest::newRow("load nested to the cap")
        << upload(nested(62)) << int(K::UploadLogs) << QStringLiteral("R8");
    QTest::newRow("load nested one level deeper") << upload(nested(63)) << int(K::None) << QString();
    QTest::newRow("load of 100,000 nested arrays") << upload(nested(100000)) << int(K::None) << QString();
    // The string value alone has 4 × 1024 × 1024 characters, so with the rest of the command the
    // text is over 4 MB.
    QTest::newRow("command text larger than an answer may be")
        << upload(QStringLiteral(R"(\"%1\")").arg(QString(4 * 1024 * 1024, QLatin1Char('x')))) << int(K::None)
        << QString();
}

// The request id is read from Load for every row. Rows that give None expect an empty id, so a
// refused command keeps no part of its load.
void TestNetActions::serverCommand() {
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(QString, requestId);
    const TServerCommand command = ReadServerCommand(answer);
    QCOMPARE(int(command.Kind), kind);
    QCOMPARE(JsonPairText(command.Load, "requestid"), requestId);
}

// An object with no rspCode, or an empty one, gives the token. Any other rspCode, or an answer
// that is not an object, gives false.
void TestNetActions::accessToken_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("token");
    QTest::newRow("token") << QStringLiteral(R"({"accessToken":"abc"})") << true << QStringLiteral("abc");
    QTest::newRow("empty rspCode") << QStringLiteral(R"({"rspCode":"","accessToken":"abc"})") << true
                                   << QStringLiteral("abc");
    QTest::newRow("error code") << QStringLiteral(R"({"rspCode":"401","accessToken":"abc"})") << false
                                << QStringLiteral("before");
    QTest::newRow("not an object") << QStringLiteral(R"(["abc"])") << false << QStringLiteral("before");
}

void TestNetActions::accessToken() {
    QFETCH(QString, answer);
    QFETCH(bool, taken);
    QFETCH(QString, token);
    // Starting from "before" shows that a refused answer leaves the output untouched.
    QString read = QStringLiteral("before");
    QCOMPARE(ReadAccessToken(answer, read), taken);
    QCOMPARE(read, token);
}

// Only the version key is read; another key, or text that is not JSON, gives an empty string.
void TestNetActions::updateVersion() {
    QCOMPARE(ReadUpdateVersion(QStringLiteral(R"({"version":"1.0.0.7"})")), QStringLiteral("1.0.0.7"));
    QCOMPARE(ReadUpdateVersion(QStringLiteral(R"({"ver":"1.0.0.7"})")), QString());
    QCOMPARE(ReadUpdateVersion(QStringLiteral("1.0.0.7")), QString());
}

// Each %s is filled in order with its argument percent-encoded, so "26/12?x=1 #" becomes
// 26%2F12%3Fx%3D1%20%23 and stays one path segment.
void TestNetActions::addressHolesAreEncoded() {
    QCOMPARE(FillAddress(QStringLiteral("https://h/ord/PC/%s/cancel/%s/%s"),
                         {QStringLiteral("7001"), QStringLiteral("26/12?x=1 #"), QStringLiteral("qvs")}),
             QStringLiteral("https://h/ord/PC/7001/cancel/26%2F12%3Fx%3D1%20%23/qvs"));
    // With fewer arguments than holes, the later holes stay as %s.
    QCOMPARE(FillAddress(QStringLiteral("a/%s/b/%s"), {QStringLiteral("1")}), QStringLiteral("a/1/b/%s"));
}

QTEST_GUILESS_MAIN(TestNetActions)
#include "test_net_actions.moc"
