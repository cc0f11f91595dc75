/*
 * Drives the built Tavlogs through TavlogsRunner against a SimulatorFixture that is started once
 * in initTestCase and shared by every test, with its faults cleared before each one. Each test
 * writes daily logs and sometimes "Pref.ini" into a fresh runner, points the child at the
 * simulator, at a local plain TCP server or at a TLS server of its own, and runs it with five
 * arguments after the address. It then checks the exit code, the single line printed, the files
 * changed below the root, and either the simulator's upload records or the connection count of the
 * local server.
 */
#include "SimulatorFixture.h"
#include "TavlogsRunner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <zip.h>

using namespace tav::test;
using namespace Qt::StringLiterals;

// The real Tavlogs, started as the desk starts it, against servers of the test.
class TestTavlogs : public QObject {
    Q_OBJECT

    // A TCP server that counts connections and either closes them at once or keeps them silent.
    struct PlainServer {
        QTcpServer server;
        // Sockets of a silent server are kept here so that they stay open and the child waits on
        // them rather than seeing a close.
        QList<QTcpSocket*> held;
        int connections = 0;
        explicit PlainServer(bool closeAtOnce) {
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this, closeAtOnce] {
                // One newConnection signal can stand for several queued connections, so the loop
                // drains them all and each is counted.
                while (QTcpSocket* socket = server.nextPendingConnection()) {
                    ++connections;
                    if (closeAtOnce)
                        socket->abort();
                    else
                        held.append(socket);
                }
            });
            // No port is given, so the system picks a free one, and Url reads it back from
            // serverPort.
            server.listen(QHostAddress::LocalHost);
        }
        // The address is https even though this server speaks plain TCP, so the child attempts a
        // TLS handshake against it.
        QString Url() const { return u"https://127.0.0.1:%1/logs/"_s.arg(server.serverPort()); }
    };

    static QStringList Arguments(const QString& url, const QString& first, const QString& last) {
        // The order is address, first day, last day, owner number, key prefix;
        // archiveOfRangeUploaded expects the key to begin with "req-77/" and to carry the owner
        // number.
        return {url, first, last, QString::fromLatin1(SimulatorFixture::kDemoOwnerNo), u"req-77"_s};
    }

    // A runner whose "Pref.ini" trusts the simulator's authority, as a test deployment sets it.
    std::unique_ptr<TavlogsRunner> SimulatorRunner() const {
        auto runner = std::make_unique<TavlogsRunner>();
        // An invalid runner is still returned, so the caller's QVERIFY(IsValid()) reports the
        // failure.
        if (runner->IsValid())
            m_sim->WritePrefIni(QDir(runner->ProgramFolder()).filePath(u"Pref.ini"_s));
        return runner;
    }

    // Passed through the data table as int, because that is the column type used there.
    enum RefusingServer { WrongCertificate, UntrustedAuthority, ClosesAtOnce, OtherCiphers };

    // A TLS 1.2 server with the simulator's certificate that offers only suites other than the
    // one the uploader allows.
    bool ListenWithOtherCiphers(QSslServer& server) const {
        QFile certFile(QDir(m_sim->Folder()).filePath(u"server.pem"_s));
        QFile keyFile(QDir(m_sim->Folder()).filePath(u"server-key.pem"_s));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
        config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        config.setProtocol(QSsl::TlsV1_2);
        config.setCiphers({QSslCipher(u"ECDHE-RSA-AES256-GCM-SHA384"_s), QSslCipher(u"AES128-GCM-SHA256"_s)});
        // The server asks for no client certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(config);
        // An unreadable certificate or key yields false here instead of a server that would refuse
        // every handshake for an unrelated reason.
        return !config.localCertificate().isNull() && !config.privateKey().isNull() &&
               server.listen(QHostAddress::LocalHost);
    }

    std::unique_ptr<SimulatorFixture> m_sim;

private Q_SLOTS:
    void initTestCase() {
        m_sim = std::make_unique<SimulatorFixture>();
        QString error;
        QVERIFY2(m_sim->Start(&error), qPrintable(error));
    }
    // Clearing faults before each test keeps a fault left by a test that failed early from
    // changing the next one.
    void init() { QVERIFY(m_sim->ClearFaults()); }
    void cleanupTestCase() { m_sim.reset(); }

    void silentEndForUnusableArguments_data() {
        QTest::addColumn<QStringList>("tail"); // arguments after the address
        // Each row breaks exactly one thing: the count of arguments, or one day argument that is
        // zero, empty, signed, padded, not a number, contains a path separator or is too large.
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
        // A log for the requested day exists, so the silent end cannot come from having nothing to
        // pack.
        runner.WriteLog(u"20240101.log"_s, "[2024-01-01 10:00:00] line\r\n");
        PlainServer server(true);
        QVERIFY(server.server.isListening());

        // The address is always usable, so every row differs only in the arguments after it.
        const auto result = runner.Run(QStringList{server.Url()} + tail);
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        QCOMPARE(result.Output, QByteArray());
        // An empty list means that no archive, not even an empty one, was created in the temporary
        // folder.
        QCOMPARE(result.Changed, QStringList());
        // Gives the event loop time to accept any late connection before the count is checked.
        QTest::qWait(100);
        QCOMPARE(server.connections, 0);
    }

    // Which logs of a range end up in the archive, under which name and key it reaches the log
    // storage, and that the archive stays in the temporary folder.
    void archiveOfRangeUploaded_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("entries");
        // The expected entry order is ascending by day across the month boundary, and it leaves
        // out the days on either side of the range.
        const QStringList monthEnd{u"20240130.log"_s, u"20240131.log"_s, u"20240201.log"_s,
                                   u"20240202.log"_s};
        QTest::newRow("across a month boundary") << u"20240130"_s << u"20240202"_s << monthEnd;
        // "020240130" selects the same days as "20240130", but the archive is named from the
        // argument as given, so it becomes "020240130-20240202.zip".
        QTest::newRow("leading zero names the archive") << u"020240130"_s << u"20240202"_s << monthEnd;
        QTest::newRow("one day") << u"20240131"_s << u"20240131"_s << QStringList{u"20240131.log"_s};
        // Empty ranges still produce an archive and one upload, since these rows expect one
        // changed file and one new upload, just with no entries.
        QTest::newRow("first after last") << u"20240202"_s << u"20240130"_s << QStringList();
        QTest::newRow("no log in range") << u"20230101"_s << u"20230131"_s << QStringList();
    }
    void archiveOfRangeUploaded() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, entries);
        const auto runner = SimulatorRunner();
        QVERIFY(runner->IsValid());
        QMap<QString, QByteArray> logs;
        for (const QString& name : {u"20240129.log"_s, u"20240130.log"_s, u"20240131.log"_s,
                                    u"20240201.log"_s, u"20240202.log"_s, u"20240203.log"_s})
            logs.insert(name, runner->WriteLog(name, "\xEF\xBB\xBF[2024-01-30 09:00:00] " + name.toUtf8() +
                                                         QByteArray(3000, 'x') + "\r\n"));
        // Near misses that must stay out: another suffix, a leading zero, a folder.
        runner->WriteLog(u"20240131.txt"_s, "not a log");
        runner->WriteLog(u"020240201.log"_s, "not the file of a day");
        // A folder whose name parses like a day must not be packed either.
        QVERIFY(QDir(runner->LogFolder()).mkdir(u"20240201x.log"_s));
        // The count is taken before the run, so the run's own upload is the single difference.
        const qsizetype uploadsBefore = m_sim->Uploads().size();

        // The key's seconds are the local wall clock counted as UTC.
        const auto wallClock = [] {
            const QDateTime now = QDateTime::currentDateTime();
            // Adds the zone offset to Unix time, so 09:00 in Seoul (00:00 UTC) gives the seconds
            // of 09:00 UTC, 32400 more than Unix time.
            return now.toSecsSinceEpoch() + now.offsetFromUtc();
        };
        // Bracketing the run gives the interval in which the key's seconds must lie.
        const qint64 notBefore = wallClock();
        const auto result = runner->Run(Arguments(m_sim->LogStorageUrl(), first, last));
        const qint64 notAfter = wallClock();
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        QCOMPARE(result.Output, QByteArray());
        const QString archiveName = first + u'-' + last + u".zip"_s;
        // The logs stay untouched: the archive in the child's temporary folder is the only file
        // added or changed.
        QCOMPARE(result.Changed, QStringList{runner->RelativeTempPath(archiveName)});

        const QString archivePath = QDir(runner->TempFolder()).filePath(archiveName);
        QList<ZipEntry> read;
        QVERIFY(ReadZip(archivePath, &read));
        QStringList names;
        for (const ZipEntry& entry : read) {
            names.append(entry.Name);
            // Every entry must be deflated and hold exactly the bytes that were written.
            QCOMPARE(entry.Method, ZIP_CM_DEFLATE);
            QCOMPARE(entry.Bytes, logs.value(entry.Name));
        }
        QCOMPARE(names, entries);

        const auto uploads = m_sim->Uploads();
        // Exactly one new upload, so a retry or a second attempt would fail here.
        QCOMPARE(qsizetype(uploads.size()), uploadsBefore + 1);
        const auto& upload = uploads.back();
        QFile archive(archivePath);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        const QByteArray bytes = archive.readAll();
        // The hex SHA-256 the simulator recorded must match the archive left on disk, so the file
        // that remains is the one that was sent.
        QCOMPARE(upload.value("sha256", std::string()),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
        QCOMPARE(upload.value("size", 0LL), qint64(bytes.size()));
        QCOMPARE(upload.value("filename", std::string()), archiveName.toStdString());
        QCOMPARE(upload.value("content_type", std::string()), std::string("application/octet-stream"));
        // The simulator records that the key field arrived before the file.
        QVERIFY(upload.value("key_before_file", false));
        const QString key = QString::fromStdString(upload.value("key", std::string()));
        // With owner 1000234 the key reads "req-77/PC.<seconds>.1000234.<archive name>", and group
        // 1 captures the seconds.
        const auto match = QRegularExpression(u"^req-77/PC\\.(\\d+)\\.1000234\\.(.+)$"_s).match(key);
        QVERIFY2(match.hasMatch(), qPrintable(key));
        QCOMPARE(match.captured(2), archiveName);
        const qint64 seconds = match.captured(1).toLongLong();
        QVERIFY2(seconds >= notBefore && seconds <= notAfter,
                 qPrintable(u"%1 not in %2..%3"_s.arg(seconds).arg(notBefore).arg(notAfter)));
    }

    // The next run for the same range replaces the archive, even one that is not a ZIP.
    void archiveIsReplaced() {
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        const QByteArray log = runner.WriteLog(u"20240301.log"_s, "[2024-03-01 08:00:00] start\r\n");
        // A file that is not a ZIP already sits at the archive's path for this range.
        QFile stale(QDir(runner.TempFolder()).filePath(u"20240301-20240301.zip"_s));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left from an earlier run");
        stale.close();
        // The upload fails at the handshake, but the archive is written before that, so the
        // replacement can still be checked.
        PlainServer server(true);

        const auto result = runner.Run(Arguments(server.Url(), u"20240301"_s, u"20240301"_s));
        QVERIFY(result.Finished);
        QList<ZipEntry> read;
        // ReadZip succeeding with the one entry shows that the stale file was overwritten and not
        // appended to.
        QVERIFY(ReadZip(stale.fileName(), &read));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().Bytes, log);
        QCOMPARE(result.Changed, QStringList{runner.RelativeTempPath(u"20240301-20240301.zip"_s)});
    }

    void errorLineWhenArchiveCannotBeWritten() {
        TavlogsRunner runner;
        QVERIFY(runner.IsValid());
        runner.WriteLog(u"20240301.log"_s, "[2024-03-01 08:00:00] start\r\n");
        // Points the child's temporary folder at a path that does not exist, so the archive cannot
        // be created.
        runner.SetTempFolder(QDir(runner.Root()).filePath(u"no/such/folder"_s));
        PlainServer server(true);

        const auto result = runner.Run(Arguments(server.Url(), u"20240301"_s, u"20240301"_s));
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        // Even on failure the exit code stays 0; the error is one line on standard output,
        // prefixed with the error kind.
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
        // A short connect limit makes the run end within Run's wait limit instead of hanging on
        // the silent socket.
        runner.WritePrefIni({{u"Network Setting/ConnectTimeout"_s, u"1"_s}});
        PlainServer server(false);

        const auto result = runner.Run(Arguments(server.Url(), u"20240301"_s, u"20240301"_s));
        QVERIFY2(result.Finished, "Tavlogs kept waiting for a silent server");
        QCOMPARE(result.ExitCode, 0);
        // Either error kind is accepted, because the limit may strike during the transfer or
        // during the handshake.
        QVERIFY2(result.Output.startsWith("ETransferError: ") || result.Output.startsWith("ETlsError: "),
                 result.Output.constData());
        // One connection only: the child does not reconnect after the limit.
        QCOMPARE(server.connections, 1);
    }

    void onlyHttpsAddresses_data() {
        QTest::addColumn<QString>("url");
        // The port placeholder is filled with a listening server's port, so a connection count of
        // zero shows the refusal came before any connect.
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
    // Every way the handshake can be refused ends the run with one error line and no upload.
    void errorLineWhenHandshakeRefused_data() {
        QTest::addColumn<int>("server");
        QTest::newRow("wrong certificate") << int(WrongCertificate);
        QTest::newRow("authority not trusted") << int(UntrustedAuthority);
        QTest::newRow("server closes at once") << int(ClosesAtOnce);
        QTest::newRow("other cipher suites only") << int(OtherCiphers);
    }
    void errorLineWhenHandshakeRefused() {
        QFETCH(int, server);
        // Without "Pref.ini" the system's roots are the only trusted authorities.
        const auto runner =
            server == UntrustedAuthority ? std::make_unique<TavlogsRunner>() : SimulatorRunner();
        QVERIFY(runner->IsValid());
        runner->WriteLog(u"20240301.log"_s, "[2024-03-01 08:00:00] start\r\n");
        // Counted first: the control request's own handshake must not meet the fault.
        const qsizetype uploadsBefore = m_sim->Uploads().size();
        PlainServer closing(true);
        QSslServer tls;
        QStringList tlsErrors;
        QString url = m_sim->LogStorageUrl();
        if (server == WrongCertificate) {
            // The fault applies only once, to the next handshake, which is the child's.
            QVERIFY(m_sim->AddFault({{"kind", "wrong_certificate"}, {"count", 1}}));
        } else if (server == ClosesAtOnce) {
            url = closing.Url();
        } else if (server == OtherCiphers) {
            QVERIFY(ListenWithOtherCiphers(tls));
            // Errors seen on the server's side are collected to confirm later why the handshake
            // failed.
            connect(&tls, &QSslServer::errorOccurred, &tls,
                    [&](QSslSocket* socket, QAbstractSocket::SocketError) {
                        tlsErrors << socket->errorString();
                    });
            url = u"https://127.0.0.1:%1/logs/"_s.arg(tls.serverPort());
        }

        const auto result = runner->Run(Arguments(url, u"20240301"_s, u"20240301"_s));
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        QVERIFY2(result.Output.startsWith("ETlsError: "), result.Output.constData());
        QVERIFY(result.Output.endsWith('\n'));
        QCOMPARE(result.Output.count('\n'), 1);
        // The archive is still created, because packing comes before the connection.
        QCOMPARE(result.Changed, QStringList{runner->RelativeTempPath(u"20240301-20240301.zip"_s)});
        // No upload reached the simulator for any of the refused handshakes.
        QCOMPARE(qsizetype(m_sim->Uploads().size()), uploadsBefore);
        if (server == ClosesAtOnce)
            QCOMPARE(closing.connections, 1);
        if (server == OtherCiphers) {
            // Gives the server time to report its socket error before the messages are searched.
            QTest::qWait(100);
            QVERIFY2(tlsErrors.join(u' ').contains(u"no shared cipher"_s), qPrintable(tlsErrors.join(u' ')));
        }
    }

    void errorLineWhenStorageRefuses() {
        const auto runner = SimulatorRunner();
        QVERIFY(runner->IsValid());
        runner->WriteLog(u"20240301.log"_s, "[2024-03-01 08:00:00] start\r\n");
        QVERIFY(
            m_sim->AddFault({{"kind", "status"}, {"status", 403}, {"path", "/logs/"}, {"method", "POST"}}));
        const qsizetype uploadsBefore = m_sim->Uploads().size();

        const auto result = runner->Run(Arguments(m_sim->LogStorageUrl(), u"20240301"_s, u"20240301"_s));
        QVERIFY(result.Finished);
        QCOMPARE(result.ExitCode, 0);
        // The status line from the server is printed as it is, after the error kind.
        QCOMPARE(result.Output, QByteArray("EHttpStatusError: HTTP/1.1 403 Forbidden\n"));
        QCOMPARE(result.Changed, QStringList{runner->RelativeTempPath(u"20240301-20240301.zip"_s)});
        QCOMPARE(qsizetype(m_sim->Uploads().size()), uploadsBefore);
    }
};

QTEST_GUILESS_MAIN(TestTavlogs)
#include "test_tavlogs.moc"
