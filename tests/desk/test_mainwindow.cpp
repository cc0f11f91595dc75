#include "TestEnvironment.h"
#include "core/DiagnosticLog.h"
#include "desk/DeskWindows.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

class TestMainWindow : public QObject {
    Q_OBJECT

    static QStringList LogLines() {
        QFile file(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.size() > 22)
                lines.append(QString::fromUtf8(line.mid(line.indexOf("] ") + 2)).trimmed());
        return lines;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QDir(LogFolderPath()).removeRecursively(); }

    void windowsCreatedOnceInOrder() {
        test::TestEnvironment env;
        desk::DeskWindows windows;
        QCOMPARE(windows.classNames(),
                 (QStringList{u"TFrmTavdeskMain"_s, u"TfrmBlackLayer"_s, u"TFrmBConfirmMessage"_s,
                              u"TfrmPrinterTest"_s, u"TFrmStatusPopup"_s, u"TFrmMediaInfo"_s,
                              u"TFrmAlarmConfig"_s, u"TForm1"_s, u"TFrmOrderDetail"_s, u"TFrmTutorial"_s,
                              u"TfrmEmergencyPopup"_s, u"TDM"_s}));
        QCOMPARE(windows.main().windowTitle(), u"모락 PC접수"_s);
    }

    void firstShowCreatesSettingsAndBanner() {
        test::TestEnvironment env;
        env.writeIni("[UI Design]\nWidth=1024\nHeight=700\n");
        desk::TFrmTavdeskMain window;
        QVERIFY(!AppInfo);
        window.show();
        QVERIFY(AppInfo);
        QCOMPARE(window.size(), QSize(1024, 700));
        window.hide();
        window.show(); // a second show changes nothing
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), u"=========================SYSTEM INITIALIZED========================="_s);
        QVERIFY(lines.at(1).startsWith(u"File Version: 1."_s));
        QVERIFY(lines.at(2).startsWith(u"OS Info     : "_s));
    }

    void closeQuestion_data() {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("loggedOut");
        QTest::newRow("cancel keeps the desk open") << false << false << u"owner"_s << true << false << false;
        QTest::newRow("ok without user: no logout") << false << true << QString() << true << true << false;
        QTest::newRow("ok with user logs out") << false << true << u"owner"_s << true << true << true;
        QTest::newRow("skip closes without asking") << true << false << u"owner"_s << false << true << false;
    }
    void closeQuestion() {
        QFETCH(bool, skip);
        QFETCH(bool, answer);
        QFETCH(QString, userId);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        QFETCH(bool, loggedOut);
        test::TestEnvironment env;
        desk::TFrmTavdeskMain window;
        window.show();
        AppInfo->SetUserId(userId);
        window.SetSkipCloseQuestion(skip);
        QString question;
        bool logout = false;
        window.SetAskFunction([&](const QString& text, const QString& title) {
            question = title + u"|"_s + text;
            return answer;
        });
        window.SetLogoutFunction([&] { logout = true; });
        QCOMPARE(window.close(), closed);
        QCOMPARE(question.isEmpty(), !asked);
        if (asked)
            QCOMPARE(question, u"PC 접수|PC 접수를 종료하시겠습니까?"_s);
        QCOMPARE(logout, loggedOut);
        QCOMPARE(LogLines().contains(u"=========================SYSTEM FINALIZED========================="_s),
                 closed);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
