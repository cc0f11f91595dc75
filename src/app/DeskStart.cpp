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
    if (!instance.tryAcquire()) {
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

    // The notice check at the auto-login tick is the first request; the HTTP library and the TLS
    // libraries it pulls in load meanwhile on a thread of their own instead of on that tick.
    std::jthread networkLibrary(&PreloadCurlLibrary);
    fonts.Wait();
    desk::DeskWindows windows;
    QObject::connect(&instance, &platform::SingleInstance::frontRequested, &windows.main(),
                     &desk::TFrmTavdeskMain::BringToFront);
    app.SetErrorHandler([&windows](const QString& message) { windows.main().aeMouseDownException(message); });
    ArmStartupProbe(&windows.main(), windows.main().IdEdit());
    windows.main().show();
    return app.exec();
}

} // namespace tav::app
