// The shop information dialog and the first-login tutorial through the desk as main() builds it,
// against the order server simulator.

#include "DeskTestSupport.h"
#include "alerts/MediaInfo.h"
#include "alerts/Tutorial.h"
#include "core/Launch.h"
#include "desk/BlackLayer.h"

#include <QLabel>
#include <QStandardPaths>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;

namespace {

// Runs `step` on a modal window as soon as it is shown.
template <class Window>
void WhenShown(Window* window, std::function<void(Window*)> step) {
    auto* poll = new QTimer(window);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, step] {
        if (!window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        step(window);
    });
    poll->start();
}

// What the owner met while the tutorial was open.
struct TutorialSeen {
    int shown = 0;
    bool dimmed = false;
    QString versionWhileOpen = u"unset"_s;
};

// Closes the tutorial by its close mark each time it shows, noting what was true while it was open.
void CloseTutorialWhenShown(alerts::TFrmTutorial* tutorial, TutorialSeen& seen) {
    WhenShown<alerts::TFrmTutorial>(tutorial, [&seen](alerts::TFrmTutorial* window) {
        ++seen.shown;
        seen.dimmed = desk::frmBlackLayer->isVisible();
        seen.versionWhileOpen = AppInfo->TutorialVersion();
        QTest::mouseClick(window->RightArrow(), Qt::LeftButton);
        QTest::mouseClick(window->CloseMark(), Qt::LeftButton);
    });
}

// Logs in and lets the posted tutorial message run.
bool LoginAndSettle(DeskSession& s, const char* uid = SimulatorFixture::kDemoUid,
                    const char* pwd = SimulatorFixture::kDemoPassword) {
    const bool ok = s.Login(uid, pwd);
    QTest::qWait(100);
    return ok;
}

QStringList ShopRows(const alerts::TFrmMediaInfo& dialog) {
    QStringList rows;
    for (const alerts::TFrMediaItem* row : dialog.Rows())
        rows << row->objectName() + u' ' + row->ShownName();
    return rows;
}

// Opens "운영정보" with the settings tab's button, notes the rows and closes it with a key.
QStringList OpenShopDialog(DeskSession& s, bool* dimmed) {
    s.main().SelectTab(Main::ConfigTab);
    QWidget* button = s.main().ConfigPage()->findChild<QWidget*>(u"btnShopSetting"_s);
    auto* dialog = s.main().findChild<alerts::TFrmMediaInfo*>();
    if (!button || !dialog)
        return {u"no button or dialog"_s};
    QStringList rows;
    WhenShown<alerts::TFrmMediaInfo>(dialog, [&](alerts::TFrmMediaInfo* window) {
        rows = ShopRows(*window);
        *dimmed = desk::frmBlackLayer->isVisible();
        QTest::keyClick(window, Qt::Key_Space);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return rows;
}

} // namespace

class TestDeskInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void tutorialAfterTheFirstLoginOnly() {
        DeskSession s;
        QVERIFY(s.started);
        s.realTutorial = true;
        s.Open();
        QVERIFY(AppInfo->TutorialVersion().isEmpty());
        auto* tutorial = s.main().findChild<alerts::TFrmTutorial*>();
        QVERIFY(tutorial);
        TutorialSeen seen;
        CloseTutorialWhenShown(tutorial, seen);

        // The first login shows it over the dim layer; the version is written once it is closed.
        QVERIFY(LoginAndSettle(s));
        QCOMPARE(seen.shown, 1);
        QVERIFY(seen.dimmed);
        QCOMPARE(seen.versionWhileOpen, QString());
        QVERIFY(!desk::frmBlackLayer->isVisible());
        QCOMPARE(AppInfo->TutorialVersion(), ProgramVersionText());
        QCOMPARE(tutorial->ActivePage(), 1);

        // A second login in the same run does not show it.
        CloseTutorialWhenShown(tutorial, seen);
        s.main().LogoutClick();
        QVERIFY(LoginAndSettle(s));
        QCOMPARE(seen.shown, 1);

        // Nor does a later start with the same settings.
        s.windows.reset();
        s.Open();
        tutorial = s.main().findChild<alerts::TFrmTutorial*>();
        CloseTutorialWhenShown(tutorial, seen);
        QCOMPARE(AppInfo->TutorialVersion(), ProgramVersionText());
        QVERIFY(LoginAndSettle(s));
        QCOMPARE(seen.shown, 1);

        // Cleared, it shows again after the next login, on page 0 of this new window.
        AppInfo->SetTutorialVersion(QString());
        s.main().LogoutClick();
        QVERIFY(LoginAndSettle(s));
        QCOMPARE(seen.shown, 2);
        QCOMPARE(AppInfo->TutorialVersion(), ProgramVersionText());
    }

    void versionStaysEmptyWhenNothingWasShown() {
        DeskSession s;
        QVERIFY(s.started);
        s.realTutorial = true;
        s.Open();
        int asked = 0;
        s.main().Links().ShowTutorial = [&](QWidget*) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        };
        QVERIFY(LoginAndSettle(s));
        QCOMPARE(asked, 1);
        QVERIFY(AppInfo->TutorialVersion().isEmpty());
        QVERIFY(!desk::frmBlackLayer->isVisible());
    }

    void shopDialogListsTheLoggedInOwnersShops() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(LoginAndSettle(s));
        bool dimmed = false;
        // Every shop of the table, active or not, in the table's order.
        const QStringList demo{u"Item_3001001 모락치킨 역삼점"_s, u"Item_3001002 모락분식 선릉점"_s,
                               u"Item_3001003 모락피자 삼성점"_s, u"Item_3001004 모락반찬 대치점"_s,
                               u"Item_3001005 모락중화 논현점"_s};
        QCOMPARE(OpenShopDialog(s, &dimmed), demo);
        QVERIFY(dimmed);
        QVERIFY(!desk::frmBlackLayer->isVisible());
        QCOMPARE(OpenShopDialog(s, &dimmed), demo);

        // Another owner's login shows his list.
        s.main().LogoutClick();
        QVERIFY(LoginAndSettle(s, SimulatorFixture::kOtherUid, SimulatorFixture::kOtherPassword));
        QCOMPARE(OpenShopDialog(s, &dimmed), QStringList{u"Item_3002001 가온중화 서초점"_s});
    }

    void shopCountAndButtonDoNotOverlap() {
        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QWidget* page = s.main().ConfigPage();
        auto* count = page->findChild<QLabel*>(u"lbShopCount"_s);
        auto* title = page->findChild<QLabel*>(u"pnShopRowTitle"_s);
        QWidget* button = page->findChild<QWidget*>(u"btnShopSetting"_s);
        QWidget* rider = page->findChild<QWidget*>(u"pnRiderRow"_s);

        // An owner without a business number: the shop row alone, the count in its value column.
        QVERIFY(LoginAndSettle(s, SimulatorFixture::kOtherUid, SimulatorFixture::kOtherPassword));
        s.main().SelectTab(Main::ConfigTab);
        QVERIFY(rider->isHidden());
        QCOMPARE(count->text(), u"1개 업소 주문접수 중"_s);
        QCOMPARE(count->x(), 170);
        QVERIFY(count->geometry().right() < button->x());

        // The demo owner has one: the rider row shares the line and the shop row is half as wide.
        s.main().LogoutClick();
        QVERIFY(LoginAndSettle(s));
        s.main().SelectTab(Main::ConfigTab);
        QVERIFY(!rider->isHidden());
        QCOMPARE(count->text(), u"3개 업소 주문접수 중"_s);
        const int textRight = count->x() + count->fontMetrics().horizontalAdvance(count->text());
        QVERIFY2(textRight < button->x(), qPrintable(u"%1 >= %2"_s.arg(textRight).arg(button->x())));
        QVERIFY(count->geometry().right() < button->x());
        QVERIFY(!count->wordWrap());
        QVERIFY(title->x() + title->fontMetrics().horizontalAdvance(title->text()) < count->x());
        QVERIFY(button->geometry().right() < count->parentWidget()->width());
    }
};

QTEST_MAIN(TestDeskInfo)
#include "test_deskinfo.moc"
