#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <sys/file.h>
#include <unistd.h>

namespace tav::platform {

namespace {
const QByteArray kFrontRequest = QByteArrayLiteral("FRONT\n");
constexpr int kFrontRetryMs = 25;

// The instance name may hold characters that are not welcome in file or socket names.
QString SafeToken(const QString& name) {
    const QByteArray digest =
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(digest) + QLatin1Char('-') + QString::number(getuid());
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {
    connect(&m_server, &LocalServer::NewConnection, this, &SingleInstance::onNewConnection);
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
    if (!tryLock())
        return false;
    listen();
    return true;
}

bool SingleInstance::tryLock() {
    if (m_owner)
        return true;
    // A plain flock, not QLockFile: that one writes the lock file through to the disk (fdatasync),
    // which took tens of milliseconds of every start on a busy disk.
    auto lock = std::make_unique<QFile>(LockFilePath(m_name));
    if (!lock->open(QIODevice::ReadWrite) || ::flock(lock->handle(), LOCK_EX | LOCK_NB) != 0)
        return false; // another descriptor, in this process or another, holds it
    MakePrivateFile(lock->fileName());
    m_lock = std::move(lock);
    m_owner = true;
    return true;
}

bool SingleInstance::listen() {
    if (!m_owner)
        return false;
    if (m_server.IsListening())
        return true;
    // A socket left behind by a crash is replaced: we hold the lock now.
    return m_server.Listen(SocketName(m_name));
}

bool SingleInstance::RequestFront(const QString& name, int waitMs) {
    // The holder listens a moment after it took the lock: until then there is no socket, or the one
    // a crashed holder left, which refuses.
    QElapsedTimer waited;
    waited.start();
    const auto left = [&waited, waitMs] {
        return static_cast<int>(std::max<qint64>(0, waitMs - waited.elapsed()));
    };
    while (true) {
        if (const UniqueFd socket = ConnectLocalWithin(SocketName(name), left()); socket.Valid())
            return WriteAllWithin(socket.Get(), kFrontRequest, left());
        if (waited.elapsed() + kFrontRetryMs >= waitMs)
            return false;
        QThread::msleep(kFrontRetryMs);
    }
}

bool SingleInstance::IsRunning(const QString& name) {
    return ConnectLocalWithin(SocketName(name), 200).Valid();
}

void SingleInstance::onNewConnection() {
    while (LocalStream* client = m_server.NextPendingConnection()) {
        connect(client, &LocalStream::Disconnected, client, &QObject::deleteLater);
        connect(client, &LocalStream::ReadyRead, this, [this, client] {
            const QByteArray data = client->ReadAll();
            if (data.contains(kFrontRequest))
                Q_EMIT frontRequested();
        });
    }
}

} // namespace tav::platform
