#pragma once

#include "core/SessionGuard.h"
#include "desk/KeychainJob.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace tav::desk {

// The auto-login's remembered password. It lives in the desktop's keychain; the settings file keeps
// it, in its enciphered stored form, only on a PC where no keychain answers, and a password found
// there moves into the keychain at the next login. Every step awaits the keychain without blocking
// the desk; a step started in a login ends when that login ends.
class TPasswordVault : public QObject {
    Q_OBJECT
public:
    // How long a step waits before it asks once more when no keychain answered: keyrings often start
    // after the desk (a desk started with the session).
    static constexpr std::chrono::seconds kRetryDelay{10};

    explicit TPasswordVault(QObject* parent = nullptr);

    // The password remembered for `userId`: the stored form the settings object read at start, or
    // else the keychain's entry. Empty when none is remembered, when no keychain answered twice, or
    // when the guard's login ended meanwhile.
    QCoro::Task<QString> Recall(TSessionGuard guard, QString userId);
    // After a login with auto-login ticked: into the keychain and the stored form emptied; the entry
    // of another id remembered before goes. When no keychain answered twice: the stored form, and
    // KeptInSettingsFile() turns true. Nothing is stored once the guard's login has ended.
    QCoro::Task<> Remember(TSessionGuard guard, QString previousUserId, QString userId, QString password);
    // After a login without auto-login, and at logout (the stored form is emptied by the caller):
    // the keychain entries of these ids go.
    QCoro::Task<> Forget(QStringList userIds);

    // True while the password is kept in the settings file because no keychain answered.
    bool KeptInSettingsFile() const { return FKeptInSettingsFile; }
    // Tests shorten the wait before the second question.
    void SetRetryDelay(std::chrono::milliseconds delay) { FRetryDelay = delay; }

Q_SIGNALS:
    void KeptInSettingsFileChanged(bool kept);

private:
    using TAsk = std::function<QCoro::Task<TKeychainAnswer>()>;
    // Asks, and once more after the retry delay when no keychain answered; nothing when the login
    // ended meanwhile.
    static QCoro::Task<std::optional<TKeychainAnswer>>
    AskWithRetry(TSessionGuard guard, TAsk ask, std::chrono::milliseconds delay, QString what);
    void SetKeptInSettingsFile(bool kept);

    std::chrono::milliseconds FRetryDelay = kRetryDelay;
    bool FKeptInSettingsFile = false;
};

} // namespace tav::desk
