/*
 * Keeps the auto-login's password in the system keychain, and falls back to the enciphered
 * settings file when no keychain answers. Each keychain step goes through AskWithRetry. It asks
 * once more after a pause when no keychain answered, and drops the result once the login guard is
 * no longer current. Remember stores a password, first forgetting a different previous id's entry.
 * Recall reads the password back, and Forget deletes it per id. Remember and Forget keep the
 * KeptInSettingsFile flag and its signal in step with where the password lies.
 */
#include "desk/PasswordVault.h"

#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"

namespace tav::desk {

namespace {

using TOutcome = TKeychainAnswer::TOutcome;

const QString kStep = QStringLiteral("PasswordVault: ");

// The keychain's error text goes through LogQuote with a limit of 256 before it reaches the log.
QString Reason(const TKeychainAnswer& answer) {
    return LogQuote(answer.Error, 256);
}

} // namespace

TPasswordVault::TPasswordVault(QObject* parent) : QObject(parent) {}

void TPasswordVault::SetKeptInSettingsFile(bool kept) {
    // Emits only on a real change, so listeners see each switch once.
    if (kept == FKeptInSettingsFile)
        return;
    FKeptInSettingsFile = kept;
    Q_EMIT KeptInSettingsFileChanged(kept);
}

// Asks at most twice. It returns nullopt whenever the login changed during a wait, so callers stop
// without acting for a stale login. Any outcome but NoKeychain returns at once. With a delay of
// 2000 ms, the log reads "asking again in 2 s".
QCoro::Task<std::optional<TKeychainAnswer>>
TPasswordVault::AskWithRetry(TSessionGuard guard, TAsk ask, std::chrono::milliseconds delay, QString what) {
    QCoro::Task<TKeychainAnswer> first = ask();
    TKeychainAnswer answer = co_await std::move(first);
    if (!guard.Current())
        co_return std::nullopt;
    if (answer.Outcome != TOutcome::NoKeychain)
        co_return answer;
    PrintLog(7, kStep + what + QStringLiteral(": no keychain answered (") + Reason(answer) +
                    QStringLiteral("); asking again in %1 s").arg(delay.count() / 1000.0));
    QCoro::Task<> pause = Pause(delay);
    co_await std::move(pause);
    if (!guard.Current())
        co_return std::nullopt;
    QCoro::Task<TKeychainAnswer> second = ask();
    answer = co_await std::move(second);
    if (!guard.Current())
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<QString> TPasswordVault::Recall(TSessionGuard guard, QString userId) {
    // Without AppInfo or with an empty id, the result is empty and the owner types the password.
    if (!AppInfo || userId.isEmpty())
        co_return QString();
    // A password stored by an earlier version (or on a PC without a keychain) is used as it is; the
    // login that follows moves it into the keychain.
    if (!AppInfo->Password().isEmpty())
        co_return AppInfo->Password();
    // Captures userId by value, because the lambda may run a second time after the coroutine has
    // suspended.
    const TAsk ask = [userId] { return KeychainRead(userId); };
    QCoro::Task<std::optional<TKeychainAnswer>> asked =
        AskWithRetry(guard, ask, FRetryDelay, QStringLiteral("reading"));
    const std::optional<TKeychainAnswer> answer = co_await std::move(asked);
    if (!answer)
        co_return QString();
    // Only Done yields the secret. NotFound and NoKeychain log and fall through to the empty
    // string.
    switch (answer->Outcome) {
    case TOutcome::Done:
        co_return answer->Secret;
    case TOutcome::NotFound:
        PrintLog(7, kStep + QStringLiteral("the keychain holds no password for the remembered id"));
        break;
    case TOutcome::NoKeychain:
        PrintLog(7, kStep + QStringLiteral("reading: still no keychain (") + Reason(*answer) +
                        QStringLiteral("); the owner types the password"));
        break;
    }
    co_return QString();
}

QCoro::Task<> TPasswordVault::Remember(TSessionGuard guard, QString previousUserId, QString userId,
                                       QString password) {
    if (!AppInfo)
        co_return;
    // Set before any wait, so the running session has the password whatever the keychain answers.
    AppInfo->SetPasswordInMemory(password);
    // A different previous id's entry is deleted first. An empty or identical previous id skips
    // this.
    if (!previousUserId.isEmpty() && previousUserId != userId) {
        QCoro::Task<> forgotten = Forget({previousUserId});
        co_await std::move(forgotten);
        if (!guard.Current())
            co_return;
    }
    const TAsk ask = [userId, password] { return KeychainWrite(userId, password); };
    QCoro::Task<std::optional<TKeychainAnswer>> asked =
        AskWithRetry(guard, ask, FRetryDelay, QStringLiteral("storing"));
    const std::optional<TKeychainAnswer> answer = co_await std::move(asked);
    // AppInfo is checked again, since the waits may have outlasted it.
    if (!answer || !AppInfo)
        co_return;
    if (answer->Outcome == TOutcome::Done) {
        // What an earlier version or a PC without a keychain left in the settings file goes now.
        AppInfo->ClearStoredPassword();
        PrintLog(7, kStep + QStringLiteral("the remembered password is in the keychain; the settings file "
                                           "holds none"));
        SetKeptInSettingsFile(false);
        co_return;
    }
    // Any answer but Done puts the password in the settings file. The log line appears only on the
    // switch from keychain to file.
    AppInfo->SetPassword(password);
    if (!FKeptInSettingsFile)
        PrintLog(7, kStep + QStringLiteral("still no keychain (") + Reason(*answer) +
                        QStringLiteral("); the password is kept in the settings file, enciphered"));
    SetKeptInSettingsFile(true);
}

QCoro::Task<> TPasswordVault::Forget(QStringList userIds) {
    // The flag is cleared before any wait. Duplicates and empty ids are dropped, so each id gets
    // one delete. There is no guard here, so every listed id is tried.
    SetKeptInSettingsFile(false);
    userIds.removeDuplicates();
    userIds.removeAll(QString());
    // Only free functions after the first wait: the desk may be gone when an answer comes.
    for (const QString& userId : userIds) {
        QCoro::Task<TKeychainAnswer> deleted = KeychainDelete(userId);
        const TKeychainAnswer answer = co_await std::move(deleted);
        if (answer.Outcome != TOutcome::Done)
            PrintLog(7, kStep + QStringLiteral("no keychain to forget a password in (") + Reason(answer) +
                            QLatin1Char(')'));
    }
}

} // namespace tav::desk
