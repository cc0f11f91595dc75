/*
 * Runs blocking work on a new QThread while a local QEventLoop keeps the calling thread's events
 * flowing, then hands back the work's result or exception. RunKeepingResponsive wraps
 * RunOffUiThread and captures the returned text by reference.
 */
#include "core/KeepResponsive.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace tav {

void RunOffUiThread(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            // The exception is stored rather than thrown, since it cannot cross threads by itself;
            // it is thrown again on the caller's thread after the wait.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread: a finish before exec() still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    // The wait makes sure the thread has ended before `failure` is read and the QThread is
    // destroyed.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

QString RunKeepingResponsive(const std::function<QString()>& work) {
    QString result;
    RunOffUiThread([&] { result = work(); });
    return result;
}

} // namespace tav
