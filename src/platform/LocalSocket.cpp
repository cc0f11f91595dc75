#include "platform/LocalSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tav::platform {

namespace {
// A listener whose queue is full is asked again this often, this many times (5 seconds).
constexpr int kConnectRetryMs = 20;
constexpr int kConnectRetries = 250;
// What one turn of the event loop reads at most; the rest comes on the next turn.
constexpr qsizetype kReadPerTurn = 64 * 1024;

bool IsRetry(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

bool FillAddress(const QByteArray& file, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    if (file.isEmpty() || static_cast<size_t>(file.size()) >= sizeof(address->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, file.constData(), static_cast<size_t>(file.size()));
    return true;
}

// One non-blocking connection attempt; 0 with `out` connected, or the error.
int ConnectOnce(const QByteArray& file, UniqueFd* out) {
    sockaddr_un address{};
    if (!FillAddress(file, &address))
        return ENAMETOOLONG;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return errno;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return errno;
    *out = std::move(fd);
    return 0;
}

int RemainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

// The user id of the process at the other end of a connected socket, -1 when unknown.
qint64 PeerUidOf(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return credentials.uid;
}

QSocketNotifier* Notifier(int fd, QSocketNotifier::Type type, QObject* owner) {
    return new QSocketNotifier(fd, type, owner);
}

// A notifier may be the one whose signal is being delivered: it goes once that is over.
void Drop(QPointer<QSocketNotifier>* notifier) {
    if (*notifier) {
        (*notifier)->setEnabled(false);
        (*notifier)->deleteLater();
    }
    *notifier = nullptr;
}
} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::Reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

LocalStream::LocalStream(QObject* parent) : QObject(parent) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kConnectRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &LocalStream::TryConnect);
}

LocalStream::~LocalStream() = default;

bool LocalStream::ConnectTo(const QString& path) {
    Abort();
    m_connectAddress = QFile::encodeName(path);
    m_retriesLeft = kConnectRetries;
    m_state = State::Connecting;
    TryConnect();
    return m_state != State::Unconnected;
}

void LocalStream::TryConnect() {
    UniqueFd fd;
    const int error = ConnectOnce(m_connectAddress, &fd);
    if (error == 0) {
        m_fd = std::move(fd);
        Established();
    } else if (IsRetry(error) && m_retriesLeft-- > 0) {
        m_retry.start();
    } else {
        Abort();
    }
}

void LocalStream::Adopt(UniqueFd fd) {
    m_fd = std::move(fd);
    Established();
}

void LocalStream::Established() {
    m_state = State::Connected;
    m_connectAddress.clear();
    m_readNotifier = Notifier(m_fd.Get(), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LocalStream::OnReadable);
    m_writeNotifier = Notifier(m_fd.Get(), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LocalStream::Flush);
    Flush();
}

bool LocalStream::Write(const QByteArray& bytes) {
    if (m_state == State::Unconnected)
        return false;
    m_writeBuffer += bytes;
    if (m_state == State::Connected)
        Flush();
    return true;
}

void LocalStream::Flush() {
    qsizetype sent = 0;
    while (sent < m_writeBuffer.size()) {
        const ssize_t n =
            ::send(m_fd.Get(), m_writeBuffer.constData() + sent,
                   static_cast<size_t>(m_writeBuffer.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && IsRetry(errno)) {
            break;
        } else {
            // The other end is gone: nothing more can go, and the read side sees the end of the stream.
            sent = m_writeBuffer.size();
        }
    }
    m_writeBuffer.remove(0, sent);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_writeBuffer.isEmpty());
}

void LocalStream::OnReadable() {
    bool ended = false;
    char chunk[16384];
    qsizetype taken = 0;
    while (taken < kReadPerTurn) {
        const ssize_t n = ::recv(m_fd.Get(), chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0) {
            m_readBuffer.append(chunk, n);
            taken += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            ended = !(n < 0 && IsRetry(errno)); // 0: the other end closed; or an error
            break;
        }
    }
    if (!m_readBuffer.isEmpty()) {
        const QPointer<LocalStream> alive(this);
        Q_EMIT ReadyRead();
        if (!alive)
            return;
    }
    if (ended && m_state == State::Connected)
        Abort();
}

QByteArray LocalStream::ReadAll() {
    return std::exchange(m_readBuffer, {});
}

qint64 LocalStream::PeerUid() const {
    return PeerUidOf(m_fd.Get());
}

void LocalStream::Abort() {
    const bool wasConnected = m_state == State::Connected;
    m_retry.stop();
    Drop(&m_readNotifier);
    Drop(&m_writeNotifier);
    m_fd.Reset();
    m_state = State::Unconnected;
    m_writeBuffer.clear();
    m_connectAddress.clear();
    if (wasConnected)
        Q_EMIT Disconnected();
}

LocalServer::LocalServer(QObject* parent) : QObject(parent) {}

LocalServer::~LocalServer() {
    Close();
}

bool LocalServer::Listen(const QString& path) {
    Close();
    const QByteArray file = QFile::encodeName(path);
    const auto fail = [this, &path](int error) {
        m_error = path + QStringLiteral(": ") + qt_error_string(error);
        return false;
    };
    sockaddr_un address{};
    if (!FillAddress(file, &address))
        return fail(ENAMETOOLONG);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // On Linux the socket file is made with the socket's own mode: only the user may connect to it
    // from the moment it exists.
    if (!fd.Valid() || ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) != 0)
        return fail(errno);
    if (::unlink(file.constData()) != 0 && errno != ENOENT) // left behind by a process that ended
        return fail(errno);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return fail(errno);
    struct stat st {};
    // Where the mode did not carry over, the file is narrowed at once (its folder is the user's alone).
    if (::lstat(file.constData(), &st) != 0 ||
        ((st.st_mode & 0077) != 0 && ::chmod(file.constData(), S_IRUSR | S_IWUSR) != 0) ||
        ::listen(fd.Get(), SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(file.constData());
        return fail(error);
    }
    m_fd = std::move(fd);
    m_path = path;
    m_error.clear();
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_notifier = Notifier(m_fd.Get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalServer::OnAcceptable);
    return true;
}

void LocalServer::Close() {
    if (!m_fd.Valid())
        return;
    Drop(&m_notifier);
    m_fd.Reset();
    // Only the file this server made: another process may have listened there since.
    const QByteArray file = QFile::encodeName(m_path);
    struct stat st {};
    if (::lstat(file.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(file.constData());
}

void LocalServer::OnAcceptable() {
    bool accepted = false;
    QList<qint64> refused;
    while (true) {
        UniqueFd client(::accept4(m_fd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break; // none left (or out of descriptors: tried again on the next turn)
        }
        const qint64 uid = PeerUidOf(client.Get());
        if (uid != static_cast<qint64>(::geteuid())) {
            refused.append(uid);
            continue; // closed here
        }
        auto* stream = new LocalStream(this);
        stream->Adopt(std::move(client));
        m_pending.append(stream);
        accepted = true;
    }
    const QPointer<LocalServer> alive(this);
    for (const qint64 uid : refused) {
        Q_EMIT PeerRefused(uid);
        if (!alive)
            return;
    }
    if (accepted)
        Q_EMIT NewConnection();
}

LocalStream* LocalServer::NextPendingConnection() {
    return m_pending.isEmpty() ? nullptr : m_pending.takeFirst();
}

UniqueFd ConnectLocalWithin(const QString& path, int limitMs) {
    const QByteArray file = QFile::encodeName(path);
    const QDeadlineTimer deadline(limitMs);
    while (true) {
        UniqueFd fd;
        const int error = ConnectOnce(file, &fd);
        if (error == 0)
            return fd;
        // A full queue of the listener: asked again until the time is over.
        if (!IsRetry(error) || deadline.hasExpired())
            return {};
        ::poll(nullptr, 0, std::min(kConnectRetryMs, RemainingMs(deadline)));
    }
}

bool WriteAllWithin(int fd, const QByteArray& bytes, int limitMs) {
    const QDeadlineTimer deadline(limitMs);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && !IsRetry(errno))
            return false;
        pollfd wait{fd, POLLOUT, 0};
        if (deadline.hasExpired() || ::poll(&wait, 1, RemainingMs(deadline)) < 0)
            return false;
    }
    return true;
}

} // namespace tav::platform
