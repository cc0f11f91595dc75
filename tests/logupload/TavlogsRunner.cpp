/*
 * Runs the Tavlogs program in a sandbox under one temporary root, with folders for home, XDG data,
 * config, cache and runtime, temp and working directory. The program is copied into the program
 * folder beside the Pref.ini the test writes. Run snapshots the tree before and after, starts the
 * copy with its environment pointing into the sandbox and proxies removed, and reports exit code,
 * output and every relative path added, removed or changed. ReadZip reads each archive entry with
 * its method and bytes. The constructor sets m_valid only after every setup step succeeds.
 */
#include "TavlogsRunner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <memory>
#include <zip.h>

namespace tav::test {

namespace {

// The constructor creates each of these under the root, and Run points the environment and working
// directory at them.
const char* const kFolders[] = {"program", "home", "data", "config", "cache", "runtime", "tmp", "cwd"};

struct ZipClose {
    // zip_discard closes without writing changes, as fits an archive opened read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};

} // namespace

// entries is cleared first and the call returns false at the first failure, leaving only the
// entries read so far. ZIP_CHECKCONS makes libzip check the archive's consistency on open.
bool ReadZip(const QString& path, QList<ZipEntry>* entries) {
    entries->clear();
    int error = 0;
    std::unique_ptr<zip_t, ZipClose> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive)
        return false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            return false;
        ZipEntry entry;
        entry.Name = QString::fromUtf8(st.name);
        entry.Method = st.comp_method;
        // zip_fopen_index decompresses, so Bytes holds the uncompressed content while Method
        // records how the entry was stored.
        zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!file)
            return false;
        // The buffer is sized from the entry's uncompressed size, and a short read fails the whole
        // call.
        entry.Bytes.resize(static_cast<qsizetype>(st.size));
        const zip_int64_t read = zip_fread(file, entry.Bytes.data(), st.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(st.size))
            return false;
        entries->append(entry);
    }
    return true;
}

TavlogsRunner::TavlogsRunner() {
    // Any failed step returns early and leaves m_valid unset.
    if (!m_root.isValid())
        return;
    QDir root(m_root.path());
    for (const char* folder : kFolders)
        if (!root.mkpath(QLatin1String(folder)))
            return;
    // The runtime folder is limited to its owner, as XDG runtime folders are required to be.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString built = QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(QStringLiteral("Tavlogs"));
    const QString copy = QDir(ProgramFolder()).filePath(QStringLiteral("Tavlogs"));
    // A copy, so that the program finds the "Pref.ini" of this test beside itself.
    if (!QFile::copy(built, copy))
        return;
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_valid = true;
}

QString TavlogsRunner::ProgramFolder() const {
    return QDir(m_root.path()).filePath(QStringLiteral("program"));
}

QString TavlogsRunner::LogFolder() const {
    return QDir(m_root.path()).filePath(QStringLiteral("data/Tavdesk/Log"));
}

QString TavlogsRunner::TempFolder() const {
    // A non-empty override replaces the sandbox's tmp folder, which only TMPDIR uses.
    return m_tempOverride.isEmpty() ? QDir(m_root.path()).filePath(QStringLiteral("tmp")) : m_tempOverride;
}

void TavlogsRunner::WritePrefIni(const QMap<QString, QString>& values) const {
    QSettings ini(QDir(ProgramFolder()).filePath(QStringLiteral("Pref.ini")), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.setValue(it.key(), it.value());
    // sync writes the file before the program can read it.
    ini.sync();
}

// Creates the log folder under data if needed and returns text unchanged as the expected content;
// a failed open writes nothing and reports nothing.
QByteArray TavlogsRunner::WriteLog(const QString& name, const QByteArray& text) const {
    QDir().mkpath(LogFolder());
    QFile file(QDir(LogFolder()).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return text;
}

// Maps each path relative to the root to a fingerprint: "dir" for folders, and for files a SHA-256
// of the content plus the modification time in ms. A rewrite with the same bytes still counts as a
// change, and an unreadable file is fingerprinted by its time alone.
QMap<QString, QByteArray> TavlogsRunner::Snapshot() const {
    QMap<QString, QByteArray> state;
    const QDir root(m_root.path());
    QDirIterator it(m_root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray fingerprint = info.isDir() ? QByteArrayLiteral("dir") : QByteArray();
        if (info.isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                fingerprint = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
            fingerprint += QByteArray::number(info.lastModified().toMSecsSinceEpoch());
        }
        state.insert(root.relativeFilePath(path), fingerprint);
    }
    return state;
}

TavlogsRunner::Result TavlogsRunner::Run(const QStringList& arguments, int limitMs) const {
    Result result;
    const QMap<QString, QByteArray> before = Snapshot();
    const QDir root(m_root.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), TempFolder());
    // No proxy of the machine may stand between the program and the test's servers.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QLatin1String(name));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(root.filePath(QStringLiteral("cwd")));
    process.setProgram(QDir(ProgramFolder()).filePath(QStringLiteral("Tavlogs")));
    process.setArguments(arguments);
    process.start();
    // If the program does not start within 10 seconds, the result is returned as constructed.
    if (!process.waitForStarted(10000))
        return result;
    // Waits with the event loop running, so that servers of the test keep answering.
    result.Finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    if (!result.Finished) {
        // On timeout the process is killed and Changed stays unfilled.
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    // A crash reports -1 whatever exit code the process left.
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Output = process.readAllStandardOutput();
    result.ErrorOutput = process.readAllStandardError();

    const QMap<QString, QByteArray> after = Snapshot();
    // File fingerprints always include the time, so a new path never matches the empty value for a
    // missing key and is listed.
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            result.Changed.append(it.key());
    // Removed paths are listed too.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            result.Changed.append(it.key());
    // Sorting makes the list independent of directory iteration order.
    result.Changed.sort();
    return result;
}

} // namespace tav::test
