#include "SimulatorFixture.h"
#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace tav;
using namespace Qt::StringLiterals;

namespace {

// Every line the desks of this test wrote, all days.
QString AllLogs() {
    QString text;
    const QDir dir(LogFolderPath());
    for (const QString& name : dir.entryList({u"*.log"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

// Runs the real Tavdesk program twice, headless, in this test's private home.
class TestDeskStart : public QObject {
    Q_OBJECT

    static QString Program() { return QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(u"Tavdesk"_s); }

private Q_SLOTS:
    void init() { QDir(LogFolderPath()).removeRecursively(); }

    void secondStartStepsAside() {
        QProcess first;
        first.start(Program(), {});
        QVERIFY(first.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(AllLogs().contains(u"OS Info     : "_s), 20000); // the last banner line
        const QString before = AllLogs();
        QVERIFY(before.contains(u"File Version: 1."_s));
        QVERIFY(before.contains(u"OS Info     : "_s));

        QProcess second;
        second.start(Program(), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // the first desk goes on logging; the second start adds no banner of its own
        QCOMPARE(AllLogs().count(u"SYSTEM INITIALIZED"_s), 1);
        QCOMPARE(AllLogs().count(u"File Version: "_s), 1);

        first.kill();
        QVERIFY(first.waitForFinished(10000));
        // with the first gone (even killed, leaving its lock behind), a new start runs again
        QProcess third;
        third.start(Program(), {});
        QVERIFY(third.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(AllLogs().count(u"SYSTEM INITIALIZED"_s), 2, 20000);
        third.kill();
        third.waitForFinished(10000);
    }

    // libcurl and Qt Multimedia (with their own libraries) are opened at the first request and the
    // first sound, not loaded with the program; the sound module lies where the run path leads. Qt
    // Network (with Kerberos and the proxy library) is not needed at all: the local sockets are the
    // platform layer's own.
    void startLoadsNeitherCurlNorMultimedia() {
        QProcess ldd;
        ldd.start(u"ldd"_s, {Program()});
        QVERIFY(ldd.waitForFinished(20000));
        const QString loaded = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(loaded.contains(u"libQt6Widgets"_s), qPrintable(loaded));
        QVERIFY2(!loaded.contains(u"libcurl"_s), qPrintable(loaded));
        QVERIFY2(!loaded.contains(u"libQt6Multimedia"_s), qPrintable(loaded));
        QVERIFY2(!loaded.contains(u"libQt6Network"_s), qPrintable(loaded));
        QVERIFY2(!loaded.contains(u"not found"_s), qPrintable(loaded));
        QVERIFY(QFileInfo::exists(
            QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(u"modules/libtavdesk-sound.so"_s)));
    }
};

namespace {

// One run of a small command; its standard output.
QString Output(const QString& program, const QStringList& arguments, const QStringList& env = {}) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : env)
        e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    p.setProcessEnvironment(e);
    p.start(program, arguments);
    if (!p.waitForFinished(20000))
        p.kill();
    p.waitForFinished(2000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// The real Tavdesk on an X display (Xvfb), clicked with xdotool: the emergency notice's "close"
// button during a polling cycle ends the process, and a new start runs a desk of its own.
class TestDeskEnd : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    QString m_display;
    QString m_xdotool;

    static QString Program() { return QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(u"Tavdesk"_s); }

    QStringList DisplayEnv() const { return {u"DISPLAY="_s + m_display, u"QT_QPA_PLATFORM=xcb"_s}; }

    void StartDesk(QProcess& desk, const QString& folder) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& pair : DisplayEnv())
            e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        desk.setProcessEnvironment(e);
        desk.setWorkingDirectory(folder);
        desk.start(QDir(folder).filePath(u"Tavdesk"_s), {});
    }

    // The desk's visible windows of this width, as xdotool window ids.
    QStringList WindowsOfWidth(qint64 pid, int width) {
        QStringList found;
        const QString ids = Output(
            m_xdotool, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)}, DisplayEnv());
        for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
            const QString shell = Output(m_xdotool, {u"getwindowgeometry"_s, u"--shell"_s, id}, DisplayEnv());
            if (shell.contains(u"WIDTH=%1\n"_s.arg(width)))
                found << id + u' ' + shell.section(u"HEIGHT="_s, 1).section(u'\n', 0, 0);
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase() {
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        m_xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
        if (xvfb.isEmpty() || m_xdotool.isEmpty())
            QSKIP("needs Xvfb and xdotool");
        int number = 151;
        while (number < 190 && (QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(number)) ||
                                QFile::exists(u"/tmp/.X%1-lock"_s.arg(number))))
            ++number;
        m_display = u":%1"_s.arg(number);
        m_xvfb.start(xvfb, {m_display, u"-screen"_s, u"0"_s, u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s});
        QVERIFY(m_xvfb.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(number)), 10000);
    }

    void cleanupTestCase() {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(5000);
        }
    }

    void noticeCloseEndsTheProcess() {
        QDir(LogFolderPath()).removeRecursively();
        test::SimulatorFixture sim;
        QString error;
        QVERIFY2(sim.Start(&error), qPrintable(error));
        // A program folder of its own: the desk and its "Pref.ini" pointing at the simulator.
        QTemporaryDir folder;
        QVERIFY(QFile::copy(Program(), folder.filePath(u"Tavdesk"_s)));
        const QString ini = folder.filePath(u"Pref.ini"_s);
        {
            QSettings pref(ini, QSettings::IniFormat);
            pref.setValue(u"System Setting/IsDebug"_s, 1);
        }
        QVERIFY(sim.WritePrefIni(ini));
        {
            // The owner's remembered login, so that the desk logs in and polls by itself.
            TAppInfo info(ini);
            info.SetServiceType(1);
            info.SetIsAutoLogin(true);
            info.SetUserId(QString::fromLatin1(test::SimulatorFixture::kDemoUid));
            info.SetPassword(QString::fromLatin1(test::SimulatorFixture::kDemoPassword));
            info.SetTutorialVersion(u"9.9.9.9"_s);
        }

        QProcess desk;
        StartDesk(desk, folder.path());
        QVERIFY(desk.waitForStarted(10000));
        const auto polled = [&sim] {
            for (const auto& entry : sim.Requests(0))
                if (entry.value("path", "").find("/api/v2/ord/PC/") != std::string::npos)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(polled(), 30000); // logged in and polling

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const nlohmann::ordered_json notice = {
            {"Title", "긴급 점검"},
            {"Content", "점검 중에는 주문을 받을 수 없습니다."},
            {"Unix_Tm_S", std::to_string(now - 60)},
            {"Unix_Tm_E", std::to_string(now + 3600)},
            {"Btn_List", nlohmann::ordered_json::array({{{"Btn_Nm", "종료"}, {"Land_Ty", "close"}}})}};
        QVERIFY(sim.SetNotice(notice.dump()));
        // The next cycle (at most 31 s away) shows the notice: 342 pixels wide, one button at its foot.
        QStringList popups;
        QTRY_VERIFY_WITH_TIMEOUT(!(popups = WindowsOfWidth(desk.processId(), 342)).isEmpty(), 45000);
        const QString id = popups.first().section(u' ', 0, 0);
        const int height = popups.first().section(u' ', 1).toInt();
        Output(m_xdotool,
               {u"mousemove"_s, u"--window"_s, id, u"171"_s, QString::number(height - 10 - 24), u"click"_s,
                u"1"_s},
               DisplayEnv());

        QVERIFY2(desk.waitForFinished(10000), "the desk is still running after the notice's close");
        QCOMPARE(desk.exitStatus(), QProcess::NormalExit);
        // What the desk wrote last, to tell why it did not end cleanly.
        if (desk.exitCode() != 0)
            for (const QByteArray& line : desk.readAllStandardError().right(6000).split('\n'))
                qWarning().noquote() << QString::fromUtf8(line);
        QCOMPARE(desk.exitCode(), 0);
        QVERIFY(AllLogs().contains(u"=========================SYSTEM FINALIZED========================="_s));

        // A new start is a desk of its own on its login page, not the old one brought back.
        QVERIFY(sim.ClearNotice());
        {
            TAppInfo info(ini);
            info.SetIsAutoLogin(false);
        }
        const int loginsBefore = AllLogs().count(u"ProcessLoginProcess: "_s);
        QProcess again;
        StartDesk(again, folder.path());
        QVERIFY(again.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(AllLogs().count(u"SYSTEM INITIALIZED"_s), 2, 20000);
        const QString shown = Output(m_xdotool,
                                     {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s,
                                      QString::number(again.processId()), u"--name"_s, u"모락"_s},
                                     DisplayEnv());
        QVERIFY2(!shown.isEmpty(), "the new desk shows no main window");
        QTest::qWait(1000);
        QCOMPARE(again.state(), QProcess::Running);
        QCOMPARE(AllLogs().count(u"ProcessLoginProcess: "_s), loginsBefore); // no login: the login page
        again.terminate();
        if (!again.waitForFinished(10000)) {
            again.kill();
            again.waitForFinished(5000);
        }
    }
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TestDeskStart start;
    TestDeskEnd end;
    return QTest::qExec(&start, argc, argv) | QTest::qExec(&end, argc, argv);
}

#include "test_deskstart.moc"
