#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tav {

// The version compiled into this program, "a.b.c.d".
QString ProgramVersionText();
// The four-part version compiled into a program file of this project; empty when it has none.
QString GetFileVersionText(const QString& path);
// Starts a program with an argument list (never through a shell) and waits for it at most `limitMs`
// (-1: no limit); its exit code (a signed byte where statuses are one byte), or -1 when it could not
// be started or did not end normally. When the limit passes first the program keeps running,
// `stillRunning` says so and the answer is 0.
int RunAndWait(const QString& program, const QStringList& arguments, int limitMs = -1,
               bool* stillRunning = nullptr);
// The updater the installation names in "Pref.ini" ([System Setting] Updater: an absolute path or a
// name in the program folder). Without that key the sibling "Tavupdate"; with the key left empty none
// (an empty text), as in a packaged installation where the system's package manager updates the desk.
QString UpdaterProgramPath();
// Lets the updater replace the program: 0 when nothing to do, -1 when it cannot start, otherwise
// its exit code (above 0: the updater took over; -2: ask again). An updater that has not ended after
// `limitMs` is left running, logged, and counts as 0: the desk goes on.
inline constexpr int kUpdaterWaitMs = 60000;
int CheckForUpdate(int limitMs = kUpdaterWaitMs);
// The start-up rule around CheckForUpdate: within the first 60 s after boot, a -2 answer is asked
// again up to 5 more times, a second apart. The steps are injectable for tests.
struct UpdateCheckSteps {
    std::function<int()> check;
    std::function<qint64()> upTimeMs;
    std::function<void(int ms)> sleep;
};
int RunStartupUpdateCheck(const UpdateCheckSteps& steps);
// Starts the floating button with the two numbers that identify this desk.
bool StartFloatingMenu(qint64 applicationId, qint64 mainWindowId);

} // namespace tav
