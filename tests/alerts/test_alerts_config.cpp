/*
 * Runs TFrmAlarmConfig through QtTest cases, each seeding a fresh TAlertsEnv's Settings, showing
 * the dialog, acting on it with mouse or key events, then reading back both the widgets and
 * Settings. Because init builds the environment and cleanup drops it, no settings written by one
 * case reach the next. The on/off bits are checked to reach Settings only when the dialog closes.
 * The volume and the sound file are checked to reach Settings as soon as they change. Layout
 * checks cover the dialog's fixed width, its height per shop kind and its centring over an owner
 * window.
 */
#include "AlertsTestEnv.h"
#include "alerts/AlarmConfig.h"
#include "alerts/OnOffPair.h"
#include "alerts/VolumeBar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

using namespace tav;
using namespace tav::alerts;

// QTest runs every private slot as a test, feeding each one from the *_data slot of the same name,
// one row at a time.
class TestAlertsConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls init before and cleanup after every test function and every data row, so each
    // row starts from a new environment.
    void init() { Env = std::make_unique<test::TAlertsEnv>(); }
    void cleanup() { Env.reset(); }

    void showLoadsTheSettings_data();
    void showLoadsTheSettings();
    void centredOverTheOwner_data();
    void centredOverTheOwner();
    void closingWritesTheChosenBits_data();
    void closingWritesTheChosenBits();
    void escapeClosesAndStores();
    void volumeFollowsThePointer_data();
    void volumeFollowsThePointer();
    void choosingASoundStoresItAtOnce();
    void previewStartsAndStops();

private:
    // Finds a child label by object name; the result is nullptr when the dialog has no child of
    // that name.
    QLabel* Panel(TFrmAlarmConfig& w, const QString& name) { return w.findChild<QLabel*>(name); }
    std::unique_ptr<test::TAlertsEnv> Env;
};

void TestAlertsConfig::showLoadsTheSettings_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("shownSound");
    // For "qveatout" the height is 443 plus the waiting row, otherwise 366 plus it; bits 3 sets
    // both bit 0 (new-order alarm) and bit 1 (assign alarm).
    QTest::newRow("riders' shop") << QStringLiteral("qveatout") << 3 << QStringLiteral("noti3.wav")
                                  << 443 + TFrmAlarmConfig::kWaitingRowHeight << QStringLiteral("띵동~");
    QTest::newRow("own delivery") << QStringLiteral("qvs") << 2 << QStringLiteral("noti4.wav")
                                  << 366 + TFrmAlarmConfig::kWaitingRowHeight << QStringLiteral("전화벨");
    // A file name absent from the list leaves the combo with no current line, so its index is
    // negative and its text empty.
    QTest::newRow("unknown sound") << QStringLiteral("qvs") << 0 << QStringLiteral("other.wav")
                                   << 366 + TFrmAlarmConfig::kWaitingRowHeight << QString();
}

void TestAlertsConfig::showLoadsTheSettings() {
    QFETCH(QString, domain);
    QFETCH(int, bits);
    QFETCH(QString, file);
    QFETCH(int, height);
    QFETCH(QString, shownSound);
    // Settings are written before the dialog is built because the dialog reads them when shown.
    Env->Settings->UserInfo().SetActiveDomain(domain);
    Env->Settings->SetUseSoundAlert(bits);
    Env->Settings->SetNotiFileName(file);
    Env->Settings->SetVolume(1234);
    TFrmAlarmConfig w;
    w.show();
    QCOMPARE(w.width(), 348);
    QCOMPARE(w.height(), height);
    // The assign row appears only for the "qveatout" shop kind.
    QCOMPARE(w.IsAssignRowShown(), domain == QLatin1String("qveatout"));
    // Bit value 1 picks between pnAlarmOn and pnAlarmOff, bit value 2 selects pnAssignOn; with
    // bits 2 the off and assign-on panels are selected.
    QCOMPARE(IsOnOffPanelSelected(Panel(w, QStringLiteral("pnAlarmOn"))), (bits & 1) != 0);
    QCOMPARE(IsOnOffPanelSelected(Panel(w, QStringLiteral("pnAlarmOff"))), (bits & 1) == 0);
    QCOMPARE(IsOnOffPanelSelected(Panel(w, QStringLiteral("pnAssignOn"))), (bits & 2) != 0);
    // An empty expected name stands for "no line selected".
    QCOMPARE(w.SoundList()->currentIndex() < 0, shownSound.isEmpty());
    QCOMPARE(w.SoundList()->currentText(), shownSound);
    QCOMPARE(w.VolumeBar()->Position(), 1234);
    // Loading selected a line without choosing it.
    QCOMPARE(Env->Settings->NotiFileName(), file);
}

void TestAlertsConfig::centredOverTheOwner_data() {
    QTest::addColumn<QStringList>("domains"); // the active shop kind at each showing, in order
    QTest::newRow("own delivery, first showing") << QStringList{QStringLiteral("qvs")};
    QTest::newRow("riders' shop after own delivery")
        << QStringList{QStringLiteral("qvs"), QStringLiteral("qveatout")};
    QTest::newRow("own delivery after riders' shop")
        << QStringList{QStringLiteral("qveatout"), QStringLiteral("qvs")};
}

void TestAlertsConfig::centredOverTheOwner() {
    QFETCH(QStringList, domains);
    QWidget owner;
    owner.setGeometry(200, 150, 1000, 700);
    owner.show();
    TFrmAlarmConfig w;
    // One dialog is reused across showings, so each ShowConfig must resize and re-centre for the
    // new shop kind, not keep the last showing's height.
    for (const QString& domain : domains) {
        Env->Settings->UserInfo().SetActiveDomain(domain);
        QRect shown;
        // ShowConfig does not return until the dialog is rejected; the zero-time timer fires
        // inside its event loop, records the geometry while shown and then rejects.
        QTimer::singleShot(0, &w, [&] {
            shown = w.frameGeometry();
            w.reject();
        });
        w.ShowConfig(&owner);
        const QRect g = owner.frameGeometry();
        QCOMPARE(shown.height(),
                 (domain == QLatin1String("qveatout") ? 443 : 366) + TFrmAlarmConfig::kWaitingRowHeight);
        // With an owner 1000 wide at x 200 and a dialog 348 wide, the left edge is g.left() + 500
        // - 174, using the owner's frame rather than client geometry.
        QCOMPARE(shown.left(), g.left() + g.width() / 2 - shown.width() / 2);
        QCOMPARE(shown.top(), g.top() + g.height() / 2 - shown.height() / 2);
    }
}

void TestAlertsConfig::closingWritesTheChosenBits_data() {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("stored");
    QTest::newRow("untouched, own delivery") << QStringLiteral("qvs") << 1 << QStringList() << 1;
    // 31 with new orders switched off clears only bit value 1, giving 30.
    QTest::newRow("new orders off") << QStringLiteral("qveatout") << 31
                                    << QStringList{QStringLiteral("pnAlarmOff")} << 30;
    // 20 is 16 + 4; turning on both alarms adds 1 and 2, giving 23 while 16 and 4 stay.
    QTest::newRow("both on, hidden bits kept")
        << QStringLiteral("qveatout") << 20
        << QStringList{QStringLiteral("pnAlarmOn"), QStringLiteral("pnAssignOn")} << 23;
    // From 9 (8 + 1) the alarm returns on and the assign alarm ends off, so 9 is stored unchanged.
    QTest::newRow("off then on again")
        << QStringLiteral("qveatout") << 9
        << QStringList{QStringLiteral("pnAlarmOff"), QStringLiteral("pnAlarmOn"),
                       QStringLiteral("pnAssignOn"), QStringLiteral("pnAssignOff")}
        << 9;
}

void TestAlertsConfig::closingWritesTheChosenBits() {
    QFETCH(QString, domain);
    QFETCH(int, loaded);
    QFETCH(QStringList, clicks);
    QFETCH(int, stored);
    Env->Settings->UserInfo().SetActiveDomain(domain);
    Env->Settings->SetUseSoundAlert(loaded);
    TFrmAlarmConfig w;
    w.show();
    for (const QString& name : clicks)
        QTest::mouseClick(Panel(w, name), Qt::LeftButton);
    // Panel clicks change only the dialog's state until the close mark is clicked.
    QCOMPARE(Env->Settings->UseSoundAlert(), loaded); // stored on closing, not before
    QTest::mouseClick(w.CloseMark(), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(Env->Settings->UseSoundAlert(), stored);
    // Every panel click leaves "<objectName> is Clicked." in the log.
    for (const QString& name : clicks)
        QVERIFY(Env->NewLog().contains(name + QStringLiteral(" is Clicked.")));
    // The choice survives into the next run's settings.
    Env->Settings.reset();
    QCOMPARE(Env->Env.makeAppInfo()->UseSoundAlert(), stored);
}

void TestAlertsConfig::escapeClosesAndStores() {
    Env->Settings->SetUseSoundAlert(31);
    TFrmAlarmConfig w;
    w.show();
    QTest::mouseClick(Panel(w, QStringLiteral("pnAlarmOff")), Qt::LeftButton);
    // Escape closes the same way as the close mark, so 31 with the alarm switched off is stored as
    // 30.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(Env->Settings->UseSoundAlert(), 30);
}

void TestAlertsConfig::volumeFollowsThePointer_data() {
    QTest::addColumn<int>("pressX");
    QTest::addColumn<bool>("drag");
    QTest::addColumn<int>("dragX");
    QTest::addColumn<int>("volume");
    // The bar is 316 pixels wide; its track runs from x = 9 to x = 307 (the thumb's radius inset).
    QTest::newRow("press in the middle") << 158 << false << 0 << 149 * 65535 / 298;
    // The track's right end, x = 307, maps to the full 65535.
    QTest::newRow("press on the right end") << 307 << false << 0 << 65535;
    // A pointer beyond either end of the track clamps to 65535 or 0.
    QTest::newRow("drag past the right end") << 100 << true << 5000 << 65535;
    QTest::newRow("drag past the left end") << 100 << true << -300 << 0;
}

void TestAlertsConfig::volumeFollowsThePointer() {
    QFETCH(int, pressX);
    QFETCH(bool, drag);
    QFETCH(int, dragX);
    QFETCH(int, volume);
    Env->Settings->SetVolume(12345);
    TFrmAlarmConfig w;
    w.show();
    TVolumeBar* bar = w.VolumeBar();
    QCOMPARE(bar->width(), 316);
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(pressX, y));
    if (drag) {
        const QPointF at(dragX, y);
        // The move event is built by hand so that it carries the held left button in its buttons
        // field.
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    // Release at the press point, not the drag point, so the checked value shows the release does
    // not move the thumb back.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(pressX, y));
    QCOMPARE(bar->Position(), volume);
    QCOMPARE(int(Env->Settings->Volume()), volume); // stored at once
}

void TestAlertsConfig::choosingASoundStoresItAtOnce() {
    Env->Settings->SetNotiFileName(QStringLiteral("noti1.wav"));
    TFrmAlarmConfig w;
    w.show();
    // A line is picked by its shown text; the dialog maps it to its file, here "noti2.wav", and
    // writes it without the dialog closing.
    w.SoundList()->setCurrentIndex(w.SoundList()->findText(QStringLiteral("신나는 마리오")));
    QCOMPARE(Env->Settings->NotiFileName(), QStringLiteral("noti2.wav"));
}

void TestAlertsConfig::previewStartsAndStops() {
    Env->Settings->SetNotiFileName(QStringLiteral("noti4.wav"));
    TFrmAlarmConfig w;
    w.show();
    QTest::mouseClick(w.PreviewButton(), Qt::LeftButton);
    QCOMPARE(w.PreviewPlayer().PlayCount(), 1);
    QCOMPARE(w.PreviewPlayer().FileName(), Env->Resource(QStringLiteral("noti4.wav")));
    // Without audio output the sound may stop at once; the rest of the test then cannot tell a
    // stop by click from a stop by failure.
    if (!w.PreviewPlayer().IsPlaying())
        QSKIP("the sound ended or failed before the second click (no audio output here)");
    QCOMPARE(w.PreviewImage(), QStringLiteral("btn-preview-on"));
    QTest::mouseClick(w.PreviewButton(), Qt::LeftButton);
    QVERIFY(!w.PreviewPlayer().IsPlaying());
    QCOMPARE(w.PreviewImage(), QStringLiteral("btn-preview-off"));
    // The second click only stops playback; the play count stays 1, so no new play was started.
    QCOMPARE(w.PreviewPlayer().PlayCount(), 1);
}

QTEST_MAIN(TestAlertsConfig)
#include "test_alerts_config.moc"
