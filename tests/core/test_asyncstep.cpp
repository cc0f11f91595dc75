#include "TaskOutcome.h"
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
        TSender sender;
        const auto emitted = testing::Started(AwaitSignal(&sender, &TSender::Done, 5s));
        QVERIFY(!emitted->Done);
        Q_EMIT sender.Done(3);
        QTRY_VERIFY(emitted->Done);
        QVERIFY(*emitted->Value);

        // deleted before it emitted
        auto dying = std::make_unique<TSender>();
        const auto died = testing::Started(AwaitSignal(dying.get(), &TSender::Done, 5s));
        dying.reset();
        QTRY_VERIFY(died->Done);
        QVERIFY(!*died->Value);

        // never emitted
        TSender quiet;
        const auto silent = testing::Started(AwaitSignal(&quiet, &TSender::Done, 50ms));
        QTRY_VERIFY(silent->Done);
        QVERIFY(!*silent->Value);
        Q_EMIT quiet.Done(1); // late: nothing is resumed twice
        QVERIFY(!*silent->Value);
    }

    void workerAnswersWithoutNestedLoop() {
        ResetDeepestWaitLoopLevel();
        std::optional<int> answer;
        Qt::HANDLE workerThread = nullptr;
        // A named closure: a coroutine lambda reaches its captures through the closure object, which
        // must outlive the step (a temporary one dies at its first suspension).
        const auto step = [&]() -> QCoro::Task<> {
            auto work = RunOnWorker([&workerThread] {
                workerThread = QThread::currentThreadId();
                return 42;
            });
            answer = co_await work;
        };
        step();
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
