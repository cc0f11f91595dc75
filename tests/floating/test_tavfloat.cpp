/*
 * Tests the floating button TfrmTavfloatMain on a fixed 1920 x 1080 offscreen screen. It covers
 * the placement helpers, the start position read from the settings file, drag snapping, and the
 * line protocol with the desk over a local socket. Each test gets a fresh temporary settings file
 * through the override set in init and cleared in cleanup, so StoredPosition sees only what that
 * test's button wrote. DeskStandIn plays the desk's server, and timer ticks are driven by calling
 * tmVisibleTimer directly. The program test starts the built executable instead.
 */
#include "desk/DeskConstants.h"
#include "floating/FloatWindow.h"
#include "platform/FloatingLink.h"
#include "platform/SingleInstance.h"
#include "platform/UserSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tav;
using floating::TfrmTavfloatMain;
using namespace Qt::StringLiterals;

namespace {

// Where the primary screen leaves room for windows.
QRect PrimaryArea() {
    // primaryScreen may return null when there is no screen; an empty rectangle is returned then.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
// A mouse event at a screen position, as a person's hand gives it.
void SendMouse(QWidget& w, QEvent::Type type, const QPoint& global, Qt::MouseButton button) {
    // Local is global minus the widget's position, so a press at global (400, 300) on a widget at
    // (380, 290) lands at local (20, 10).
    const QPoint local = global - w.pos();
    // A release reports no buttons held, while press, move and double click report the given
    // button as held, which is how a drag with any button is produced.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // For a move the event's own button is NoButton, and only the held set carries the button.
    QMouseEvent event(type, QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers synchronously, so the widget has already moved when it returns, and the
    // next local point is computed from the new position.
    QApplication::sendEvent(&w, &event);
}

// Drags the button by its point (10, 10) so that its top-left corner heads for `to`.
void Drag(QWidget& w, const QPoint& to, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint grip(10, 10);
    SendMouse(w, QEvent::MouseButtonPress, w.pos() + grip, button);
    // from is read after the press, and the four moves interpolate linearly: from (1280, 0)
    // towards (880, 300) the first move puts the grip at (1180, 75) + (10, 10).
    const QPoint from = w.pos();
    for (int step = 1; step <= 4; ++step)
        SendMouse(w, QEvent::MouseMove, from + (to - from) * step / 4 + grip, button);
    // The release is at the target too, so the position after any snapping is what the caller
    // reads.
    SendMouse(w, QEvent::MouseButtonRelease, to + grip, button);
}

// Follows Qt's order for a double click: press, release, double-click event, second release, all
// at (60, 60) inside the button.
void DoubleClick(QWidget& w) {
    const QPoint at = w.pos() + QPoint(60, 60);
    SendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// The desk's socket as a test holds it: it sees every byte the button sends.
struct DeskStandIn {
    // button points to the socket taken by nextPendingConnection, which stays a child of the
    // server.
    QLocalServer server;
    QLocalSocket* button = nullptr;
    // Accumulates every byte from the button and is never cleared, so Count covers the whole test.
    QByteArray received;

    bool Listen(qint64 applicationId, qint64 mainWindowId) {
        const QString name = platform::FloatingLinkName(applicationId, mainWindowId);
        // Clears a stale socket of the same name left by an earlier run, which would otherwise
        // make listen fail.
        QLocalServer::removeServer(name);
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            button = server.nextPendingConnection();
            QObject::connect(button, &QLocalSocket::readyRead, &server,
                             [this] { received += button->readAll(); });
        });
        return server.listen(name);
    }
    void Send(const QByteArray& line) {
        // Needs a connection: button stays null until the button has connected.
        button->write(line);
        button->flush();
    }
    // Counts non-overlapping occurrences of line in everything received so far.
    int Count(const QByteArray& line) const { return received.count(line); }
};
} // namespace

// Slots run in declaration order, each data row with its own init and cleanup.
class TestTavfloat : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_settingsDir;

    QString SettingsFile() const { return m_settingsDir->filePath(u"settings.ini"_s); }
    // Returns (-99999, -99999) when either key is missing from the group, so "nothing written"
    // differs from a stored (0, 0).
    QPoint StoredPosition() const {
        QSettings s(SettingsFile(), QSettings::IniFormat);
        s.beginGroup(QLatin1String(platform::kGroupFloatingButton));
        if (!s.contains(u"Left"_s) || !s.contains(u"Top"_s))
            return {-99999, -99999};
        return {s.value(u"Left"_s).toInt(), s.value(u"Top"_s).toInt()};
    }

private Q_SLOTS:
    void initTestCase() {
        // Redirects standard paths to test locations, so the user's real folders are not touched.
        QStandardPaths::setTestModeEnabled(true);
        // The expected positions below assume the screen that main configures; this stops the run
        // at once if the platform ignored it.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    }
    void init() {
        // Replacing the pointer removes the previous test's folder.
        m_settingsDir = std::make_unique<QTemporaryDir>();
        platform::SetUserSettingsFileOverride(SettingsFile());
    }
    void cleanup() { platform::SetUserSettingsFileOverride(QString()); }

    // The rows agree with x = width * 2 / 3 rounded down: 1366 gives 910, 1024 gives 682, and y
    // stays 0.
    void defaultPosition_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("1920") << 1920 << QPoint(1280, 0);
        QTest::newRow("1366") << 1366 << QPoint(910, 0);
        QTest::newRow("1024") << 1024 << QPoint(682, 0);
    }
    void defaultPosition() {
        QFETCH(int, width);
        QFETCH(QPoint, position);
        QCOMPARE(TfrmTavfloatMain::DefaultPosition(QRect(0, 0, width, 768)), position);
    }

    // Each axis falls back to its default on its own: only Left=300 gives (300, 0), only Top=44
    // gives (1280, 44), and unreadable values give the default (1280, 0).
    void startPosition_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("nothing stored") << QByteArray() << QPoint(1280, 0);
        QTest::newRow("both stored") << "Left=300\nTop=200\n"_ba << QPoint(300, 200);
        QTest::newRow("only Left") << "Left=300\n"_ba << QPoint(300, 0);
        QTest::newRow("only Top") << "Top=44\n"_ba << QPoint(1280, 44);
        QTest::newRow("unreadable") << "Left=abc\nTop=\n"_ba << QPoint(1280, 0);
        // Saved on a second screen that is gone: onto the primary screen's nearest edge.
        QTest::newRow("screen gone, right")
            << "Left=3000\nTop=200\n"_ba << QPoint(PrimaryArea().right() - 119, 200);
        // Top -900 lies above the area, so y becomes the area's top while x 300 stays.
        QTest::newRow("screen gone, above") << "Left=300\nTop=-900\n"_ba << QPoint(300, PrimaryArea().top());
    }
    void startPosition() {
        QFETCH(QByteArray, stored);
        QFETCH(QPoint, position);
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The group header is always written, so "nothing stored" leaves an empty group.
        file.write("[FloatingButton]\n" + stored);
        file.close();
        TfrmTavfloatMain button({});
        button.show();
        // The picture must load for the button to take its 120 x 135 size, and alpha 255 is fully
        // opaque.
        QVERIFY(button.PictureLoaded());
        QCOMPARE(button.pos(), position);
        QCOMPARE(button.size(), QSize(120, 135));
        QCOMPARE(button.ButtonAlpha(), 255);
    }

    // The screens are a 1920 x 1080 primary at the origin and a 1280 x 1024 screen to its right,
    // with 1040 of available height. A window touching a screen keeps its place, so 1870 to 1990
    // stays. One off every screen is clamped into the area: x 4000 becomes 1920 - 120 = 1800, and
    // y 2000 becomes 1040 - 135 = 905.
    void placeOnScreens_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("on the primary screen") << QRect(300, 200, 120, 135) << QPoint(300, 200);
        QTest::newRow("on the second screen") << QRect(2000, 100, 120, 135) << QPoint(2000, 100);
        QTest::newRow("partly on a screen stays") << QRect(1870, 100, 120, 135) << QPoint(1870, 100);
        QTest::newRow("right of every screen") << QRect(4000, 500, 120, 135) << QPoint(1800, 500);
        QTest::newRow("left of every screen") << QRect(-500, 2000, 120, 135) << QPoint(0, 1040 - 135);
    }
    void placeOnScreens() {
        QFETCH(QRect, window);
        QFETCH(QPoint, position);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(TfrmTavfloatMain::PlaceOnScreens(window, screens, QRect(0, 0, 1920, 1040)), position);
    }

    // A 64-bit number, optionally in a pair of double quotes, is read; 94489280518 needs more than
    // 32 bits. Text, empty input or a lone opening quote give -1.
    void readHandle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("handle");
        QTest::newRow("plain") << u"12345"_s << qint64(12345);
        QTest::newRow("quoted") << u"\"67\""_s << qint64(67);
        QTest::newRow("large") << u"94489280518"_s << qint64(94489280518);
        QTest::newRow("text") << u"abc"_s << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
        QTest::newRow("half quoted") << u"\"12"_s << qint64(-1);
    }
    void readHandle() {
        QFETCH(QString, text);
        QFETCH(qint64, handle);
        QCOMPARE(TfrmTavfloatMain::ReadHandle(text), handle);
    }

    // Handles come only from exactly two arguments, and one or three give -1 for both. Each is
    // read on its own, so an unreadable second leaves the first at 11.
    void argumentCount_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<qint64>("application");
        QTest::addColumn<qint64>("main");
        QTest::newRow("two") << QStringList{u"11"_s, u"22"_s} << qint64(11) << qint64(22);
        QTest::newRow("one") << QStringList{u"11"_s} << qint64(-1) << qint64(-1);
        QTest::newRow("three") << QStringList{u"11"_s, u"22"_s, u"33"_s} << qint64(-1) << qint64(-1);
        QTest::newRow("second unreadable") << QStringList{u"11"_s, u"x"_s} << qint64(11) << qint64(-1);
    }
    void argumentCount() {
        QFETCH(QStringList, arguments);
        QFETCH(qint64, application);
        QFETCH(qint64, main);
        TfrmTavfloatMain button(arguments);
        QCOMPARE(button.ApplicationHandle(), application);
        QCOMPARE(button.MainWindowHandle(), main);
    }

    void withoutArguments() {
        // a running desk (its instance lock) keeps a button without arguments alive
        auto desk = std::make_unique<platform::SingleInstance>(QLatin1String(desk::kInstanceLockName));
        // Holding the desk's instance lock makes this process count as a running desk for the
        // button.
        QVERIFY(desk->tryAcquire());
        TfrmTavfloatMain button({});
        QSignalSpy closed(&button, &TfrmTavfloatMain::Closed);
        button.show();
        QCOMPARE(button.pos(), QPoint(1280, 0));
        Drag(button, QPoint(880, 300), Qt::RightButton); // any button drags
        QCOMPARE(button.pos(), QPoint(880, 300));
        Drag(button, QPoint(700, 420), Qt::MiddleButton);
        QCOMPARE(button.pos(), QPoint(700, 420));
        DoubleClick(button); // nothing to tell: it stays
        QCOMPARE(button.ButtonAlpha(), 255);
        QVERIFY(button.isVisible());
        // Calls the timer slot in place of waiting, so each tick is one deterministic step.
        button.tmVisibleTimer();
        QCOMPARE(closed.count(), 0);
        QVERIFY(button.isVisible());
        QCOMPARE(StoredPosition(), QPoint(-99999, -99999)); // nothing written while it runs
        // the desk goes: the next tick closes the button, which writes where it stood
        desk.reset();
        button.tmVisibleTimer();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!button.isVisible());
        // The last drag target is written only when the button closes.
        QCOMPARE(StoredPosition(), QPoint(700, 420));
    }

    // Rows show a 5-pixel snap: within 5 pixels of an edge, or past it, the button lands on the
    // edge, and at 6 it stays. Right edge 1920 - 120 = 1800, so 1795 snaps and 1794 stays; bottom
    // 1080 - 135 = 945, so 941 snaps and 939 stays. The corner (1802, 943) snaps on both axes to
    // (1800, 945).
    void snapping_data() {
        // the screen is 1920 x 1080, the button 120 x 135
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QPoint>("landed");
        QTest::newRow("middle") << QPoint(800, 500) << QPoint(800, 500);
        QTest::newRow("left 5") << QPoint(5, 500) << QPoint(0, 500);
        QTest::newRow("left 6") << QPoint(6, 500) << QPoint(6, 500);
        QTest::newRow("left beyond") << QPoint(-4, 500) << QPoint(0, 500);
        QTest::newRow("top 3") << QPoint(800, 3) << QPoint(800, 0);
        QTest::newRow("top 6") << QPoint(800, 6) << QPoint(800, 6);
        QTest::newRow("right 5") << QPoint(1920 - 120 - 5, 500) << QPoint(1800, 500);
        QTest::newRow("right 6") << QPoint(1920 - 120 - 6, 500) << QPoint(1794, 500);
        QTest::newRow("bottom 4") << QPoint(800, 1080 - 135 - 4) << QPoint(800, 945);
        QTest::newRow("bottom 6") << QPoint(800, 1080 - 135 - 6) << QPoint(800, 939);
        QTest::newRow("corner") << QPoint(1802, 1078 - 135) << QPoint(1800, 945);
    }
    // The button starts at (1280, 0), and the release point of the four-step drag decides the
    // snap.
    void snapping() {
        QFETCH(QPoint, target);
        QFETCH(QPoint, landed);
        TfrmTavfloatMain button({});
        button.show();
        Drag(button, target);
        QCOMPARE(button.pos(), landed);
    }

    // The button connects to the name built from handles 4321 and 77 and announces itself with a
    // SHOWN line carrying its native window id.
    void talksToTheDesk() {
        DeskStandIn desk;
        QVERIFY(desk.Listen(4321, 77));
        TfrmTavfloatMain button({u"4321"_s, u"77"_s});
        QSignalSpy closed(&button, &TfrmTavfloatMain::Closed);
        button.show();
        // The cast makes the expected text the decimal number of the window id.
        const QByteArray shown = "SHOWN " + QByteArray::number(static_cast<qint64>(button.winId())) + "\n";
        // QTRY_ waits with the event loop running, so the socket can connect and deliver.
        QTRY_COMPARE(desk.Count(shown), 1);

        // the desk in front hides the button at the next tick; another program in front shows it
        desk.Send("ACTIVE 1\n");
        // ACTIVE 1 only records that the desk is in front; visibility changes at the next tick.
        QTRY_VERIFY(button.DeskActive());
        QVERIFY(button.isVisible()); // not before the tick
        button.tmVisibleTimer();
        QCOMPARE(button.ButtonAlpha(), 0);
        QVERIFY(!button.isVisible());
        desk.Send("ACTIVE 0\n");
        QTRY_VERIFY(!button.DeskActive());
        button.tmVisibleTimer();
        QCOMPARE(button.ButtonAlpha(), 255);
        QVERIFY(button.isVisible());

        // a double click asks the desk to the front and hides the button until a tick finds another
        // program in front
        DoubleClick(button);
        // The double click sends SETACTIVE 1 and hides the button at once.
        QTRY_COMPARE(desk.Count("SETACTIVE 1\n"), 1);
        QVERIFY(!button.isVisible());
        button.tmVisibleTimer();
        QVERIFY(button.isVisible());
        // Showing again does not repeat the SHOWN line.
        QCOMPARE(desk.Count(shown), 1);

        // the desk's close request ends it, position saved
        Drag(button, QPoint(500, 300));
        desk.Send("CLOSE\n");
        QTRY_COMPARE(closed.count(), 1);
        // The CLOSE line saves the position of the last drag.
        QCOMPARE(StoredPosition(), QPoint(500, 300));
    }

    // Closing must also happen while the button is hidden.
    void endsWhenTheDeskSocketCloses() {
        DeskStandIn desk;
        QVERIFY(desk.Listen(4322, 78));
        TfrmTavfloatMain button({u"4322"_s, u"78"_s});
        QSignalSpy closed(&button, &TfrmTavfloatMain::Closed);
        button.show();
        // The match needs a newline before SHOWN, so it passes only once another line has come
        // first.
        QTRY_VERIFY(desk.received.contains("\nSHOWN "));
        // hidden at that moment: it still closes and saves
        desk.Send("ACTIVE 1\n");
        QTRY_VERIFY(button.DeskActive());
        button.tmVisibleTimer();
        QVERIFY(!button.isVisible());
        QCOMPARE(closed.count(), 0);
        // abort drops the connection without flushing, and closing the server leaves nothing to
        // reconnect to.
        desk.button->abort();
        desk.server.close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 2000); // by its own timer
        // Never dragged, so the default (1280, 0) is what gets stored.
        QCOMPARE(StoredPosition(), QPoint(1280, 0));
    }

    // Nothing listens on the name for 4323 and 79, so the first tick closes the button.
    void noDeskAtThatAddress() {
        TfrmTavfloatMain button({u"4323"_s, u"79"_s});
        QSignalSpy closed(&button, &TfrmTavfloatMain::Closed);
        button.show();
        button.tmVisibleTimer();
        QCOMPARE(closed.count(), 1);
    }

    // The real program, with a test server standing in for the desk.
    void program_data() {
        QTest::addColumn<bool>("byCloseLine");
        QTest::newRow("desk closes its socket") << false;
        QTest::newRow("desk sends CLOSE") << true;
    }
    void program() {
        QFETCH(bool, byCloseLine);
        // The executable is looked up in the folder named by an environment variable; QVERIFY2
        // prints the path if it is absent.
        const QString program = QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(u"Tavfloat"_s);
        QVERIFY2(QFile::exists(program), qPrintable(program));
        QTemporaryDir config;
        DeskStandIn desk;
        QVERIFY(desk.Listen(5555, 66));
        QProcess tavfloat;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the child's settings at a temporary folder, read back at the end.
        env.insert(u"XDG_CONFIG_HOME"_s, config.path());
        // The first line the desk receives must repeat this value after TOKEN.
        env.insert(QLatin1String(platform::kFloatingTokenVariable), u"00112233445566778899aabbccddeeff"_s);
        tavfloat.setProcessEnvironment(env);
        // The child's output goes straight to the test log.
        tavfloat.setProcessChannelMode(QProcess::ForwardedChannels);
        tavfloat.start(program, {u"5555"_s, u"66"_s});
        QVERIFY(tavfloat.waitForStarted());
        // Allows up to 10 seconds for two complete lines.
        QTRY_VERIFY_WITH_TIMEOUT(desk.received.count('\n') >= 2, 10000);
        // first the token from its environment, then the handshake
        const QList<QByteArray> lines = desk.received.split('\n');
        QCOMPARE(lines[0], "TOKEN 00112233445566778899aabbccddeeff"_ba);
        // The handshake is exactly two space-separated words, the second a number.
        const QList<QByteArray> words = lines[1].split(' ');
        QCOMPARE(words.size(), 2);
        QCOMPARE(words[0], "SHOWN"_ba);
        bool numeric = false;
        words[1].toLongLong(&numeric);
        QVERIFY(numeric);
        QTest::qWait(1500); // a tick or more: the handshake came once
        QCOMPARE(desk.Count("SHOWN "), 1);
        QCOMPARE(tavfloat.state(), QProcess::Running);

        // Measures from the desk's end to the program's exit, for the log line below.
        QElapsedTimer gone;
        gone.start();
        if (byCloseLine) {
            desk.Send("CLOSE\n");
        } else {
            desk.button->abort(); // as when the desk is killed
            desk.server.close();
        }
        // The program must exit normally within 3 seconds of either way of ending.
        QVERIFY(tavfloat.waitForFinished(3000));
        qInfo("Tavfloat ended %lld ms after the desk's end", static_cast<long long>(gone.elapsed()));
        QCOMPARE(tavfloat.exitStatus(), QProcess::NormalExit);
        // The child's settings file under the temporary config folder must hold the default
        // position, since nothing moved the button.
        QSettings stored(config.filePath(u"Pelmora/DADurar.conf"_s), QSettings::IniFormat);
        QCOMPARE(stored.value(u"FloatingButton/Left"_s).toInt(), 1280);
        QCOMPARE(stored.value(u"FloatingButton/Top"_s).toInt(), 0);
    }
};

// The offscreen platform reads its screens from the JSON file named in QT_QPA_PLATFORM, which must
// be set before QApplication is built. dir lives until main returns, and 1 is returned if the file
// cannot be written.
int main(int argc, char* argv[]) {
    // A 1920-pixel screen for the button (the offscreen platform's own is smaller).
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens":[{"name":"Screen","x":0,"y":0,"width":1920,"height":1080,)"
               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestTavfloat test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tavfloat.moc"
