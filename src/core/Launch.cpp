/*
 * Start-up helpers for versions, the updater and the floating button. A version marker is compiled
 * into the program: ProgramVersionText keeps it in the binary, and GetFileVersionText finds it
 * among any program file's bytes. CheckForUpdate reads the update address from Pref.ini, finds the
 * updater through UpdaterProgramPath, and runs it through RunAndWait with that address and this
 * program's version. RunStartupUpdateCheck wraps the check in a retry rule, and StartFloatingMenu
 * starts the sibling button program detached, with a token in its environment.
 */
#include "core/Launch.h"

#include "TavVersion.h"
#include "core/DiagnosticLog.h"
#include "platform/ChildProcess.h"
#include "platform/FloatingLink.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <limits>

namespace tav {

namespace {
// Stands in the program file so that GetFileVersionText can read a program's version from the file.
[[gnu::used]] const char kVersionMarker[] = "\x01TAVFILEVERSION=" TAV_VERSION_TEXT "\x01";
const QByteArray kMarkerHead = QByteArrayLiteral("\x01TAVFILEVERSION=");
} // namespace

QString ProgramVersionText() {
    // Reading the marker's address through a volatile pointer keeps the otherwise unreferenced
    // array in the binary.
    const volatile char* keep = kVersionMarker;
    (void)keep;
    return QStringLiteral(TAV_VERSION_TEXT);
}

QString GetFileVersionText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression version(
        QStringLiteral("^(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})$"));
    const qint64 size = file.size();
    // Mapping avoids copying a large program file; when mapping fails or the file is empty, the
    // whole file is read instead.
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    QByteArray whole;
    QByteArrayView bytes;
    if (mapped) {
        bytes = QByteArrayView(reinterpret_cast<const char*>(mapped), size);
    } else {
        whole = file.readAll();
        bytes = whole;
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = bytes.indexOf(kMarkerHead, from);
        if (at < 0)
            return {};
        const qsizetype start = at + kMarkerHead.size();
        const qsizetype end = bytes.indexOf('\x01', start);
        // 23 bytes is the longest "a.b.c.d" the pattern allows: four 5-digit parts and three dots.
        if (end > start && end - start <= 23) {
            const QString text = QString::fromLatin1(bytes.sliced(start, end - start));
            if (version.match(text).hasMatch())
                return text;
        }
        // A hit whose following bytes are no valid version is skipped, and the search goes on past
        // that head.
        from = start;
    }
}

int RunAndWait(const QString& program, const QStringList& arguments, int limitMs, bool* stillRunning) {
    if (stillRunning)
        *stillRunning = false;
    platform::TChildProcess child;
    if (!child.Start(program, arguments))
        return -1;
    // A negative limit becomes the largest int, so the wait has no practical limit.
    const std::optional<int> code = child.WaitFor(limitMs < 0 ? std::numeric_limits<int>::max() : limitMs);
    if (code)
        return *code;
    if (stillRunning)
        *stillRunning = true;
    // The program was left running, and 0 lets the caller go on as if there were nothing to do.
    return 0;
}

QString UpdaterProgramPath() {
    const QString folder = platform::ProgramFolder();
    QSettings ini(QDir(folder).filePath(QStringLiteral("Pref.ini")), QSettings::IniFormat);
    const QVariant named = ini.value(QStringLiteral("System Setting/Updater"));
    // An absent key and a key set to empty text differ: absent gives the sibling updater, empty
    // gives no updater at all.
    if (!named.isValid())
        return platform::SiblingProgramPath(QStringLiteral("Tavupdate"));
    const QString text = named.toString().trimmed();
    // absoluteFilePath keeps an absolute path as it is and resolves a relative name against the
    // program folder.
    return text.isEmpty() ? QString() : QDir(folder).absoluteFilePath(text);
}

int CheckForUpdate(int limitMs) {
    const QString folder = platform::ProgramFolder();
    QSettings ini(QDir(folder).filePath(QStringLiteral("Pref.ini")), QSettings::IniFormat);
    const QString url = ini.value(QStringLiteral("Network Setting/TavupdateUrl")).toString();
    // With no update address, or no updater file, there is nothing to do, so 0 is returned without
    // starting anything.
    if (url.isEmpty())
        return 0;
    const QString updater = UpdaterProgramPath();
    if (updater.isEmpty() || !QFileInfo::exists(updater))
        return 0;
    // The running program's version is the one its file carries, without reading the whole file.
    const QString ownVersion = ProgramVersionText();
    if (ownVersion.isEmpty())
        return 0;
    bool stillRunning = false;
    const int code = RunAndWait(updater, {url, ownVersion}, limitMs, &stillRunning);
    // With the default 60000 ms the log line reports 60 s.
    if (stillRunning)
        PrintLog(1, QStringLiteral("CheckForUpdate: the updater still runs after %1 s; the desk goes on")
                        .arg(limitMs / 1000));
    return code;
}

int RunStartupUpdateCheck(const UpdateCheckSteps& steps) {
    int result = steps.check();
    // Up time is checked only once, before any retry. Example: 30 s after boot, the answers -2,
    // -2, 1 give three checks and two one-second sleeps and return 1. After 60 s, a -2 is returned
    // at once.
    if (steps.upTimeMs() < 60000) {
        // There are at most six checks in all, and a -2 from the last one goes on to the caller.
        for (int retry = 0; retry < 5 && result == -2; ++retry) {
            steps.sleep(1000);
            result = steps.check();
        }
    }
    return result;
}

bool StartFloatingMenu(qint64 applicationId, qint64 mainWindowId) {
    QProcess button;
    button.setProgram(platform::SiblingProgramPath(QStringLiteral("Tavfloat")));
    button.setArguments({QString::number(applicationId), QString::number(mainWindowId)});
    // The token that lets the button talk to this desk, where only the button finds it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The button gets a copy of this process's environment with the token variable added.
    environment.insert(QLatin1String(platform::kFloatingTokenVariable),
                       QString::fromLatin1(platform::FloatingLinkToken()));
    button.setProcessEnvironment(environment);
    // startDetached lets the button outlive this QProcess object; the result is true only when the
    // start succeeded.
    return button.startDetached();
}

} // namespace tav
