/*
 * Runs a separate CUPS scheduler for tests inside a folder under /tmp that holds its own
 * configuration, spool, logs and local socket. Start must succeed first. It writes the two
 * configuration files, launches cupsd in the foreground, waits for the socket, and points
 * CUPS_SERVER at that socket for this process. AddPdfQueue and Tool then reach the scheduler
 * through the socket with -h. Stop, which the destructor also runs, ends cupsd, and the folder
 * goes away with the object.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::test {

// A CUPS scheduler of the test's own: private configuration, spool and socket, started with
// `cupsd -f` and stopped by its process id. Programs of the test reach it through CUPS_SERVER.
class TPrivateCups {
public:
    // Members are destroyed after this body, in reverse order of declaration: cupsd is stopped
    // first, then the QProcess goes, and only then is the temporary folder removed.
    ~TPrivateCups() { Stop(); }

    // False with `reason` when this machine cannot run one.
    bool Start(QString& reason) {
        const QString cupsd = FindTool(QStringLiteral("cupsd"));
        FLpadmin = FindTool(QStringLiteral("lpadmin"));
        if (cupsd.isEmpty() || FLpadmin.isEmpty()) {
            reason = QStringLiteral("cupsd or lpadmin is not installed (scripts/install-deps installs them)");
            return false;
        }
        if (::geteuid() != 0) {
            reason = QStringLiteral("cupsd with the PDF back end needs to run as root here");
            return false;
        }
        // Socket paths are limited to about 100 bytes: keep the folder short.
        FDir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tavcups-XXXXXX"));
        if (!FDir->isValid()) {
            reason = QStringLiteral("no temporary folder for cupsd");
            return false;
        }
        const QString root = FDir->path();
        for (const char* sub : {"etc", "etc/ppd", "spool", "spool/tmp", "cache", "state", "log"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        // Sets the root to 0755, since QTemporaryDir creates it for the owner only; other users
        // may then enter and read it. spool/tmp then gets 01777: anyone may write there, and the
        // sticky bit lets each user delete only their own files.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
        ::chmod(QFile::encodeName(root + QStringLiteral("/spool/tmp")).constData(), 01777);
        FSocket = root + QStringLiteral("/cups.sock");
        // cupsd.conf listens on the socket path alone, logs warnings and above, turns off browsing
        // and the web interface, and admits all clients at the root location.
        Write(root + QStringLiteral("/etc/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(FSocket));
        // cups-files.conf puts every writable location (server root, spool, temp, cache, state and
        // the three logs) under the temporary folder. Filters and data still come from the
        // system's /usr/lib/cups and /usr/share/cups.
        Write(root + QStringLiteral("/etc/cups-files.conf"),
              QStringLiteral(
                  "ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                  "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                  "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
                  .arg(root));
        FProcess.setProgram(cupsd);
        // -f keeps cupsd in the foreground, so QProcess holds its process id and Stop can signal
        // it; -c and -s name the two files written above.
        FProcess.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                               root + QStringLiteral("/etc/cupsd.conf"), QStringLiteral("-s"),
                               root + QStringLiteral("/etc/cups-files.conf")});
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start();
        if (!FProcess.waitForStarted(5000)) {
            reason = QStringLiteral("cupsd did not start: ") + FProcess.errorString();
            return false;
        }
        // Polls every 100 ms for up to 100 rounds, about 10 seconds, because cupsd creates the
        // socket some time after the process has started.
        for (int i = 0; i < 100 && !QFile::exists(FSocket); ++i)
            QThread::msleep(100);
        if (!QFile::exists(FSocket)) {
            reason = QStringLiteral("cupsd did not open its socket: ") +
                     QString::fromLocal8Bit(FProcess.readAll()) + ErrorLog();
            // Stops cupsd before returning, so a scheduler that runs but never listens does not
            // outlive the failed Start.
            Stop();
            return false;
        }
        // Set only once the socket exists; it affects this process and the children it starts
        // afterwards.
        qputenv("CUPS_SERVER", FSocket.toLocal8Bit());
        return true;
    }

    // Adds a PDF queue whose default page is `widthMm` x 200 mm: the PDF driver's description
    // with one more page size, made the default, so that the queue counts as a receipt printer.
    bool AddPdfQueue(const QString& name, int widthMm, QString& reason) {
        // Needs the stock PDF description and the cups-pdf back end. FDir and FSocket must already
        // come from a successful Start.
        QFile stock(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"));
        if (!stock.open(QIODevice::ReadOnly) ||
            !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf"))) {
            reason = QStringLiteral("the CUPS PDF back end (printer-driver-cups-pdf) is not installed");
            return false;
        }
        const QString size = QStringLiteral("R%1").arg(widthMm);
        // Converts millimetres to PostScript points: 80 mm gives 80 × 72 / 25.4 = 226.77, and the
        // 200 mm height gives 566.93. The size is named "R80".
        const QString w = QString::number(widthMm * 72.0 / 25.4, 'f', 2);
        const QString h = QString::number(200 * 72.0 / 25.4, 'f', 2);
        QString ppd = QString::fromUtf8(stock.readAll());
        // Changes only lines that read exactly "*Default<key>: A4"; a description with another
        // default keeps it.
        for (const char* key : {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"})
            ppd.replace(QStringLiteral("*Default%1: A4").arg(QLatin1String(key)),
                        QStringLiteral("*Default%1: %2").arg(QLatin1String(key), size));
        ppd += QStringLiteral(
                   "*PageSize %1/%2x200mm: \"<</PageSize[%3 %4]/ImagingBBox null>>setpagedevice\"\n"
                   "*PageRegion %1/%2x200mm: \"<</PageSize[%3 %4]/ImagingBBox null>>setpagedevice\"\n"
                   "*ImageableArea %1/%2x200mm: \"0 0 %3 %4\"\n*PaperDimension %1/%2x200mm: \"%3 %4\"\n")
                   .arg(size)
                   .arg(widthMm)
                   .arg(w, h);
        const QString ppdPath = FDir->path() + QStringLiteral("/%1.ppd").arg(name);
        Write(ppdPath, ppd);
        QProcess lpadmin;
        lpadmin.start(FLpadmin,
                      {QStringLiteral("-h"), FSocket, QStringLiteral("-p"), name, QStringLiteral("-E"),
                       QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppdPath});
        // -E enables the queue and lets it accept jobs. A timeout or a nonzero exit code counts as
        // failure.
        if (!lpadmin.waitForFinished(30000) || lpadmin.exitCode() != 0) {
            reason =
                QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(lpadmin.readAllStandardError());
            return false;
        }
        return true;
    }

    // The folder the PDF back end writes the jobs of the current user to.
    static QString PdfOutputFolder() {
        QString out = QStringLiteral("${HOME}/PDF");
        QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
        if (conf.open(QIODevice::ReadOnly)) {
            // The last line starting with "Out " wins; a commented "#Out" line does not match.
            for (const QByteArray& raw : conf.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                if (line.startsWith(QStringLiteral("Out ")))
                    out = line.mid(4).trimmed();
            }
        }
        // Fills the placeholders from the effective user's account entry; without an entry they
        // stay as written.
        const passwd* pw = ::getpwuid(::geteuid());
        if (pw) {
            out.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(pw->pw_dir));
            out.replace(QStringLiteral("${USER}"), QString::fromLocal8Bit(pw->pw_name));
        }
        return out;
    }

    // Runs a CUPS client tool (cupsdisable, cupsenable, lpstat, ...) against this scheduler; its
    // output, or nothing with `ok` false when it failed.
    QString Tool(const QString& name, const QStringList& arguments, bool* ok = nullptr) const {
        QProcess tool;
        tool.start(FindTool(name), QStringList{QStringLiteral("-h"), FSocket} + arguments);
        // ok is true only when the tool ends within 30 seconds, normally and with exit code 0. A
        // name that FindTool cannot resolve fails to start, which gives false.
        const bool done =
            tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        if (ok)
            *ok = done;
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    QString ErrorLog() const {
        // Empty before Start, or while cupsd has written no error log.
        QFile log(FDir ? FDir->path() + QStringLiteral("/log/error_log") : QString());
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

    void Stop() {
        // Sends SIGTERM and allows 10 seconds to exit, then sends SIGKILL. It does nothing when no
        // cupsd is running, so repeated calls are harmless.
        if (FProcess.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
            if (!FProcess.waitForFinished(10000)) {
                ::kill(static_cast<pid_t>(FProcess.processId()), SIGKILL);
                FProcess.waitForFinished(5000);
            }
        }
    }

private:
    // Looks only in these three system folders, not in PATH, and returns an empty string when the
    // tool is absent.
    static QString FindTool(const QString& name) {
        return QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    }
    static void Write(const QString& path, const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    std::unique_ptr<QTemporaryDir> FDir;
    QString FSocket;
    QString FLpadmin;
    QProcess FProcess;
};

} // namespace tav::test
