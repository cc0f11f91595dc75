#include "TavVersion.h"
#include "TestEnvironment.h"
#include "core/Launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

class TestLaunch : public QObject {
    Q_OBJECT

    // An updater stand-in that records its arguments and answers with `code`.
    static void WriteUpdater(const test::TestEnvironment& env, int code, bool executable = true) {
        // Named Tavupdate in the program folder, the file the row without an Updater key finds.
        const QString path = QDir(env.programFolder()).filePath(u"Tavupdate"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line to updater-args beside itself, so a
        // missing args file means it never ran.
        file.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/updater-args\"\nexit %1\n")
                .arg(code)
                .toUtf8());
        file.close();
        // Without the execute bit the file exists but cannot be started.
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    static QString UpdaterArgs(const test::TestEnvironment& env) {
        QFile file(QDir(env.programFolder()).filePath(u"updater-args"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    // Early in boot (5000 ms), a -2 is retried up to six asks in all, with 1000 ms sleeps between;
    // any other answer ends at once. Late (60000 ms), the first -2 is returned, so the second
    // entry of that row is never read.
    void startupRetryRule_data() {
        QTest::addColumn<qint64>("upTime");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("result");
        QTest::newRow("early boot, always -2")
            << qint64(5000) << QList<int>{-2, -2, -2, -2, -2, -2, -2} << 6 << -2;
        QTest::newRow("early boot, -2 then 0") << qint64(5000) << QList<int>{-2, -2, 0} << 3 << 0;
        QTest::newRow("late, -2 asked once") << qint64(60000) << QList<int>{-2, 0} << 1 << -2;
        QTest::newRow("updater took over") << qint64(5000) << QList<int>{1} << 1 << 1;
        QTest::newRow("no updater") << qint64(5000) << QList<int>{0} << 1 << 0;
    }
    void startupRetryRule() {
        QFETCH(qint64, upTime);
        QFETCH(QList<int>, answers);
        QFETCH(int, calls);
        QFETCH(int, result);
        int asked = 0;
        QList<int> sleeps;
        // Three callables replace the update check, the uptime in milliseconds and the sleep, so
        // no process runs and no time passes.
        const int final = RunStartupUpdateCheck({
            [&] { return answers.at(asked++); },
            [&] { return upTime; },
            [&](int ms) { sleeps.append(ms); },
        });
        QCOMPARE(final, result);
        QCOMPARE(asked, calls);
        // One 1000 ms sleep falls between each pair of asks, with none after the last.
        QCOMPARE(sleeps, QList<int>(calls - 1, 1000));
    }

    void noUrlNeverRunsUpdater() {
        test::TestEnvironment env;
        WriteUpdater(env, 1);
        // There is only a base URL and no update URL, so the updater must not run and no args file
        // appears.
        env.writeIni("[Network Setting]\nBaseUrl=https://x/v2/\n");
        QCOMPARE(CheckForUpdate(), 0);
        QCOMPARE(UpdaterArgs(env), QString());
    }

    void missingUpdater() {
        test::TestEnvironment env;
        // The URL is set but there is no updater file, so the result is 0, not the -1 of an
        // updater that fails to start.
        env.writeIni("[Network Setting]\nTavupdateUrl=https://update.example.kr/pc\n");
        QCOMPARE(CheckForUpdate(), 0);
    }

    void updaterGetsUrlAndVersion_data() {
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<int>("code");
        QTest::newRow("took over") << 1 << 1;
        QTest::newRow("try again") << 254 << -2; // a process status is one byte here: 254 is -2
        QTest::newRow("nothing new") << 0 << 0;
    }
    void updaterGetsUrlAndVersion() {
        QFETCH(int, exitStatus);
        QFETCH(int, code);
        test::TestEnvironment env;
        // The space in the URL checks that it reaches the updater as one argument; the version
        // text follows as the second.
        env.writeIni("[Network Setting]\nTavupdateUrl=https://update.example.kr/pc?a=1 b\n");
        WriteUpdater(env, exitStatus);
        QCOMPARE(CheckForUpdate(), code);
        QCOMPARE(UpdaterArgs(env), u"https://update.example.kr/pc?a=1 b\n" TAV_VERSION_TEXT "\n"_s);
    }

    // The installation names its updater; an empty name (a packaged desk) never runs one.
    void updaterNamedByInstallation_data() {
        QTest::addColumn<QString>("updaterLine");
        QTest::addColumn<bool>("runs");
        QTest::newRow("no key: the sibling") << QString() << true;
        QTest::newRow("empty key: none") << u"Updater=\n"_s << false;
        QTest::newRow("a name in the folder") << u"Updater=Tavupdate\n"_s << true;
        QTest::newRow("an absolute path") << u"Updater=@FOLDER@/Tavupdate\n"_s << true;
        QTest::newRow("a program that is not there") << u"Updater=/nonexistent/updater\n"_s << false;
    }
    void updaterNamedByInstallation() {
        QFETCH(QString, updaterLine);
        QFETCH(bool, runs);
        test::TestEnvironment env;
        updaterLine.replace(u"@FOLDER@"_s, env.programFolder());
        // The row's line is empty or ends in a newline, so the next section header starts on a
        // fresh line.
        env.writeIni("[System Setting]\n" + updaterLine.toUtf8() +
                     "[Network Setting]\nTavupdateUrl=https://update.example.kr/pc\n");
        WriteUpdater(env, 1);
        // A named program that is absent gives 0, the same as an empty name.
        QCOMPARE(CheckForUpdate(), runs ? 1 : 0);
        QCOMPARE(UpdaterArgs(env).isEmpty(), !runs);
    }

    void updaterThatCannotStart() {
        test::TestEnvironment env;
        env.writeIni("[Network Setting]\nTavupdateUrl=https://update.example.kr/pc\n");
        // Present but not executable, so starting fails and -1 comes back.
        WriteUpdater(env, 0, false);
        QCOMPARE(CheckForUpdate(), -1);
    }

    void runAndWaitCodes() {
        // The child's exit code is returned; a program that cannot start gives -1.
        QCOMPARE(RunAndWait(u"/bin/sh"_s, {u"-c"_s, u"exit 7"_s}), 7);
        QCOMPARE(RunAndWait(u"/nonexistent/program"_s, {}), -1);
    }

    // An updater that does not end in time is left running: the wait gives up, the program goes on.
    void updaterStillRunningIsLeftRunning() {
        test::TestEnvironment env;
        const QString mark = env.programFolder() + u"/finished"_s;
        bool stillRunning = false;
        QElapsedTimer timer;
        timer.start();
        // With sh -c, the argument after the script becomes $0, so mark is the path touched. The
        // wait is 200 ms against a one-second sleep.
        const int code =
            RunAndWait(u"/bin/sh"_s, {u"-c"_s, u"sleep 1; touch \"$0\""_s, mark}, 200, &stillRunning);
        // A timed-out wait returns 0 and sets stillRunning.
        QCOMPARE(code, 0);
        QVERIFY(stillRunning);
        QVERIFY(timer.elapsed() < 1000);
        // The file appears later, so the child was left running rather than killed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 5000);
    }

    void fileVersion() {
        // The test binary itself carries the version text. A look-alike marker with a non-version
        // value and a missing file both give empty.
        QCOMPARE(GetFileVersionText(QCoreApplication::applicationFilePath()),
                 QStringLiteral(TAV_VERSION_TEXT));
        QTemporaryDir dir;
        QFile plain(dir.filePath(u"plain.bin"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("no version here \x01TAVFILEVERSION=not.a.version\x01 end");
        plain.close();
        QCOMPARE(GetFileVersionText(plain.fileName()), QString());
        QCOMPARE(GetFileVersionText(dir.filePath(u"missing"_s)), QString());
    }
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "test_launch.moc"
