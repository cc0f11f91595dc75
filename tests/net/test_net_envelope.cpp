// The error texts every failed request turns into, and the checks on answers.
#include "NetTestEnv.h"
#include "core/JsonText.h"
#include "net/HttpClient.h"
#include "net/PollInterfaces.h"
#include "net/RequestError.h"

#include <QTest>

using namespace tav;

// Registers TTransferResult with Qt's meta-type system so it can be a column of the data table.
Q_DECLARE_METATYPE(tav::TTransferResult)

namespace {

// Builds a result with only the fields a row needs; the rest keep their defaults.
TTransferResult Failure(TTransferFailure kind, long status, const QByteArray& body, int socketCode = 0,
                        const QString& kindName = {}, const QString& message = {}) {
    TTransferResult r;
    r.Failure = kind;
    r.Status = status;
    r.Body = body;
    r.SocketCode = socketCode;
    r.KindName = kindName;
    r.Message = message;
    return r;
}

} // namespace

class TestNetEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapsFailures_data();
    void mapsFailures();
    void envelopeIsValidJsonForAnyText_data();
    void envelopeIsValidJsonForAnyText();
    void requestErrorCarriesItsNumber();
    void nestingDepth_data();
    void nestingDepth();
    void graveErrors_data();
    void graveErrors();
};

// Each row gives a failure, the text MapRequestError must leave in the result, and the one log
// line it must write. Status 500 passes the body through as it came. Any other status becomes
// {"rspCode":status,"rspMsg":body as one string}. A socket failure gives its number and kind name.
// A graceful close leaves the result as it was and logs nothing.
void TestNetEnvelope::mapsFailures_data() {
    QTest::addColumn<TTransferResult>("failure");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logEntry"); // empty: no entry at all

    const QByteArray body = R"({"resultCd":"E01","msg":"세션 만료"})";
    QTest::newRow("500 gives the body as it came")
        << Failure(TTransferFailure::HttpStatus, 500, body) << QString::fromUtf8(body)
        << QStringLiteral("http error - (500)") + QString::fromUtf8(body);
    QTest::newRow("401 gives the status and the body as one string")
        << Failure(TTransferFailure::HttpStatus, 401, body)
        << QStringLiteral(R"({"rspCode":"401","rspMsg":"{\"resultCd\":\"E01\",\"msg\":\"세션 만료\"}"})")
        << QStringLiteral("http error - (401)") + QString::fromUtf8(body);
    QTest::newRow("a redirect is an error status")
        << Failure(TTransferFailure::HttpStatus, 302, {})
        << QStringLiteral(R"({"rspCode":"302","rspMsg":""})") << QStringLiteral("http error - (302)");
    QTest::newRow("refused connection")
        << Failure(TTransferFailure::Socket, 0, {}, 10061, QStringLiteral("ESocketError"),
                   QStringLiteral("Socket Error # 10061\r\nConnection refused."))
        << QStringLiteral(R"({"rspCode":"10061","rspMsg":"ESocketError"})")
        << QStringLiteral("ESocketError - (10061)Socket Error # 10061\r\nConnection refused.");
    QTest::newRow("closed without an answer keeps the text")
        << Failure(TTransferFailure::ClosedGracefully, 0, {}, 0, {},
                   QStringLiteral("Connection Closed Gracefully."))
        << QStringLiteral("previous") << QString();
    // A client failure has no number, so rspCode is "0" and rspMsg is the message.
    QTest::newRow("time limit is a client failure with 0")
        << Failure(TTransferFailure::Client, 0, {}, 0, {}, QStringLiteral("Read timed out. \"30 s\""))
        << QStringLiteral(R"({"rspCode":"0","rspMsg":"Read timed out. \"30 s\""})")
        << QStringLiteral("Error: Read timed out. \"30 s\"");
}

// The result starts as "previous" so a row that must leave it untouched can be checked. Apart from
// status 500 and a graceful close, every result must parse as JSON.
void TestNetEnvelope::mapsFailures() {
    QFETCH(TTransferResult, failure);
    QFETCH(QString, expected);
    QFETCH(QString, logEntry);
    // A fresh environment for each row, so the log lines compared come from this row's call.
    test::TNetTestEnv env;
    QString result = QStringLiteral("previous");
    MapRequestError(failure, result);
    QCOMPARE(result, expected);
    if (failure.Status != 500)
        QVERIFY(IsJsonText(result) || failure.Failure == TTransferFailure::ClosedGracefully);
    const QStringList entries = env.NewLogEntries();
    if (logEntry.isEmpty()) {
        QVERIFY2(entries.isEmpty(), qPrintable(entries.join(QLatin1Char('|'))));
    } else {
        QCOMPARE(entries, QStringList{logEntry});
    }
}

// These bodies would break hand-built JSON, yet each must still give an object whose rspMsg reads
// back as the body decoded from UTF-8.
void TestNetEnvelope::envelopeIsValidJsonForAnyText_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("quotes and backslashes") << QByteArray(R"(say "hi" \ bye)");
    QTest::newRow("control characters") << QByteArray("a\tb\nc\x01\x1f d");
    QTest::newRow("broken UTF-8") << QByteArray("\xff\xfe\xc3 ok");
    QTest::newRow("HTML page") << QByteArray("<html><body>Bad Gateway</body></html>");
}

void TestNetEnvelope::envelopeIsValidJsonForAnyText() {
    QFETCH(QByteArray, body);
    QString result;
    MapRequestError(Failure(TTransferFailure::HttpStatus, 404, body), result);
    const auto parsed = ParseJson(result);
    QVERIFY2(parsed.is_object(), qPrintable(result));
    QCOMPARE(JsonPairText(parsed, "rspCode"), QStringLiteral("404"));
    QCOMPARE(JsonPairText(parsed, "rspMsg"), QString::fromUtf8(body));
}

// Code() is the HTTP status, the socket code, or 0 for a client failure.
void TestNetEnvelope::requestErrorCarriesItsNumber() {
    QCOMPARE(TRequestError(Failure(TTransferFailure::HttpStatus, 503, {})).Code(), 503);
    QCOMPARE(TRequestError(Failure(TTransferFailure::Socket, 0, {}, 10054)).Code(), 10054);
    QCOMPARE(TRequestError(Failure(TTransferFailure::Client, 0, {}, 0, {}, QStringLiteral("x"))).Code(), 0);
}

// Depth counts nested objects and arrays: {"a":[1,2,{"b":3}]} reaches 3, which is not above a
// limit of 3, and one more array makes 4. The escaped quote keeps the string open, so the brackets
// after it still do not count. The 200 brackets are never closed, so the check does not need
// complete JSON.
void TestNetEnvelope::nestingDepth_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("tooDeep");
    QTest::newRow("flat object") << QByteArray(R"({"a":[1,2,{"b":3}]})") << 3 << false;
    QTest::newRow("one level too many") << QByteArray(R"({"a":[1,2,{"b":[3]}]})") << 3 << true;
    QTest::newRow("brackets inside strings do not count")
        << QByteArray(R"({"a":"[[[[{{{{\"[["})") << 1 << false;
    QTest::newRow("deep array") << QByteArray(200, '[') << 64 << true;
}

void TestNetEnvelope::nestingDepth() {
    QFETCH(QByteArray, text);
    QFETCH(int, limit);
    QFETCH(bool, tooDeep);
    QCOMPARE(JsonNestedDeeperThan(text, limit), tooDeep);
}

// The kind is 2 for the SSL connection text or a TLS internal-error alert, 1 for an access
// violation, and 0 otherwise; "SSL routines" without those words gives 0.
void TestNetEnvelope::graveErrors_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::newRow("TLS failure") << QStringLiteral("Error connecting with SSL.\r\nSSL certificate problem")
                                 << 2;
    QTest::newRow("TLS internal error")
        << QStringLiteral("error:0A000438:SSL routines::tlsv1 alert internal error") << 2;
    QTest::newRow("SSL routines alone") << QStringLiteral("error:0A000126:SSL routines::unexpected eof") << 0;
    QTest::newRow("access violation") << QStringLiteral("Access violation at address 0040") << 1;
    QTest::newRow("refused") << QStringLiteral("Socket Error # 10061\r\nConnection refused.") << 0;
}

void TestNetEnvelope::graveErrors() {
    QFETCH(QString, message);
    QFETCH(int, kind);
    QCOMPARE(GraveNetworkErrorKind(message), kind);
}

QTEST_GUILESS_MAIN(TestNetEnvelope)
#include "test_net_envelope.moc"
