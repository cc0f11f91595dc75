#include "app/DeskStart.h"

#include "app/DeskApplication.h"
#include "app/StartupProbe.h"
#include "core/Launch.h"
#include "desk/DeskConstants.h"
#include "desk/DeskWindows.h"
#include "net/CurlLibrary.h"
#include "platform/Clock.h"
#include "platform/FontWarmUp.h"
#include "platform/SingleInstance.h"

#include <QFont>
#include <QThread>
#include <thread>

namespace tav::app {

int RunDesk(int argc, char* argv[]) {
    platform::FontWarmUp fonts; // meanwhile the application is set up
    TDeskApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavdesk"));
    QApplication::setFont(QFont(QStringLiteral("NanumBarunGothic"), 10));

    platform::SingleInstance instance(QLatin1String(desk::kInstanceLockName));
    if (!instance.tryLock()) {
        platform::SingleInstance::RequestFront(QLatin1String(desk::kInstanceLockName));
        return 0; // quietly: no window, no log
    }

    const int update = RunStartupUpdateCheck({
        [] { return CheckForUpdate(); },
        &platform::UpTimeMs,
        [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); },
    });
    if (update > 0)
        return 0; // the updater has taken over

    fonts.Wait();
    // The HTTP library and the TLS libraries it pulls in load on a thread of their own once the login
    // page is painted, so that the first request finds them loaded; a request before that loads them
    // itself. Loading them during the start would hold the dynamic loader (and a core) from the
    // window's own start.
    std::jthread networkLibrary;
    desk::DeskWindows windows;
    QObject::connect(&instance, &platform::SingleInstance::frontRequested, &windows.main(),
                     &desk::TFrmTavdeskMain::BringToFront);
    app.SetErrorHandler([&windows](const QString& message) { windows.main().aeMouseDownException(message); });
    windows.AfterFirstPaint([&networkLibrary] { networkLibrary = std::jthread(&PreloadCurlLibrary); });
    // A second start asks through the instance's socket; it waits for it while this start paints.
    windows.AfterFirstPaint([&instance] { instance.listen(); });
    ArmStartupProbe(&windows.main(), windows.main().IdEdit());
    windows.main().show();
    return app.exec();
}

} // namespace tav::app
