#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <sys/types.h>

class QSocketNotifier;

namespace tav::platform {

// A descriptor closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// A connected Unix-domain stream socket on the event loop. Reads are announced by ReadyRead; writes
// go into a buffer that is handed to the socket as it takes it, in order, without ever waiting. The
// end of the stream, or an error, closes it with Disconnected.
class LocalStream : public QObject {
    Q_OBJECT
public:
    enum class State { Unconnected, Connecting, Connected };

    explicit LocalStream(QObject* parent = nullptr);
    ~LocalStream() override;

    // Starts connecting to the socket at `path`. False when nobody listens there (no socket file, or
    // one that refuses); a listener with a full queue is asked again for a while (Connecting), and
    // what is written meanwhile goes once the connection stands.
    bool ConnectTo(const QString& path);
    State GetState() const { return m_state; }
    bool IsConnected() const { return m_state == State::Connected; }

    // Queues `bytes` behind what is still unsent; false when the stream is not open.
    bool Write(const QByteArray& bytes);
    qsizetype BytesToWrite() const { return m_writeBuffer.size(); }
    QByteArray ReadAll();
    // The user id of the process at the other end, -1 when unknown.
    qint64 PeerUid() const;
    // Closes at once, dropping unsent bytes; emits Disconnected when the stream was connected.
    void Abort();

Q_SIGNALS:
    void ReadyRead();
    void Disconnected();

private:
    friend class LocalServer;
    void Adopt(UniqueFd fd); // an accepted connection
    void TryConnect();
    void Established();
    void OnReadable();
    void Flush();
    void Shut();

    UniqueFd m_fd;
    State m_state = State::Unconnected;
    QPointer<QSocketNotifier> m_readNotifier;
    QPointer<QSocketNotifier> m_writeNotifier;
    QByteArray m_readBuffer;
    QByteArray m_writeBuffer;
    QByteArray m_connectAddress; // while Connecting: the path, asked again on m_retry
    QTimer m_retry;
    int m_retriesLeft = 0;
};

// A listening Unix-domain stream socket whose file only this user may connect to: the file is made
// 0600 as it is bound, and a connection from another user (root reaches any file) is refused as it
// is accepted.
class LocalServer : public QObject {
    Q_OBJECT
public:
    explicit LocalServer(QObject* parent = nullptr);
    ~LocalServer() override;

    // Listens at `path`, replacing a socket file left there.
    bool Listen(const QString& path);
    bool IsListening() const { return m_fd.Valid(); }
    QString Path() const { return m_path; }
    QString ErrorString() const { return m_error; }
    // Stops listening and removes the socket file (when it is still this server's).
    void Close();
    // The next accepted connection, a child of this server; nullptr when there is none.
    LocalStream* NextPendingConnection();

Q_SIGNALS:
    void NewConnection();
    void PeerRefused(qint64 uid);

private:
    void OnAcceptable();

    UniqueFd m_fd;
    QPointer<QSocketNotifier> m_notifier;
    QString m_path;
    QString m_error;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QList<LocalStream*> m_pending;
};

// Blocking calls for a program's start, before its event loop runs: each gives up after `limitMs`.
// A connected descriptor, or an invalid one when nobody listens at `path` within the time.
UniqueFd ConnectLocalWithin(const QString& path, int limitMs);
// Writes all of `bytes`; false on an error or when the time ran out.
bool WriteAllWithin(int fd, const QByteArray& bytes, int limitMs);

} // namespace tav::platform
