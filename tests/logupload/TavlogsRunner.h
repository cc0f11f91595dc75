#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tav::test {

// One entry of a ZIP archive as read back with libzip.
struct ZipEntry {
    QString Name;
    int Method = -1; // ZIP_CM_*
    QByteArray Bytes;
};

// Reads every entry of an archive in its stored order; false when it is no readable archive.
bool ReadZip(const QString& path, QList<ZipEntry>* entries);

// Runs a copy of the built Tavlogs from a private program folder, with its own home, data,
// temporary and working folders, and reports what it printed and which files it changed.
class TavlogsRunner {
public:
    struct Result {
        bool Finished = false;
        int ExitCode = -1;
        QByteArray Output;      // standard output
        QByteArray ErrorOutput; // standard error
        QStringList Changed;    // files added, changed or removed below the root, relative to it
    };

    TavlogsRunner();

    bool IsValid() const { return m_valid; }
    QString Root() const { return m_root.path(); }
    QString ProgramFolder() const;
    QString LogFolder() const;  // where the desk's daily logs live for the child
    QString TempFolder() const; // the child's temporary folder
    QString RelativeTempPath(const QString& fileName) const { return QStringLiteral("tmp/") + fileName; }

    // "Pref.ini" beside the program copy.
    void WritePrefIni(const QMap<QString, QString>& values) const;
    // Writes "<name>" into the log folder; returns its bytes.
    QByteArray WriteLog(const QString& name, const QByteArray& text) const;
    // Redirects the child's temporary folder (for the unwritable case).
    void SetTempFolder(const QString& path) { m_tempOverride = path; }

    // Runs the program with these arguments; waits at most `limitMs` (then kills it by its pid).
    Result Run(const QStringList& arguments, int limitMs = 60000) const;

private:
    QMap<QString, QByteArray> Snapshot() const;

    QTemporaryDir m_root;
    QString m_tempOverride;
    bool m_valid = false;
};

} // namespace tav::test
