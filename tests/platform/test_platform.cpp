/*
 * Qt Test cases for the platform layer. initTestCase switches on QStandardPaths test mode, so
 * folders, settings and the autostart entry land in test locations rather than the user's real
 * ones. Each slot sets up and checks one behaviour on its own: folder permissions, free-space
 * lookup, MAC address text, the autostart desktop entry, typed settings reads, the single-instance
 * lock with its front request, and the wave volume listener. The tests that create lasting state
 * undo it at the end (the desk folder tree, the lock file, autorun turned off again), so a rerun
 * starts from the same place.
 */
#include "core/SystemHelpers.h"
#include "platform/AutoStart.h"
#include "platform/Machine.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace tav;
using namespace Qt::StringLiterals;

class TestPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The desk's folders are the owner's alone from its own folder down, also where an older version
    // made them open to everyone; folders elsewhere are narrowed only themselves.
    void privateFoldersFromTheDeskFolderDown() {
        // Keeps permission bits only (mask 0777), or gives -1 when stat fails, so a missing folder
        // can never compare equal to 0700.
        const auto mode = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        // Owner rwx, group and others r-x: 0700 | 0050 | 0005 = 0755, the mode the outside folder
        // is later expected to keep.
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;
        const QString desk = platform::DeskDataFolder();
        QVERIFY(QDir().mkpath(desk + u"/DB"_s));
        QVERIFY(QFile::setPermissions(desk, open) && QFile::setPermissions(desk + u"/DB"_s, open));
        // Recorded before the call, so the check after it proves MakePrivateFolder leaves the
        // local app data folder's mode as it was.
        const int above = mode(platform::GetLocalAppDataPath());

        // The trailing slash must not matter: the folders checked below are named without it, and
        // every level from the desk folder down must end at 0700.
        QVERIFY(platform::MakePrivateFolder(desk + u"/DB/20931/"_s));
        for (const QString& folder : {desk, desk + u"/DB"_s, desk + u"/DB/20931"_s})
            QVERIFY2(mode(folder) == 0700, qPrintable(folder));
        QCOMPARE(mode(platform::GetLocalAppDataPath()), above);

        // A folder outside the desk tree: only the new Log folder is narrowed, and its parent
        // keeps the 0755 it was given.
        QTemporaryDir elsewhere;
        QVERIFY(QFile::setPermissions(elsewhere.path(), open));
        QVERIFY(platform::MakePrivateFolder(elsewhere.filePath(u"Log"_s)));
        QCOMPARE(mode(elsewhere.filePath(u"Log"_s)), 0700);
        QCOMPARE(mode(elsewhere.path()), 0755);
        // Removed so the next run starts again from the open modes set above.
        QVERIFY(QDir(desk).removeRecursively());
    }

    void freeDiskSpace() {
        QTemporaryDir dir;
        QVERIFY(GetFreeDiskSpace(dir.path()) > 0);
        // a file that does not exist yet names the volume of its folder
        const qint64 folder = GetFreeDiskSpace(dir.path());
        const qint64 deeper = GetFreeDiskSpace(dir.filePath(u"not/yet/made.db"_s));
        // The 64 MiB tolerance allows for free space changing between the two calls; a path below
        // folders that do not exist still reads the volume.
        QVERIFY(deeper > 0 && qAbs(deeper - folder) < 64 * 1024 * 1024);
        // An empty path gives -1, not a size.
        QCOMPARE(GetFreeDiskSpace(QString()), qint64(-1));
    }

    void macAddressFormat() {
        // An empty result is accepted for a machine with no address to report; otherwise the text
        // must be six upper-case hex pairs joined by colons.
        const QString mac = GetMacAddress();
        QVERIFY2(mac.isEmpty() ||
                     QRegularExpression(u"^([0-9A-F]{2}:){5}[0-9A-F]{2}$"_s).match(mac).hasMatch(),
                 qPrintable(mac));
    }

    void autoRunEntry() {
        // Not verified, because the first call may find no entry to remove.
        SetAutoRun(false);
        QVERIFY(!IsAutoRunSet());
        QVERIFY(SetAutoRun(true));
        QVERIFY(IsAutoRunSet());
        QFile entry(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    u"/autostart/TaveloOrder.desktop"_s);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The Exec line in the written entry must quote the program path.
        QVERIFY(entry.readAll().contains("Exec=\""));
        QVERIFY(SetAutoRun(false));
        QVERIFY(!IsAutoRunSet());
    }

    void typedReads() {
        QTemporaryDir dir;
        QSettings s(dir.filePath(u"s.ini"_s), QSettings::IniFormat);
        // Surrounding spaces are trimmed, so " 42 " reads as 42; a non-number such as "many" gives
        // the default and clears the present flag.
        s.setValue(u"n"_s, u" 42 "_s);
        s.setValue(u"word"_s, u"many"_s);
        s.setValue(u"list"_s, QStringList{u"a"_s, u"b"_s});
        bool present = true;
        QCOMPARE(platform::ReadInt(s, u"n"_s, 7), 42);
        QCOMPARE(platform::ReadInt(s, u"word"_s, 7, &present), 7);
        QVERIFY(!present);
        QCOMPARE(platform::ReadInt(s, u"absent"_s, 7), 7);
        // The number 42 reads as true. For "many" the default true comes back, so this row cannot
        // tell a parsed value from the default.
        QCOMPARE(platform::ReadBool(s, u"n"_s, false), true);
        QCOMPARE(platform::ReadBool(s, u"word"_s, true), true);
        // A list stored under the key is not text: the default comes back with present cleared.
        QCOMPARE(platform::ReadText(s, u"list"_s, u"d"_s, &present), u"d"_s);
        QVERIFY(!present);
    }

    void singleInstanceAndFrontRequest() {
        const QString name = u"test-instance-%1"_s.arg(QCoreApplication::applicationPid());
        platform::SingleInstance first(name);
        // While the first holder keeps the name, a second tryAcquire fails, and RequestFront then
        // reaches the first holder's frontRequested signal.
        QVERIFY(first.tryAcquire());
        platform::SingleInstance second(name);
        QVERIFY(!second.tryAcquire());
        QSignalSpy front(&first, &platform::SingleInstance::frontRequested);
        QVERIFY(platform::SingleInstance::RequestFront(name));
        QVERIFY(front.wait(5000));
    }

    // The desk takes the lock first and listens once its window is painted: a second start's front
    // request made in between is asked again until the holder listens, and arrives.
    void frontRequestWaitsForTheHolderToListen() {
        const QString name = u"test-late-listen-%1"_s.arg(QCoreApplication::applicationPid());
        platform::SingleInstance first(name);
        QVERIFY(first.tryLock());
        platform::SingleInstance second(name);
        QVERIFY(!second.tryLock());
        QSignalSpy front(&first, &platform::SingleInstance::frontRequested);
        // Stays -1 until RequestFront returns; its bool is stored as 0 or 1, so -1 after 200 ms
        // means the request is still retrying.
        std::atomic<int> reached{-1};
        std::thread asking(
            [&name, &reached] { reached = platform::SingleInstance::RequestFront(name, 5000); });
        QTest::qWait(200);
        QCOMPARE(reached.load(), -1); // still asking
        // Listening only now, after the request has started, is the case under test: the thread's
        // retries must find it within its 5000 ms.
        QVERIFY(first.listen());
        QVERIFY(front.wait(5000));
        asking.join();
        QCOMPARE(reached.load(), 1);
        // Nobody listening at all: the request gives up after its wait.
        platform::SingleInstance silent(name + u"-silent"_s);
        QVERIFY(silent.tryLock());
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!platform::SingleInstance::RequestFront(name + u"-silent"_s, 300));
        // 250 rather than 300 leaves room for timer granularity; what matters is that it waited
        // instead of failing at once.
        QVERIFY(waited.elapsed() >= 250);
    }

    // A lock file left behind by a desk that ended (a crash, or an older version's lock file with its
    // process number) does not keep the next start out; a second holder in the same process is kept out.
    void singleInstanceTakesOverALeftLockFile() {
        const QString name = u"test-left-lock-%1"_s.arg(QCoreApplication::applicationPid());
        const QString path = platform::SingleInstance::LockFilePath(name);
        {
            // A lock file already at the lock path with leftover content; tryAcquire must take it
            // over rather than treat it as held.
            QFile left(path);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("999999\nTavdesk\nhost\n");
        }
        platform::SingleInstance first(name);
        QVERIFY(first.tryAcquire());
        QVERIFY(first.isOwner());
        platform::SingleInstance second(name);
        QVERIFY(!second.tryAcquire());
        // The lock file outlives its holders, so the test removes it.
        QVERIFY(QFile::remove(path));
    }

    void volumeReachesListener() {
        double heard = -1;
        SetWaveVolumeListener([&](double v) { heard = v; });
        // 32767u * 65537u puts 32767 in both 16-bit halves; 32767/65535 ≈ 0.49999, within 0.001 of
        // the 0.5 the listener must hear.
        QVERIFY(SetWaveVolume(32767u * 65537u));
        QVERIFY(qAbs(heard - 0.5) < 0.001);
        // An empty function detaches the listener, so SetWaveVolume(0) must leave heard at 0.5
        // while WaveVolumeFraction follows the new value.
        SetWaveVolumeListener({});
        SetWaveVolume(0);
        QVERIFY(qAbs(heard - 0.5) < 0.001); // detached
        QCOMPARE(WaveVolumeFraction(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
