#include "desk/KeychainJob.h"

#include "core/AsyncStep.h"

#include <memory>
#include <qt6keychain/keychain.h>

namespace tav::desk {

namespace {

using TOutcome = TKeychainAnswer::TOutcome;

// Starts `job` and awaits its end, at most kKeychainAnswerLimit. The answer is taken while the job
// emits `finished` (the job deletes itself afterwards). A job that outlives the limit is not deleted
// here: the library still calls it back when the keychain answers, and it deletes itself then.
QCoro::Task<TKeychainAnswer> AwaitJob(QKeychain::Job* job) {
    auto answer = std::make_shared<TKeychainAnswer>();
    auto finished = std::make_shared<bool>(false);
    answer->Error = QStringLiteral("no answer within %1 s").arg(kKeychainAnswerLimit.count());
    QObject::connect(job, &QKeychain::Job::finished, job, [answer, finished](QKeychain::Job* done) {
        *finished = true;
        answer->Error = done->errorString();
        switch (done->error()) {
        case QKeychain::NoError:
            answer->Outcome = TOutcome::Done;
            answer->Error.clear();
            if (const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(done))
                answer->Secret = read->textData();
            break;
        case QKeychain::EntryNotFound:
            answer->Outcome = TOutcome::NotFound;
            break;
        default:
            answer->Outcome = TOutcome::NoKeychain;
            break;
        }
    });
    // Never the library's plain-text store beside the settings: without a keychain the job fails.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->start();
    if (!*finished) {
        QCoro::Task<bool> ended = AwaitSignal(job, &QKeychain::Job::finished, kKeychainAnswerLimit);
        co_await std::move(ended);
    }
    co_return *answer;
}

} // namespace

QString KeychainService() {
    return QStringLiteral("Pelmora/DADurar");
}

// Each job is made without a parent and deletes itself once it has finished (QtKeychain's own
// ownership): no object of the desk may take it down while the library's callback is still due.
QCoro::Task<TKeychainAnswer> KeychainRead(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(KeychainService());
    job->setKey(key);
    QCoro::Task<TKeychainAnswer> answered = AwaitJob(job);
    co_return co_await std::move(answered);
}

QCoro::Task<TKeychainAnswer> KeychainWrite(QString key, QString secret) {
    auto* job = new QKeychain::WritePasswordJob(KeychainService());
    job->setKey(key);
    job->setTextData(secret);
    QCoro::Task<TKeychainAnswer> answered = AwaitJob(job);
    co_return co_await std::move(answered);
}

QCoro::Task<TKeychainAnswer> KeychainDelete(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(KeychainService());
    job->setKey(key);
    QCoro::Task<TKeychainAnswer> answered = AwaitJob(job);
    TKeychainAnswer answer = co_await std::move(answered);
    if (answer.Outcome == TOutcome::NotFound)
        answer.Outcome = TOutcome::Done;
    co_return answer;
}

} // namespace tav::desk
