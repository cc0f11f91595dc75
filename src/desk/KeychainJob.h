#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>

namespace tav::desk {

// One question to the desktop's keychain (the Secret Service, through QtKeychain), awaited without
// blocking: the desk's other steps go on while the keychain answers.
struct TKeychainAnswer {
    enum class TOutcome {
        Done,       // written, read or deleted (deleting what was not there counts as done)
        NotFound,   // read: the keychain answered and holds no such entry
        NoKeychain, // no keychain answered: none runs, none is reachable, it is locked or too slow
    };
    TOutcome Outcome = TOutcome::NoKeychain;
    QString Secret; // read: the entry's text
    QString Error;  // the keychain's own words, for the log
};

// The entries live under one service name; the key is the owner's login id.
QString KeychainService();
// How long one question may take before it counts as unanswered.
constexpr std::chrono::seconds kKeychainAnswerLimit{5};

QCoro::Task<TKeychainAnswer> KeychainRead(QString key);
QCoro::Task<TKeychainAnswer> KeychainWrite(QString key, QString secret);
QCoro::Task<TKeychainAnswer> KeychainDelete(QString key);

} // namespace tav::desk
