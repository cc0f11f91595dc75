#include "core/AsyncStep.h"
#include "core/ProgramExit.h"
#include "core/SessionGuard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <optional>

using namespace tav;
using namespace std::chrono_literals;

namespace {
class TSender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void Done(int value);
};

// Starts the coroutine and keeps its answer once it ends.
template <typename T>
struct TOutcome {
    std::optional<T> value;
};

QCoro::Task<> Keep(QCoro::Task<bool> task, TOutcome<bool>& outcome) {
    outcome.value = co_await task;
}
} // namespace

class TestAsyncStep : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void guardFollowsTheLogin() {
        ResetProgramExit();
        auto keeper = std::make_unique<TSessionKeeper>();
        const TSessionGuard first = keeper->Guard(QStringLiteral("first"));
        QVERIFY(first.Current());
        keeper->Renew();
        QVERIFY(!first.Current());
        QVERIFY(!first.SessionAlive());
        const TSessionGuard second = keeper->Guard(QStringLiteral("second"));
        QVERIFY(second.Current());
        QCOMPARE(keeper->Number(), 1);
        keeper.reset(); // the window that kept the login is gone
        QVERIFY(!second.Current());
        QVERIFY(!TSessionGuard().Current());
    }

    void endingDeskEndsStepsButKeepsTheSession() {
        ResetProgramExit();
        TSessionKeeper keeper;
        const TSessionGuard guard = keeper.Guard(QStringLiteral("step"));
        RequestProgramExit(0);
        QVERIFY(!guard.Current());
        QVERIFY(guard.SessionAlive());
        QVERIFY(!TransfersStopped()); // final only once the application's loop ends
        ResetProgramExit();
    }

    void awaitedSignalEndsOnEmitDeathOrLimit() {
        // emitted
        TOutcome<bool> emitted;
        TSender sender;
        Keep(AwaitSignal(&sender, &TSender::Done, 5s), emitted);
        QVERIFY(!emitted.value);
        Q_EMIT sender.Done(3);
        QTRY_VERIFY(emitted.value.has_value());
        QVERIFY(*emitted.value);

        // deleted before it emitted
        TOutcome<bool> died;
        auto dying = std::make_unique<TSender>();
        Keep(AwaitSignal(dying.get(), &TSender::Done, 5s), died);
        dying.reset();
        QTRY_VERIFY(died.value.has_value());
        QVERIFY(!*died.value);

        // never emitted
        TOutcome<bool> silent;
        TSender quiet;
        Keep(AwaitSignal(&quiet, &TSender::Done, 50ms), silent);
        QTRY_VERIFY(silent.value.has_value());
        QVERIFY(!*silent.value);
        Q_EMIT quiet.Done(1); // late: nothing is resumed twice
        QVERIFY(!*silent.value);
    }

    void workerAnswersWithoutNestedLoop() {
        ResetDeepestWaitLoopLevel();
        std::optional<int> answer;
        Qt::HANDLE workerThread = nullptr;
        [&]() -> QCoro::Task<> {
            auto work = RunOnWorker([&workerThread] {
                workerThread = QThread::currentThreadId();
                return 42;
            });
            answer = co_await work;
        }();
        QTRY_COMPARE(answer, std::optional<int>(42));
        QVERIFY(workerThread != QThread::currentThreadId());
        QCOMPARE(DeepestWaitLoopLevel(), 0);

        // A wait started inside a nested loop shows.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            (void)RunOnWorker([] { return 0; });
            loop.quit();
        });
        loop.exec();
        QCOMPARE(DeepestWaitLoopLevel(), 1);
        ResetDeepestWaitLoopLevel();
    }

    void endWaitsForHoldsAtMostTheLimit() {
        ResetProgramExit();
        SetExitHoldLimit(300);
        int code = -1;
        {
            // A released hold lets the loop end at once.
            auto hold = std::make_unique<TExitHold>(QStringLiteral("accept 1"));
            QTimer::singleShot(0, [] { RequestProgramExit(3); });
            QTimer::singleShot(100, [&hold] { hold.reset(); });
            QElapsedTimer timer;
            timer.start();
            code = QCoreApplication::exec();
            QCOMPARE(code, 3);
            QVERIFY(timer.elapsed() >= 100);
            QVERIFY(timer.elapsed() < 300);
        }
        ResetProgramExit();
        SetExitHoldLimit(200);
        {
            // A hold that never ends is given up after the limit; transfers then stop.
            const TExitHold hold(QStringLiteral("accept 2"));
            QTimer::singleShot(0, [] { RequestProgramExit(4); });
            QElapsedTimer timer;
            timer.start();
            code = QCoreApplication::exec();
            QCOMPARE(code, 4);
            QVERIFY(timer.elapsed() >= 200);
            QVERIFY(TransfersStopped());
        }
        ResetProgramExit();
    }
};

QTEST_GUILESS_MAIN(TestAsyncStep)
#include "test_asyncstep.moc"
