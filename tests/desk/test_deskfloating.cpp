#include "DeskTestSupport.h"
#include "platform/FloatingLink.h"
#include "platform/Paths.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <csignal>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;

namespace {
// The processes now running the program file at `path`.
QList<qint64> Running(const QString& path) {
    const QString wanted = QFileInfo(path).canonicalFilePath();
    QList<qint64> pids;
    QDirIterator proc(u"/proc"_s, QDir::Dirs | QDir::NoDotAndDotDot);
    while (proc.hasNext()) {
        const QString dir = proc.next();
        bool numeric = false;
        const qint64 pid = QFileInfo(dir).fileName().toLongLong(&numeric);
        if (numeric && QFileInfo(dir + u"/exe"_s).symLinkTarget() == wanted)
            pids << pid;
    }
    return pids;
}

int RunningCopies(const QString& path) {
    return int(Running(path).size());
}

void ClickSwitch(DeskSession& s, const char* side) {
    s.main().SelectTab(Main::ConfigTab);
    QWidget* panel = s.main().ConfigPage()->findChild<QWidget*>(QLatin1String(side));
    QVERIFY(panel);
    QTest::mouseClick(panel, Qt::LeftButton);
}
} // namespace

// The desk and the real Tavfloat program together, through the desk's own assembly.
class TestDeskFloating : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void floatingButtonLifecycle() {
        DeskSession s;
        QVERIFY(s.started);
        const QString built = QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(u"Tavfloat"_s);
        const QString program = platform::SiblingProgramPath(u"Tavfloat"_s);
        QVERIFY(QFile::copy(built, program));
        s.Open();
        QVERIFY(s.Login());
        platform::FloatingLinkServer& link = s.windows->floatingLink();
        QCOMPARE(RunningCopies(program), 0);

        // "켜짐": the button starts and reports itself; a second click starts no second one
        ClickSwitch(s, "pnFloatingOn");
        QVERIFY(AppInfo->UseFloatingMenu());
        QTRY_VERIFY_WITH_TIMEOUT(s.main().FloatingWindowHandle() != -1, 10000);
        QCOMPARE(RunningCopies(program), 1);
        ClickSwitch(s, "pnFloatingOn");
        QTest::qWait(1500);
        QCOMPARE(RunningCopies(program), 1);
        QVERIFY(link.HasButton());

        // "꺼짐": it ends and the desk forgets it
        ClickSwitch(s, "pnFloatingOff");
        QVERIFY(!AppInfo->UseFloatingMenu());
        QCOMPARE(s.main().FloatingWindowHandle(), qint64(-1));
        QTRY_COMPARE_WITH_TIMEOUT(RunningCopies(program), 0, 5000);
        QTRY_VERIFY(!link.HasButton());

        // A double click on the button: the minimised desk comes back. The button's end of the link
        // is played here, since no mouse reaches another process's window in a headless run.
        s.main().showMinimized();
        QTRY_VERIFY(s.main().isMinimized());
        auto button = std::make_unique<platform::FloatingLinkClient>();
        button->Connect(link.Name(), platform::FloatingLinkToken());
        button->SendSetActive();
        QTRY_VERIFY(!s.main().isMinimized());
        QVERIFY(s.main().isVisible());
        // and a button that reports itself while the switch is off is closed at once
        QSignalSpy closeRequested(button.get(), &platform::FloatingLinkClient::CloseRequested);
        button->SendShown(31337);
        QTRY_COMPARE(closeRequested.count(), 1);
        QCOMPARE(s.main().FloatingWindowHandle(), qint64(-1));
        button.reset();
        QTRY_VERIFY(!link.HasButton());

        // A button killed behind the desk's back is started again while the switch says "켜짐"; one
        // that ends again within the minute turns the switch to "꺼짐".
        ClickSwitch(s, "pnFloatingOn");
        QTRY_VERIFY_WITH_TIMEOUT(s.main().FloatingWindowHandle() != -1, 10000);
        const QList<qint64> firstRun = Running(program);
        QCOMPARE(firstRun.size(), 1);
        QVERIFY(::kill(pid_t(firstRun[0]), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(Running(program).size() == 1 && Running(program) != firstRun, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(s.main().FloatingWindowHandle() != -1, 10000);
        QVERIFY(AppInfo->UseFloatingMenu());
        QVERIFY(::kill(pid_t(Running(program)[0]), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!AppInfo->UseFloatingMenu(), 10000);
        QCOMPARE(s.main().FloatingWindowHandle(), qint64(-1));
        QTest::qWait(1500);
        QCOMPARE(RunningCopies(program), 0);
        QVERIFY(TodayLogLines().contains(u"FloatingLink: the floating button ended; started again"_s));

        // on again, then the desk closes: the button ends with it
        ClickSwitch(s, "pnFloatingOn");
        QTRY_VERIFY_WITH_TIMEOUT(s.main().FloatingWindowHandle() != -1, 10000);
        QCOMPARE(RunningCopies(program), 1);
        QVERIFY(s.main().close());
        QTRY_COMPARE_WITH_TIMEOUT(RunningCopies(program), 0, 5000);
        s.windows.reset();

        // the next start of the desk opens it, since the switch is on; a desk that goes without its
        // close sequence (as when killed) leaves a button that ends by itself
        s.Open();
        QTRY_VERIFY_WITH_TIMEOUT(s.main().FloatingWindowHandle() != -1, 10000);
        QCOMPARE(RunningCopies(program), 1);
        s.windows.reset();
        QTRY_COMPARE_WITH_TIMEOUT(RunningCopies(program), 0, 5000);
    }
};

QTEST_MAIN(TestDeskFloating)
#include "test_deskfloating.moc"
