#pragma once

// The desk as main() assembles it (DeskWindows) for a benchmark: a home of its own, Seoul time,
// offscreen, the order server simulator over real HTTPS, its own program folder and "Pref.ini",
// the main window shown and logged in as the simulator's demo owner.

#include "SimulatorFixture.h"
#include "TestEnvironment.h"
#include "core/AppInfo.h"
#include "desk/DeskWindows.h"
#include "platform/Display.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace tav::bench {

// Before the QApplication: a private home (settings, logs, databases, runtime folder), Seoul time.
inline void UsePrivateHome(const QTemporaryDir& home) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("TZ", "Asia/Seoul");
    tzset();
    QStandardPaths::setTestModeEnabled(true);
    platform::UseOffscreenWithoutDisplay();
}

// Handles the events that come until `done` answers true (the desk's steps go on from them: worker
// answers, timers). It sleeps while none comes instead of spinning on the machine's cores, so that
// a step's answer is taken as soon as it is there; a short timer wakes it now and then to look at
// the clock.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class BenchDesk {
public:
    test::SimulatorFixture Sim;
    std::unique_ptr<test::TestEnvironment> Env;
    std::unique_ptr<desk::DeskWindows> Windows;

    desk::TFrmTavdeskMain& main() { return Windows->main(); }

    // Starts the simulator; `beforeShow` runs once the windows exist (clocks, links).
    bool Start(const std::function<void()>& beforeShow = {}) {
        QString error;
        if (!Sim.Start(&error)) {
            std::fprintf(stderr, "the simulator did not start: %s\n", qPrintable(error));
            return false;
        }
        Env = std::make_unique<test::TestEnvironment>();
        Env->writeIni("[System Setting]\nIsDebug=1\nUpdater=\n");
        Sim.WritePrefIni(Env->iniPath());
        Windows = std::make_unique<desk::DeskWindows>();
        main().Links().ShowTutorial = [](QWidget*) -> QCoro::Task<bool> {
            co_return true;
        }; // seen on an earlier day
        main().SetAskFunction([](const QString&, const QString&) { return true; });
        if (beforeShow)
            beforeShow();
        main().show();
        QTest::qWait(50); // the auto-login tick
        return true;
    }

    bool Login() {
        main().IdEdit()->setText(QString::fromLatin1(test::SimulatorFixture::kDemoUid));
        main().PasswordEdit()->setText(QString::fromLatin1(test::SimulatorFixture::kDemoPassword));
        main().lbOkClick();
        if (!QTest::qWaitFor([this] { return !main().LoginRunning(); }, 60000))
            std::fprintf(stderr, "the login did not end within 60 s\n");
        if (main().CurrentPage() == desk::TFrmTavdeskMain::MainPage)
            return true;
        std::fprintf(stderr, "login failed: %s\n", qPrintable(main().LoginMessage()));
        return false;
    }
};

} // namespace tav::bench
