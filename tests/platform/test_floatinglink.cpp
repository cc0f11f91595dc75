#include "platform/FloatingLink.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace tav::platform;
using namespace Qt::StringLiterals;

namespace {
// A raw client of the desk's socket, sending whatever a test wants.
struct RawClient {
    QLocalSocket socket;
    QByteArray received;

    bool Connect(const QString& name) {
        socket.connectToServer(name);
        if (!socket.waitForConnected(2000))
            return false;
        QObject::connect(&socket, &QLocalSocket::readyRead, &socket,
                         [this] { received += socket.readAll(); });
        return true;
    }
    void Send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    // The first line of a button the desk started.
    void Prove() { Send("TOKEN " + FloatingLinkToken() + "\n"); }
};
} // namespace

class TestFloatingLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void parseLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind"); // -1: no message
        QTest::addColumn<qint64>("value");
        QTest::newRow("shown") << "SHOWN 4194310"_ba << int(FloatingLine::Shown) << qint64(4194310);
        QTest::newRow("shown negative") << "SHOWN -7"_ba << int(FloatingLine::Shown) << qint64(-7);
        QTest::newRow("set active") << "SETACTIVE 1"_ba << int(FloatingLine::SetActive) << qint64(1);
        QTest::newRow("active") << "ACTIVE 1"_ba << int(FloatingLine::DeskActive) << qint64(1);
        QTest::newRow("inactive") << "ACTIVE 0"_ba << int(FloatingLine::DeskActive) << qint64(0);
        QTest::newRow("close") << "CLOSE"_ba << int(FloatingLine::Close) << qint64(0);
        QTest::newRow("empty") << ""_ba << -1 << qint64(0);
        QTest::newRow("unknown word") << "HELLO 1"_ba << -1 << qint64(0);
        QTest::newRow("shown without id") << "SHOWN"_ba << -1 << qint64(0);
        QTest::newRow("shown with text") << "SHOWN abc"_ba << -1 << qint64(0);
        QTest::newRow("shown too many") << "SHOWN 1 2"_ba << -1 << qint64(0);
        QTest::newRow("set active 2") << "SETACTIVE 2"_ba << -1 << qint64(0);
        QTest::newRow("active 5") << "ACTIVE 5"_ba << -1 << qint64(0);
        QTest::newRow("close with value") << "CLOSE 1"_ba << -1 << qint64(0);
        QTest::newRow("lower case") << "close"_ba << -1 << qint64(0);
    }
    void parseLines() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(qint64, value);
        const std::optional<FloatingLine> parsed = ParseFloatingLine(line);
        QCOMPARE(parsed.has_value(), kind >= 0);
        if (!parsed)
            return;
        QCOMPARE(int(parsed->kind), kind);
        QCOMPARE(parsed->value, value);
        // what is written reads back as the same message
        const QByteArray text = FloatingLineText(*parsed);
        QVERIFY(text.endsWith('\n'));
        const std::optional<FloatingLine> again = ParseFloatingLine(text.chopped(1));
        QVERIFY(again);
        QCOMPARE(int(again->kind), kind);
        QCOMPARE(again->value, value);
    }

    void readerSplitsAndDropsLongLines() {
        FloatingLineReader reader;
        int dropped = 0;
        QCOMPARE(reader.Feed("SHOWN 1\nSETAC", &dropped), QList<QByteArray>{"SHOWN 1"_ba});
        QCOMPARE(reader.Feed("TIVE 1\n", &dropped), QList<QByteArray>{"SETACTIVE 1"_ba});
        QCOMPARE(dropped, 0);
        // an over-long line is dropped whole, even when it arrives in pieces, and counted once
        const QByteArray longPart(kFloatingLineLimit + 10, 'x');
        QVERIFY(reader.Feed(longPart, &dropped).isEmpty());
        QVERIFY(reader.Feed(longPart, &dropped).isEmpty());
        QCOMPARE(reader.Feed("tail\nACTIVE 1\n", &dropped), QList<QByteArray>{"ACTIVE 1"_ba});
        QCOMPARE(dropped, 1);
        // one complete over-long line among good ones
        dropped = 0;
        QCOMPARE(reader.Feed("CLOSE\n" + longPart + "\nACTIVE 0\n", &dropped),
                 (QList<QByteArray>{"CLOSE"_ba, "ACTIVE 0"_ba}));
        QCOMPARE(dropped, 1);
    }

    // The sockets live in the user's own runtime folder; where that folder is missing or open to
    // others, in the desk's own folder made 0700, never in the shared temporary folder.
    void socketsInAPrivateFolder() {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QVERIFY(!runtime.isEmpty());
        QCOMPARE(QFileInfo(FloatingLinkName(4711, 99)).path(), runtime);
        QCOMPARE(QFileInfo(SingleInstance::SocketName(u"N@MFTKCU7LC@U"_s)).path(), runtime);
        QTemporaryDir open;
        QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::WriteOther | QFileDevice::ExeOther));
        for (const QByteArray& value : {QFile::encodeName(open.path()), QByteArray()}) {
            qputenv("XDG_RUNTIME_DIR", value);
            const QString folder = QFileInfo(FloatingLinkName(4711, 99)).path();
            QCOMPARE(folder, DeskDataFolder() + u"/run"_s);
            QCOMPARE(QFileInfo(SingleInstance::LockFilePath(u"N@MFTKCU7LC@U"_s)).path(), folder);
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(folder).constData(), &st) == 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
            FloatingLinkServer server;
            QVERIFY(server.Listen(4711, 99));
            QVERIFY(server.Name().startsWith(folder + u"/"_s));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    // A killed desk leaves its socket behind: the next start removes the user's sockets of desks that
    // no longer run, here and where older versions made them, and leaves the rest alone.
    void staleSocketsAreRemoved() {
        QProcess ended;
        ended.start(u"true"_s, {});
        QVERIFY(ended.waitForStarted());
        const qint64 dead = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString temp = QDir::tempPath();
        const QString uid = QString::number(::getuid());
        const QStringList removed{runtime + u"/tavfloat-%1-7"_s.arg(dead),
                                  temp + u"/tavfloat-%1-%2-7"_s.arg(uid).arg(dead)};
        const QStringList kept{runtime + u"/tavfloat-1-7"_s, // a desk that still runs
                               runtime + u"/tavfloat-%1-7"_s.arg(QCoreApplication::applicationPid()),
                               temp + u"/tavfloat-%1-%2-7"_s.arg(::getuid() + 1).arg(dead),
                               runtime + u"/other-%1-7"_s.arg(dead)};
        for (const QString& path : removed + kept) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        FloatingLinkServer server;
        QVERIFY(server.Listen(4712, 99));
        for (const QString& path : removed)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        for (const QString& path : kept) {
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QFile::remove(path);
        }
    }

    void serverAndClient() {
        FloatingLinkServer server;
        QVERIFY(server.Listen(4711, 99));
        QCOMPARE(server.Name(), FloatingLinkName(4711, 99));
        QSignalSpy shown(&server, &FloatingLinkServer::ButtonShown);
        QSignalSpy setActive(&server, &FloatingLinkServer::SetActiveRequested);
        QSignalSpy problems(&server, &FloatingLinkServer::Problem);
        server.SetDeskActive(true);

        FloatingLinkClient client;
        QSignalSpy closeRequested(&client, &FloatingLinkClient::CloseRequested);
        QSignalSpy active(&client, &FloatingLinkClient::DeskActiveChanged);
        client.Connect(FloatingLinkName(4711, 99), FloatingLinkToken());
        client.SendShown(555); // sent once the connection stands
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(shown[0][0].toLongLong(), qint64(555));
        QVERIFY(client.IsConnected());
        QVERIFY(server.HasButton());
        // the desk's state goes to a button as it connects, and again when it changes
        QTRY_COMPARE(active.count(), 1);
        QCOMPARE(active[0][0].toBool(), true);
        server.SetDeskActive(true); // unchanged: nothing sent
        server.SetDeskActive(false);
        QTRY_COMPARE(active.count(), 2);
        QCOMPARE(active[1][0].toBool(), false);

        client.SendSetActive();
        QTRY_COMPARE(setActive.count(), 1);
        // only the button that reported that id is closed
        QVERIFY(!server.Close(556));
        QVERIFY(server.Close(555));
        QTRY_COMPARE(closeRequested.count(), 1);
        QCOMPARE(active.count(), 2);
        QCOMPARE(problems.count(), 0);
    }

    // Only a button the desk started talks to it: a client whose first line lacks the desk's token is
    // closed, with one line in the log however much it sends, and hears nothing from the desk.
    void clientWithoutTheTokenIsClosed_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("no token") << "SHOWN 5"_ba;
        QTest::newRow("wrong token") << "TOKEN 0123456789abcdef0123456789abcdef"_ba;
        QTest::newRow("token cut short") << "TOKEN "_ba + FloatingLinkToken().left(31);
        QTest::newRow("empty token") << "TOKEN "_ba;
    }
    void clientWithoutTheTokenIsClosed() {
        QFETCH(QByteArray, first);
        FloatingLinkServer server;
        QVERIFY(server.Listen(4713, 1));
        server.SetDeskActive(true);
        QSignalSpy shown(&server, &FloatingLinkServer::ButtonShown);
        QSignalSpy setActive(&server, &FloatingLinkServer::SetActiveRequested);
        QSignalSpy problems(&server, &FloatingLinkServer::Problem);
        RawClient client;
        QVERIFY(client.Connect(server.Name()));
        client.Send(first + "\nSHOWN 5\nSETACTIVE 1\nSETACTIVE 1\nHELLO\n");
        QTRY_COMPARE(client.socket.state(), QLocalSocket::UnconnectedState);
        QTest::qWait(100);
        QCOMPARE(problems.count(), 1);
        QVERIFY(problems[0][0].toString().contains(u"without the desk's token"_s));
        QCOMPARE(shown.count(), 0);
        QCOMPARE(setActive.count(), 0);
        QCOMPARE(client.received, QByteArray());
        QVERIFY(!server.HasButton());
    }

    // A double click sends one line; a burst of them within a second brings the desk forward once.
    void repeatedSetActiveIsMerged() {
        FloatingLinkServer server;
        QVERIFY(server.Listen(4714, 1));
        QSignalSpy setActive(&server, &FloatingLinkServer::SetActiveRequested);
        RawClient client;
        QVERIFY(client.Connect(server.Name()));
        client.Prove();
        client.Send("SETACTIVE 1\nSETACTIVE 1\nSETACTIVE 1\n");
        QTRY_COMPARE(setActive.count(), 1);
        QTest::qWait(300);
        client.Send("SETACTIVE 1\n");
        QTest::qWait(300);
        QCOMPARE(setActive.count(), 1);
        QTest::qWait(600); // a second after the first
        client.Send("SETACTIVE 1\n");
        QTRY_COMPARE(setActive.count(), 2);
    }

    void badInputIsLoggedAndIgnored() {
        FloatingLinkServer server;
        QVERIFY(server.Listen(4712, 1));
        QSignalSpy shown(&server, &FloatingLinkServer::ButtonShown);
        QSignalSpy setActive(&server, &FloatingLinkServer::SetActiveRequested);
        QSignalSpy problems(&server, &FloatingLinkServer::Problem);
        RawClient first;
        QVERIFY(first.Connect(server.Name()));
        first.Prove();
        first.Send("HELLO\nCLOSE\nACTIVE 1\nSHOWN x\n" + QByteArray(10000, 'z') + "\n\x01\xff\n");
        QTRY_COMPARE(problems.count(), 6);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(setActive.count(), 0);
        QStringList texts;
        for (const QList<QVariant>& problem : problems)
            texts.append(problem[0].toString());
        QVERIFY(texts.filter(u"HELLO"_s).size() == 1);
        QVERIFY(texts.filter(u"over-long"_s).size() == 1);
        // the connection still works after all that
        first.Send("SHOWN 12\n");
        QTRY_COMPARE(shown.count(), 1);

        // a second client is refused, and the first stays
        RawClient second;
        second.socket.connectToServer(server.Name());
        QTRY_COMPARE(problems.count(), 7);
        QVERIFY(problems[6][0].toString().contains(u"second"_s));
        QTRY_COMPARE(second.socket.state(), QLocalSocket::UnconnectedState);
        first.Send("SETACTIVE 1\n");
        QTRY_COMPARE(setActive.count(), 1);
        QVERIFY(server.Close(12));
        QTRY_VERIFY(first.received.contains("CLOSE\n"));

        // when the button goes, a new one may come
        first.socket.disconnectFromServer();
        QTRY_VERIFY(!server.HasButton());
        RawClient third;
        QVERIFY(third.Connect(server.Name()));
        third.Prove();
        QTRY_VERIFY(server.HasButton());
        QTRY_VERIFY(third.received.startsWith("ACTIVE 0\n"));
        QVERIFY(!server.Close(12)); // the old button's id is forgotten
    }
};

QTEST_GUILESS_MAIN(TestFloatingLink)
#include "test_floatinglink.moc"
