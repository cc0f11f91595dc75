#include "TavlogsRunner.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <zip.h>

using namespace tav::test;
using namespace Qt::StringLiterals;

// The real Tavlogs, started as the desk starts it, against servers of the test.
class TestTavlogs : public QObject {
    Q_OBJECT

    // A TCP server that counts connections and either closes them at once or keeps them silent.
    struct PlainServer {
        QTcpServer server;
        QList<QTcpSocket*> held;
        int connections = 0;
        explicit PlainServer(bool closeAtOnce) {
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this, closeAtOnce] {
                while (QTcpSocket* socket = server.nextPendingConnection()) {
                    ++connections;
                    if (closeAtOnce)
                        socket->abort();
                    else
                        held.append(socket);
                }
            });
            server.listen(QHostAddress::LocalHost);
        }
        QString Url() const { return u"https://127.0.0.1:%1/logs/"_s.arg(server.serverPort()); }
    };

    static QStringList Arguments(const QString& url, const QString& first, const QString& last) {
        return {url, first, last, u"1000234"_s, u"req-77"_s};
    }

private Q_SLOTS:
    void silentEndForUnusableArguments_data() {
        QTest::addColumn<QStringList>("tail"); // arguments after the address
        QTest::newRow("three more (four in all)") << QStringList{u"20240101"_s, u"20240102"_s, u"1000234"_s};
        QTest::newRow("five more (six in all)")
            << QStringList{u"20240101"_s, u"20240102"_s, u"1000234"_s, u"req"_s, u"extra"_s};
        QTest::newRow("first day 0") << QStringList{u"0"_s, u"20240102"_s, u"1000234"_s, u"req"_s};
        QTest::newRow("last day no number") << QStringList{u"20240101"_s, u"abc"_s, u"1000234"_s, u"req"_s};
        QTest::newRow("negative first day")
            << QStringList{u"-20240101"_s, u"20240102"_s, u"1000234"_s, u"req"_s};
        QTest::newRow("empty last day") << QStringList{u"20240101"_s, QString(), u"1000234"_s, u"req"_s};
        QTest::newRow("path in first day")
            << QStringList{u"../20240101"_s, u"20240102"_s, u"1000234"_s, u"req"_s};
        QTest::newRow("separator in last day")
            << QStringList{u"20240101"_s, u"2024/0102"_s, u"1000234"_s, u"req"_s};
        QTest::newRow("number then text")
            << QStringList{u"20240101x"_s, u"20240102"_s, u"1000234"_s, u"req"_s};
        QTest::newRow("space around") << QStringList{u" 20240101"_s, u"20240102"_s, u"1000234"_s, u"req"_s};
        QTest::newRow("too large") << QStringList{u"20240101"_s, u"99999999999"_s, u"1000234"_s, u"req"_s};
    }
    void silentEndForUnusableArguments() {
        QFETCH(QStringList, tail);
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        runner.WriteLog(u"20240101.log"_s, "[2024-01-01 10:00:00] line\r\n");
        PlainServer server(true);
        QVERIFY(server.server.isListening());

        const auto result = runner.Run(QStringList{server.Url()} + tail);
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        QCOMPARE(result.Output, QByteArray());
        QCOMPARE(result.Changed, QStringList());
        QTest::qWait(100);
        QCOMPARE(server.connections, 0);
    }

    // Which logs of a range end up in the archive, and the archive's name. The server refuses
    // the handshake here; the archive stays in the temporary folder all the same.
    void archiveOfRange_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("entries");
        const QStringList monthEnd{u"20240130.log"_s, u"20240131.log"_s, u"20240201.log"_s,
                                   u"20240202.log"_s};
        QTest::newRow("across a month boundary") << u"20240130"_s << u"20240202"_s << monthEnd;
        QTest::newRow("leading zero names the archive") << u"020240130"_s << u"20240202"_s << monthEnd;
        QTest::newRow("one day") << u"20240131"_s << u"20240131"_s << QStringList{u"20240131.log"_s};
        QTest::newRow("first after last") << u"20240202"_s << u"20240130"_s << QStringList();
        QTest::newRow("no log in range") << u"20230101"_s << u"20230131"_s << QStringList();
    }
    void archiveOfRange() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, entries);
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        QMap<QString, QByteArray> logs;
        for (const QString& name : {u"20240129.log"_s, u"20240130.log"_s, u"20240131.log"_s,
                                    u"20240201.log"_s, u"20240202.log"_s, u"20240203.log"_s})
            logs.insert(name, runner.WriteLog(name, "\xEF\xBB\xBF[2024-01-30 09:00:00] " + name.toUtf8() +
                                                        QByteArray(3000, 'x') + "\r\n"));
        // Near misses that must stay out: another suffix, a leading zero, a folder.
        runner.WriteLog(u"20240131.txt"_s, "not a log");
        runner.WriteLog(u"020240201.log"_s, "not the file of a day");
        QVERIFY(QDir(runner.LogFolder()).mkdir(u"20240201x.log"_s));
        PlainServer server(true);

        const auto result = runner.Run(Arguments(server.Url(), first, last));
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        QVERIFY2(result.Output.startsWith("ETlsError: "), result.Output.constData());
        QCOMPARE(result.Output.count('\n'), 1);
        const QString archiveName = first + u'-' + last + u".zip"_s;
        QCOMPARE(result.Changed, QStringList{runner.RelativeTempPath(archiveName)});

        QList<ZipEntry> read;
        QVERIFY(ReadZip(QDir(runner.TempFolder()).filePath(archiveName), &read));
        QStringList names;
        for (const ZipEntry& entry : read) {
            names.append(entry.Name);
            QCOMPARE(entry.Method, ZIP_CM_DEFLATE);
            QCOMPARE(entry.Bytes, logs.value(entry.Name));
        }
        QCOMPARE(names, entries);
    }

    // The next run for the same range replaces the archive, even one that is not a ZIP.
    void archiveIsReplaced() {
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        const QByteArray log = runner.WriteLog(u"20240301.log"_s, "[2024-03-01 08:00:00] start\r\n");
        QFile stale(QDir(runner.TempFolder()).filePath(u"20240301-20240301.zip"_s));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left from an earlier run");
        stale.close();
        PlainServer server(true);

        const auto result = runner.Run(Arguments(server.Url(), u"20240301"_s, u"20240301"_s));
        QVERIFY(result.Finished);
        QList<ZipEntry> read;
        QVERIFY(ReadZip(stale.fileName(), &read));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().Bytes, log);
        QCOMPARE(result.Changed, QStringList{runner.RelativeTempPath(u"20240301-20240301.zip"_s)});
    }

    void errorLineWhenArchiveCannotBeWritten() {
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        runner.WriteLog(u"20240301.log"_s, "[2024-03-01 08:00:00] start\r\n");
        runner.SetTempFolder(QDir(runner.Root()).filePath(u"no/such/folder"_s));
        PlainServer server(true);

        const auto result = runner.Run(Arguments(server.Url(), u"20240301"_s, u"20240301"_s));
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        QVERIFY2(result.Output.startsWith("EArchiveError: "), result.Output.constData());
        QVERIFY(result.Output.endsWith('\n'));
        QCOMPARE(result.Output.count('\n'), 1);
        QCOMPARE(result.Changed, QStringList());
        QTest::qWait(100);
        QCOMPARE(server.connections, 0); // nothing is sent when the archive failed
    }

    // A server that accepts the connection and never speaks ends the run after the connect limit.
    void silentServerEndsTheRun() {
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        runner.WritePrefIni({{u"Network Setting/ConnectTimeout"_s, u"1"_s}});
        PlainServer server(false);

        const auto result = runner.Run(Arguments(server.Url(), u"20240301"_s, u"20240301"_s));
        QVERIFY2(result.Finished, "Tavlogs kept waiting for a silent server");
        QCOMPARE(result.ExitCode, 0);
        QVERIFY2(result.Output.startsWith("ETransferError: ") || result.Output.startsWith("ETlsError: "),
                 result.Output.constData());
        QCOMPARE(server.connections, 1);
    }

    void onlyHttpsAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http") << u"http://127.0.0.1:%1/logs/"_s;
        QTest::newRow("no address") << u"not an address"_s;
    }
    void onlyHttpsAddresses() {
        QFETCH(QString, url);
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        PlainServer server(true);

        const auto result = runner.Run(Arguments(
            url.contains(u"%1"_s) ? url.arg(server.server.serverPort()) : url, u"20240301"_s, u"20240301"_s));
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        QVERIFY2(result.Output.startsWith("EAddressError: "), result.Output.constData());
        QTest::qWait(100);
        QCOMPARE(server.connections, 0);
    }
};

QTEST_GUILESS_MAIN(TestTavlogs)
#include "test_tavlogs.moc"
