// libcurl opened on the first request: the library and its functions, the failures of opening it,
// and a request made when it cannot be opened (a request error and a log line, never a crash).
#include "NetTestEnv.h"
#include "core/JsonText.h"
#include "net/CurlLibrary.h"
#include "net/HttpClient.h"
#include "net/SingleRequest.h"

#include <QTest>
#include <memory>

using namespace tav;

namespace {
const QString kMissingLibrary = QStringLiteral("libcurl-not-installed.so.4");
} // namespace

class TestCurlLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The process's libcurl is one that cannot be opened; the library objects below open their own.
        SetCurlLibraryFile(kMissingLibrary);
        FEnv = std::make_unique<test::TNetTestEnv>();
    }

    void opensTheSystemLibrary() {
        const TCurlLibrary curl(QString::fromLatin1(kCurlLibraryFile));
        QVERIFY2(curl.IsLoaded(), qPrintable(curl.Error()));
        QVERIFY(curl.Error().isEmpty());
        QVERIFY(curl.GlobalInit && curl.EasyInit && curl.EasyCleanup && curl.EasySetopt && curl.EasyPerform &&
                curl.EasyGetinfo && curl.EasyStrerror && curl.EasyHeader && curl.SlistAppend &&
                curl.SlistFreeAll);
        // The functions are libcurl's own: a handle takes an option and answers with its own texts.
        QCOMPARE(QString::fromUtf8(curl.EasyStrerror(CURLE_COULDNT_CONNECT)),
                 QStringLiteral("Couldn't connect to server"));
        CURL* handle = curl.EasyInit();
        QVERIFY(handle);
        QCOMPARE(curl.EasySetopt(handle, CURLOPT_URL, "https://127.0.0.1:9/"), CURLE_OK);
        QCOMPARE(curl.EasySetopt(handle, CURLOPT_PROTOCOLS_STR, "no-such-protocol"),
                 CURLE_UNSUPPORTED_PROTOCOL);
        curl.EasyCleanup(handle);
    }

    void failuresSayWhy_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("no such file")
            << kMissingLibrary << kMissingLibrary + QStringLiteral(" could not be loaded: ");
        QTest::newRow("another library")
            << QStringLiteral("libz.so.1") << QStringLiteral("libz.so.1 has no function curl_global_init");
    }

    void failuresSayWhy() {
        QFETCH(QString, file);
        QFETCH(QString, errorStart);
        const TCurlLibrary curl(file);
        QVERIFY(!curl.IsLoaded());
        QVERIFY2(curl.Error().startsWith(errorStart), qPrintable(curl.Error()));
        QVERIFY(!curl.GlobalInit && !curl.EasyInit && !curl.EasySetopt && !curl.EasyPerform &&
                !curl.SlistFreeAll);
    }

    // A request when the process's libcurl cannot be opened: the client's failure, one log line for
    // the library, and the same error for every later request without opening it again.
    void requestWithoutTheLibraryIsARequestError() {
        const QString expected = QStringLiteral("The HTTP client could not be created: ") + kMissingLibrary +
                                 QStringLiteral(" could not be loaded: ");
        for (int round = 0; round < 2; ++round) {
            THttpClient client(CurrentClientSettings());
            const TTransferResult r = client.Perform(THttpMethod::Get, test::ClosedPortUrl(), {}, {});
            QCOMPARE(r.Failure, TTransferFailure::Client);
            QVERIFY2(r.Message.startsWith(expected), qPrintable(r.Message));
            QVERIFY(client.ResponseHeader("Content-Type").isEmpty());
        }
        TSingleRequest http;
        const auto envelope = ParseJson(http.Get(test::ClosedPortUrl()));
        QCOMPARE(JsonPairText(envelope, "rspCode"), QStringLiteral("0"));
        QVERIFY2(JsonPairText(envelope, "rspMsg").startsWith(expected),
                 JsonPairText(envelope, "rspMsg").toUtf8());

        const QStringList entries = FEnv->NewLogEntries();
        QCOMPARE(entries.size(), 2);
        QVERIFY2(entries[0].startsWith(QStringLiteral("HTTP: ") + kMissingLibrary +
                                       QStringLiteral(" could not be loaded: ")),
                 qPrintable(entries[0]));
        QVERIFY2(entries[1].startsWith(QStringLiteral("Error: ") + expected), qPrintable(entries[1]));
    }

private:
    std::unique_ptr<test::TNetTestEnv> FEnv;
};

QTEST_GUILESS_MAIN(TestCurlLibrary)
#include "test_curl_library.moc"
