#include "core/DiagnosticLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

// Runs the real Tavdesk program twice, headless, in this test's private home.
class TestDeskStart : public QObject {
    Q_OBJECT

    static QString Program() { return QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(u"Tavdesk"_s); }
    static QString AllLogs() {
        QString text;
        const QDir dir(LogFolderPath());
        for (const QString& name : dir.entryList({u"*.log"_s}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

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
};

QTEST_GUILESS_MAIN(TestDeskStart)
#include "test_deskstart.moc"
