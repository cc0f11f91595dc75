#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/file.h>
#include <unistd.h>

namespace tav::platform {

namespace {
const QByteArray kFrontRequest = QByteArrayLiteral("FRONT\n");

// The instance name may hold characters that are not welcome in file or socket names.
QString SafeToken(const QString& name) {
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(digest) + QLatin1Char('-') + QString::number(getuid());
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockFilePath(const QString& name) {
    return QDir(PrivateRuntimeFolder())
        .filePath(QStringLiteral("tav-") + SafeToken(name) + QStringLiteral(".lock"));
}

QString SingleInstance::SocketName(const QString& name) {
    // A full path: a plain name would be a socket in the shared temporary folder.
    return QDir(PrivateRuntimeFolder()).filePath(QStringLiteral("tav-") + SafeToken(name));
}

bool SingleInstance::tryAcquire() {
    if (m_owner)
        return true;
    // A plain flock, not QLockFile: that one writes the lock file through to the disk (fdatasync),
    // which took tens of milliseconds of every start on a busy disk.
    auto lock = std::make_unique<QFile>(LockFilePath(m_name));
    if (!lock->open(QIODevice::ReadWrite) || ::flock(lock->handle(), LOCK_EX | LOCK_NB) != 0)
        return false; // another descriptor, in this process or another, holds it
    MakePrivateFile(lock->fileName());
    m_lock = std::move(lock);
    const QString socketName = SocketName(m_name);
    QLocalServer::removeServer(socketName); // a socket left behind by a crash; we hold the lock now
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(socketName);
    m_owner = true;
    return true;
}

bool SingleInstance::RequestFront(const QString& name, int waitMs) {
    QLocalSocket socket;
    socket.connectToServer(SocketName(name));
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(kFrontRequest);
    const bool written = socket.waitForBytesWritten(waitMs);
    socket.disconnectFromServer();
    return written;
}

bool SingleInstance::IsRunning(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(SocketName(name));
    const bool reached = socket.waitForConnected(200);
    socket.abort();
    return reached;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* client = m_server.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            const QByteArray data = client->readAll();
            if (data.contains(kFrontRequest))
                Q_EMIT frontRequested();
        });
    }
}

} // namespace tav::platform
