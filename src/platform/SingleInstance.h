#pragma once

#include "platform/LocalSocket.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <memory>

namespace tav::platform {

// The named lock that lets one process of a kind run at a time, with a local socket through which
// a second start asks the running one to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the lock (and listens for front requests).
    bool tryAcquire();
    // The two halves of tryAcquire: the lock, which decides; then listening for front requests, which
    // may come later (the desk listens once its first window is painted). listen() is for the holder.
    bool tryLock();
    bool listen();
    bool isOwner() const { return m_owner; }

    // Asks the holder of the lock to come to the front; true when it was reached within `waitMs`
    // (a holder that does not listen yet is asked again until then).
    static bool RequestFront(const QString& name, int waitMs = 2000);
    // Whether a process holds the lock of that name and listens (it is reached, and asked nothing).
    static bool IsRunning(const QString& name);

    // Folder of the lock files and the socket name, derived from the instance name and the user.
    static QString LockFilePath(const QString& name);
    static QString SocketName(const QString& name);

Q_SIGNALS:
    void frontRequested();

private:
    void onNewConnection();

    QString m_name;
    // The lock file, open and holding an exclusive flock; the kernel lets go of it when the process
    // ends, however it ends, so no lock is ever left behind by a crash.
    std::unique_ptr<QFile> m_lock;
    LocalServer m_server;
    bool m_owner = false;
};

} // namespace tav::platform
