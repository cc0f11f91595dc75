#include "platform/FloatingLink.h"
#include "platform/LocalSocket.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tav::platform;
using namespace Qt::StringLiterals;

namespace {
// A socket file as a killed process leaves it: bound, with nobody listening any more.
bool LeaveStaleSocket(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, file.constData(), sizeof(address.sun_path));
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    return fd.Valid() && ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

int FileMode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A client of `server` and the server's end of it.
struct Pair {
    LocalStream client;
    LocalStream* accepted = nullptr;

    bool Connect(LocalServer& server) {
        QSignalSpy incoming(&server, &LocalServer::NewConnection);
        if (!client.ConnectTo(server.Path()) || !incoming.wait(2000))
            return false;
        accepted = server.NextPendingConnection();
        return accepted != nullptr;
    }
};
} // namespace

class TestLocalSocket : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // Nobody listening: no file, a file that is no socket, a socket file a killed process left. A
    // client gives up at once; a server takes the place over.
    void nobodyListening_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("no file") << QString();
        QTest::newRow("plain file") << u"plain"_s;
        QTest::newRow("stale socket") << u"stale"_s;
    }
    void nobodyListening() {
        QFETCH(QString, left);
        const QString path = Path(u"nobody-"_s + QString::fromLatin1(QTest::currentDataTag()));
        if (left == u"plain"_s) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (left == u"stale"_s) {
            QVERIFY(LeaveStaleSocket(path));
        }
        LocalStream client;
        QVERIFY(!client.ConnectTo(path));
        QCOMPARE(client.GetState(), LocalStream::State::Unconnected);
        QVERIFY(!client.Write("lost\n"));
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!ConnectLocalWithin(path, 1000).Valid());
        QVERIFY(waited.elapsed() < 500); // refused, not waited for

        LocalServer server;
        QVERIFY2(server.Listen(path), qPrintable(server.ErrorString()));
        QVERIFY(ConnectLocalWithin(path, 1000).Valid());
    }

    // Only this user may connect: the socket file is 0600 (in its folder, the user's alone), and a
    // process of another user that still reaches it (root reaches any file) is refused.
    void otherUsersAreRefused() {
        const QString path = Path(u"private"_s);
        LocalServer server;
        QVERIFY(server.Listen(path));
        QCOMPARE(FileMode(path), 0600);
        if (::geteuid() != 0)
            QSKIP("a process of another user needs root to start");
        // Open the way to the file on purpose, so that only the server's own check stands.
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QSignalSpy refused(&server, &LocalServer::PeerRefused);
        QSignalSpy accepted(&server, &LocalServer::NewConnection);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
        const pid_t child = ::fork();
        if (child == 0) {
            // 0: connected and closed by the server without a byte; 1: data; 2: not connected.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                ::_exit(2);
            pollfd wait{fd, POLLIN, 0};
            char byte = 0;
            ::_exit(::poll(&wait, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) == 0 ? 0 : 1);
        }
        QVERIFY(child > 0);
        QTRY_COMPARE(refused.count(), 1);
        QCOMPARE(refused[0][0].toLongLong(), qint64(65534));
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(server.NextPendingConnection() == nullptr);
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0700) == 0);
    }

    // More than the socket takes at once: the rest waits in the stream's buffer without blocking
    // the writer and arrives whole and in order.
    void fullSocketBufferKeepsOrder() {
        LocalServer server;
        QVERIFY(server.Listen(Path(u"bulk"_s)));
        Pair pair;
        QVERIFY(pair.Connect(server));
        QByteArray sent;
        for (int piece = 0; piece < 2000; ++piece)
            sent +=
                QByteArray::number(piece).rightJustified(8, '0') + QByteArray(4088, char('a' + piece % 26));
        for (qsizetype at = 0; at < sent.size(); at += 4096)
            QVERIFY(pair.client.Write(sent.mid(at, 4096)));
        QVERIFY(pair.client.BytesToWrite() > 0); // the socket was full
        QByteArray received;
        connect(pair.accepted, &LocalStream::ReadyRead, this, [&] { received += pair.accepted->ReadAll(); });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), sent.size(), 10000);
        QVERIFY(received == sent);
        QCOMPARE(pair.client.BytesToWrite(), qsizetype(0));
    }

    // The other end going away, also in the middle of a line: what it sent before is still read, then
    // the stream is disconnected; a floating button that goes so is gone for the desk.
    void peerClosingMidLine() {
        LocalServer server;
        QVERIFY(server.Listen(Path(u"midline"_s)));
        Pair pair;
        QVERIFY(pair.Connect(server));
        QSignalSpy disconnected(pair.accepted, &LocalStream::Disconnected);
        QByteArray received;
        connect(pair.accepted, &LocalStream::ReadyRead, this, [&] { received += pair.accepted->ReadAll(); });
        pair.client.Write("SHOWN 5\nSETACT");
        pair.client.Abort();
        QTRY_COMPARE(disconnected.count(), 1);
        QCOMPARE(received, "SHOWN 5\nSETACT"_ba);
        QVERIFY(!pair.accepted->IsConnected());
        QVERIFY(!pair.accepted->Write("ACTIVE 1\n"));

        FloatingLinkServer desk;
        QVERIFY(desk.Listen(4715, 1));
        QSignalSpy shown(&desk, &FloatingLinkServer::ButtonShown);
        QSignalSpy gone(&desk, &FloatingLinkServer::ButtonGone);
        QSignalSpy setActive(&desk, &FloatingLinkServer::SetActiveRequested);
        LocalStream button;
        QVERIFY(button.ConnectTo(desk.Name()));
        button.Write("TOKEN " + FloatingLinkToken() + "\nSHOWN 5\n");
        QTRY_COMPARE(shown.count(), 1);
        button.Write("SETACT");
        button.Abort();
        QTRY_COMPARE(gone.count(), 1);
        QCOMPARE(gone[0][0].toLongLong(), qint64(5));
        QCOMPARE(setActive.count(), 0);
        QVERIFY(!desk.HasButton());
    }

    // A server removes its socket file as it stops, but not one another server made there since.
    void closeRemovesOnlyItsOwnFile() {
        const QString path = Path(u"taken-over"_s);
        LocalServer first;
        QVERIFY(first.Listen(path));
        first.Close();
        QVERIFY(!QFile::exists(path));
        QVERIFY(first.Listen(path));
        LocalServer second;
        QVERIFY(second.Listen(path));
        first.Close();
        QVERIFY(QFile::exists(path));
        QVERIFY(ConnectLocalWithin(path, 1000).Valid());
    }
};

QTEST_GUILESS_MAIN(TestLocalSocket)
#include "test_localsocket.moc"
