// Idle cost: the desk as main() assembles it, logged in against the order server simulator with a
// few orders waiting (the ring silenced by the owner's click, the tray note clicked away) and
// nothing arriving, every timer at its real period. Over five minutes it measures the process's
// CPU time (all threads, the polling threads that ended included) and its wake-ups (context
// switches: voluntary ones are a sleeping thread woken, involuntary ones a thread preempted).
// Target: CPU below 0.5 % of one core.
//
// Usage: bench_idle [seconds]   (default 300)

#include "BenchDesk.h"
#include "ProcessFigures.h"
#include "alerts/TrayPopup.h"
#include "alerts/TrayPopupList.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

using namespace tav;

namespace {

// Context switches of the calling (user-interface) thread.
long long ThreadContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Runs the event loop for the time given, with no wake-up of its own in between (QTest::qWait
// would wake every 10 ms).
void IdleFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    QTemporaryDir home;
    bench::UsePrivateHome(home);
    bench::ObjectCensus::Instance().Install();
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("NanumBarunGothic"), 10));

    bench::BenchDesk desk;
    if (!desk.Start())
        return 2;
    // Three orders wait on the server; the first cycle after the login fetches them.
    for (const char* shop : {test::SimulatorFixture::kChickenShop, test::SimulatorFixture::kBunsikShop,
                             test::SimulatorFixture::kPizzaShop})
        if (desk.Sim.EnqueueOrder(shop).empty())
            return 2;
    if (!desk.Login())
        return 2;
    desk::TFrmTavdeskMain& main = desk.main();
    if (!bench::WaitUntil(
            [&main] { return main.CyclesRun() >= 1 && main.CountText(0) == QStringLiteral("3"); }, 60000)) {
        std::fprintf(stderr, "the waiting orders did not arrive (%s waiting)\n",
                     qPrintable(main.CountText(0)));
        return 2;
    }
    // The owner silences the ring with a click in the desk and clicks the tray note away.
    QTest::mouseClick(&main, Qt::LeftButton, {}, QPoint(main.width() / 2, main.height() - 5));
    for (alerts::TFrmTrayPopup* note : desk.Windows->trayPopups().Notes())
        if (note->isVisible())
            QTest::mouseClick(note->CloseMark(), Qt::LeftButton);
    IdleFor(5000); // what the clicks started has ended

    const int cyclesBefore = main.CyclesRun();
    const double cpuBefore = bench::ProcessCpuSeconds();
    const long long wakeBefore = bench::ProcessWakeUps();
    const long long uiWakeBefore = ThreadContextSwitches();
    QElapsedTimer wall;
    wall.start();
    IdleFor(seconds * 1000);
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = bench::ProcessCpuSeconds() - cpuBefore;
    const long long wakeUps = bench::ProcessWakeUps() - wakeBefore;
    const long long uiWakeUps = ThreadContextSwitches() - uiWakeBefore;
    const double share = 100.0 * cpu / elapsed;
    const bench::Figures f = bench::Figures::Now();

    std::printf("idle for %.0f s, logged in, %s orders waiting, %d poll cycles ran\n", elapsed,
                qPrintable(main.CountText(0)), main.CyclesRun() - cyclesBefore);
    std::printf("CPU time:  %.3f s = %.3f %% of one core (target < 0.5 %%: %s)\n", cpu, share,
                share < 0.5 ? "met" : "NOT MET");
    std::printf("wake-ups:  %.1f per second for the whole process, %.1f per second on the user-interface "
                "thread\n",
                double(wakeUps) / elapsed, double(uiWakeUps) / elapsed);
    std::printf("at the end: rss %.1f MB, threads %lld, timers %d, fds %d\n", double(f.RssKb) / 1024.0,
                f.Threads, f.Timers, f.Fds);
    for (const QString& timer : bench::ObjectCensus::Instance().TimerList())
        std::printf("  timer: %s\n", qPrintable(timer));
    return share < 0.5 ? 0 : 1;
}
