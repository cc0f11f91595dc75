#pragma once

#include "LogLines.h"
#include "SimulatorFixture.h"
#include "TestEnvironment.h"
#include "core/DiagnosticLog.h"
#include "desk/ConfirmMessage.h"
#include "desk/DeskWindows.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tav::test {

// Presses the question box's answer as soon as it is shown (modal boxes block the test otherwise).
inline void AnswerWhenShown(desk::TFrmBConfirmMessage& box, std::function<void()> answer,
                            QString* text = nullptr) {
    auto* poll = new QTimer(&box);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, &box, [&box, poll, answer, text] {
        if (!box.isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (text)
            *text = box.Message();
        answer();
    });
    poll->start();
}

// The requests the simulator saw after sequence number `since` with this method and path part.
inline std::vector<nlohmann::ordered_json> MatchingRequests(const SimulatorFixture& sim, long long since,
                                                            const std::string& method,
                                                            const std::string& pathPart) {
    std::vector<nlohmann::ordered_json> found;
    for (const auto& entry : sim.Requests(since))
        if (entry.value("method", "") == method &&
            entry.value("path", "").find(pathPart) != std::string::npos)
            found.push_back(entry);
    return found;
}
inline int CountRequests(const SimulatorFixture& sim, long long since, const std::string& method,
                         const std::string& pathPart) {
    return static_cast<int>(MatchingRequests(sim, since, method, pathPart).size());
}
// The sequence number of the last request the simulator saw.
inline long long LastSeq(const SimulatorFixture& sim) {
    long long last = 0;
    for (const auto& entry : sim.Requests(0))
        last = std::max(last, entry.value("seq", 0LL));
    return last;
}

// The status of an order in an owner's database; -1 when the order is not there.
inline int StoredStatus(const char* ownerNo, const std::string& tranId) {
    const QString folder = TDBHandler::DatabaseFolder(QString::fromLatin1(ownerNo));
    if (!QFile::exists(QDir(folder).filePath(TDBHandler::DatabaseFileName())))
        return -1;
    TDBHandler store({QString::fromLatin1(ownerNo), QString(), QString(), TDBHandler::TOpenMode::ReadOnly});
    const auto row = store.GetItem(QString::fromStdString(tranId));
    return row ? row->OrderStatus : -1;
}

// Runs `step` every 20 ms, inside whichever loop runs, until it answers true. The timer is stopped
// while the step runs, so a step that waits (a nested loop) is not entered twice.
inline void RepeatUntil(QObject* owner, std::function<bool()> step) {
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, step] {
        timer->stop();
        if (!step())
            timer->start();
    });
    timer->start();
}

// Waits for the end of a cycle that runs (its steps go on from the events handled meanwhile).
inline bool AwaitCycleEnd(desk::TFrmTavdeskMain& main, int limitMs = 60000) {
    return QTest::qWaitFor([&main] { return !main.CycleRunning(); }, limitMs);
}

// One tick of the poll timer; a cycle it starts is waited for to its end.
inline void Tick(desk::TFrmTavdeskMain& main) {
    const int before = main.CyclesRun();
    main.tmCheckNewOrderTimer();
    if (main.CyclesRun() != before && !AwaitCycleEnd(main))
        qWarning("the cycle did not end within a minute");
}

// Ticks the poll timer until exactly one more cycle started, and waits for its end (the real timers
// are stopped).
inline bool PollOnce(desk::TFrmTavdeskMain& main) {
    // A cycle the timer started before it was stopped ends first; the ticks would pass it by.
    if (!AwaitCycleEnd(main))
        return false;
    const int before = main.CyclesRun();
    for (int tick = 0; tick <= 600 && main.CyclesRun() == before; ++tick)
        main.tmCheckNewOrderTimer();
    return main.CyclesRun() == before + 1 && AwaitCycleEnd(main);
}

// Stops the poll and auto-commit timers, so that the test drives the ticks itself.
inline void StopTimers(desk::TFrmTavdeskMain& main) {
    main.PollTimer().stop();
    main.AutoCommitTimer().stop();
}

// A desk pointed at a running simulator: its own program folder and "Pref.ini", all twelve windows,
// the main window shown and past its auto-login tick. Tray popups are counted instead of shown.
class DeskSession {
public:
    struct Counters {
        int newOrderPopups = 0;
        int imminentPopups = 0;
        int trayClosed = 0;
        int noticeChecks = 0;
        int tutorials = 0;
    };

    explicit DeskSession(QByteArray extraIni = {}, SimulatorFixture::Options options = {})
        : sim(std::move(options)) {
        QString error;
        started = sim.Start(&error);
        if (!started) {
            qWarning("simulator did not start: %s", qPrintable(error));
            return;
        }
        env.writeIni(extraIni);
        sim.WritePrefIni(env.iniPath());
    }

    // Creates the windows and shows the main one. `realNotice`: the assembly's own notice check
    // (fetching the simulator's notice) stays linked instead of a counter.
    void Open(bool realNotice = false) {
        windows = std::make_unique<desk::DeskWindows>();
        auto& links = main().Links();
        links.ShowNewOrder = [this](const QString&, int) { ++counters.newOrderPopups; };
        links.ShowImminentCancelation = [this](const QString&) { ++counters.imminentPopups; };
        links.CloseAllTrayPopups = [this] { ++counters.trayClosed; };
        if (!realNotice)
            links.CheckEmergencyNotice = [this]() -> QCoro::Task<> {
                ++counters.noticeChecks;
                co_return;
            };
        // The tutorial is counted as shown and closed, unless a test wants the real window.
        if (!realTutorial)
            links.ShowTutorial = [this](QWidget*) -> QCoro::Task<bool> {
                ++counters.tutorials;
                co_return true;
            };
        main().SetAskFunction([](const QString&, const QString&) { return true; });
        main().SetFreeDiskFunction([this](const QString&) { return freeBytes; });
        main().show();
        QTest::qWait(20); // the auto-login tick
        // and the windows the desk makes in idle time after its first paint, as the owner finds them
        if (!QTest::qWaitFor([this] { return windows->deferredLeft() == 0; }, 5000))
            qWarning("the desk's windows were not all made within 5 s of its start");
    }

    desk::TFrmTavdeskMain& main() { return windows->main(); }

    bool Login(const char* uid = SimulatorFixture::kDemoUid,
               const char* pwd = SimulatorFixture::kDemoPassword) {
        main().IdEdit()->setText(QString::fromUtf8(uid));
        main().PasswordEdit()->setText(QString::fromUtf8(pwd));
        main().lbOkClick();
        // The login waits for the server without blocking: its end is awaited here.
        if (!QTest::qWaitFor([this] { return !main().LoginRunning(); }, 60000))
            qWarning("the login did not end within 60 s");
        return main().CurrentPage() == desk::TFrmTavdeskMain::MainPage;
    }

    SimulatorFixture sim;
    TestEnvironment env;
    std::unique_ptr<desk::DeskWindows> windows;
    Counters counters;
    qint64 freeBytes = qint64(10) * 1024 * 1024 * 1024;
    bool started = false;
    bool realTutorial = false;
};

} // namespace tav::test
