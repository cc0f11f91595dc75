/*
 * Prepares a fuzz target's process once: a private work folder, held in /dev/shm when that is
 * writable, with home, config, data, runtime and temporary folders pointed into it; Seoul time, a
 * C.UTF-8 locale and offscreen Qt; an application object; a fixed clock; a program folder; and
 * settings with the diagnostic log off. StartEnvironment sets the folder that WorkFolder and
 * NewInputFolder build on, and registers its removal at exit. The remaining helpers give each
 * input its own folder, replay corpus seeds, split an input into records and pass on only answer
 * bodies the request layer would accept.
 */
#include "FuzzEnvironment.h"

#include "core/AppInfo.h"
#include "net/HttpClient.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QStandardPaths>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

// Each target's own input function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace tav::fuzz {

namespace {
QString& Folder() {
    static QString folder;
    return folder;
}

// The private folder goes with the process (a crash leaves it for the reproducer's inspection).
std::string& FolderToRemove() {
    // A std::string copy is kept for the exit handler, which takes no arguments.
    static std::string folder;
    return folder;
}
void RemoveWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FolderToRemove(), ignored);
}

// A new private folder below /dev/shm when it exists, else below the temporary folder.
QByteArray MakeWorkFolder() {
    const char* base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? "/dev/shm" : "/tmp";
    QByteArray pattern = QByteArray(base) + "/tav-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place. Without a folder nothing else can run, so failure
    // aborts.
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}
// The first text a process shows sets up the font configuration and the style, which takes a second
// or more on a busy machine: done here, so that it is not counted against the first input's time.
void WarmUpWidgets() {
    // Grabbing renders the bold text offscreen, which loads the fonts and the style.
    QLabel label(QStringLiteral("주문 접수 12:00 <b>x</b>"));
    QFont bold = label.font();
    bold.setBold(true);
    label.setFont(bold);
    label.show();
    label.grab();
    label.hide();
    QCoreApplication::processEvents();
}
} // namespace

// The time is 12:00 in Asia/Seoul, since StartEnvironment sets TZ before anything reads the time.
QDateTime FuzzNow() {
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0));
}

QString WorkFolder() {
    return Folder();
}

void StartEnvironment(int* argc, char*** argv, TAppKind kind) {
    const QByteArray work = MakeWorkFolder();
    const QByteArray home = work + "/home";
    for (const char* sub : {"/home", "/home/config", "/home/data", "/home/runtime", "/home/tmp", "/bin"})
        QDir().mkpath(QString::fromUtf8(work + sub));
    setenv("TZ", "Asia/Seoul", 1);
    // tzset makes the C library read the new TZ at once.
    tzset();
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").constData(), 1);
    setenv("TMPDIR", (home + "/tmp").constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Folder() = QString::fromUtf8(work);
    FolderToRemove() = work.toStdString();
    std::atexit(RemoveWorkFolder);

    QStandardPaths::setTestModeEnabled(true);
    // Widget targets get a QApplication and the warm-up, and all others a QCoreApplication.
    if (kind == TAppKind::Widgets) {
        KeepForProcess<QApplication>(*argc, *argv);
        WarmUpWidgets();
    } else
        KeepForProcess<QCoreApplication>(*argc, *argv);

    // The clock is static so that it outlives this call, since InstallClock keeps only its
    // address.
    static platform::FixedClock clock(FuzzNow());
    platform::InstallClock(&clock);
    platform::SetProgramFolderOverride(QString::fromUtf8(work + "/bin"));

    // Settings of an installation whose diagnostic log is off: millions of inputs write no log.
    const QString ini = QString::fromUtf8(work + "/bin/Pref.ini");
    WriteFileOrAbort(ini, QByteArrayLiteral("[System Setting]\nIsDebug=0\n"));
    KeepForProcess<TAppInfo>(ini).UserInfo().SetUserNumber(QStringLiteral("20931"));
}

void WriteFileOrAbort(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The process aborts if the file cannot be opened or the write falls short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

QString NewInputFolder(const QString& kind) {
    // The counter grows on every call, giving folders such as <work>/store/1 and then
    // <work>/store/2, so no input sees another's files.
    static int run = 0;
    const QString folder = WorkFolder() + QStringLiteral("/%1/%2").arg(kind).arg(++run);
    QDir().mkpath(folder);
    return folder;
}

QByteArray SeedFile(const QString& name) {
    QFile file(QStringLiteral(TAV_FUZZ_CORPUS_DIR "/") + name);
    // A missing seed file gives empty bytes, and the target then runs with size 0.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void RunSeedOnce(const QString& name) {
    const QByteArray seed = SeedFile(name);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.constData()),
                           static_cast<size_t>(seed.size()));
}

QByteArray InputBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

std::vector<QByteArray> SplitRecords(const QByteArray& input, int maxRecords) {
    std::vector<QByteArray> records;
    qsizetype from = 0;
    // Records split at each 0x1E byte, and at most maxRecords come out; the last one keeps the
    // rest, separators included. For example, "a␞b␞c" with maxRecords 2 gives "a" and "b␞c". Input
    // with no separator, or a maxRecords of 1 or less, gives the whole input as one record.
    while (static_cast<int>(records.size()) + 1 < maxRecords) {
        const qsizetype at = input.indexOf('\x1e', from);
        if (at < 0)
            break;
        records.push_back(input.mid(from, at - from));
        from = at + 1;
    }
    records.push_back(input.mid(from));
    return records;
}

bool PassesRequestLayer(const QByteArray& body) {
    // A body is accepted only if it is within the client's default size cap and its JSON nests no
    // deeper than the default depth.
    return body.size() <= TClientSettings::kDefaultMaxAnswerBytes &&
           !JsonNestedDeeperThan(body, TClientSettings::kDefaultMaxJsonDepth);
}

std::optional<QByteArray> AnswerBody(const uint8_t* data, size_t size) {
    QByteArray body = InputBytes(data, size);
    // A body the request layer would refuse yields nullopt.
    if (!PassesRequestLayer(body))
        return std::nullopt;
    return body;
}

void DrainEvents() {
    // Objects queued with deleteLater are deleted first, and the remaining posted events are then
    // processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace tav::fuzz
