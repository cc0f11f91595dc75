/*
 * Checks TAppInfo as built by test::TestEnvironment. It covers defaults when no file exists,
 * values read from the installation ini file with clamping and type fallbacks, and user values
 * kept under the Params group of a user settings file. Those user values include an encrypted
 * password, a damaged file set aside, writes held back to once a second per value, printer
 * settings and the server cancel-reason list; TUserInfo's media list is checked last. WriteParams
 * and StoredParam go straight to the user settings file, so StoredParam sees only what TAppInfo
 * has already written.
 */
#include "TestEnvironment.h"
#include "core/AppInfo.h"
#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "platform/Clock.h"
#include "platform/UserSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

class TestAppInfo : public QObject {
    Q_OBJECT

    static void WriteParams(const test::TestEnvironment& env, const QVariantMap& values) {
        // The QSettings is destroyed at the end of the call, which writes the values to the file
        // before TAppInfo is made.
        QSettings s(env.userSettingsFile(), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            s.setValue(u"Params/"_s + it.key(), it.value());
    }
    static QVariant StoredParam(const test::TestEnvironment& env, const QString& name) {
        QSettings s(env.userSettingsFile(), QSettings::IniFormat);
        return s.value(u"Params/"_s + name);
    }

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so standard paths used during the tests
    // are not the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void defaultsWithoutAnyFile() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        QCOMPARE(info->Width(), 0);
        QVERIFY(info->IsDebug());
        QCOMPARE(info->OrderCheckTerm(), 30);
        QCOMPARE(info->ServiceType(), 1);
        QCOMPARE(info->UseSoundAlert(), 31);
        // Sound alert 31 and volume 32767 are the defaults, and the same values return below
        // whenever stored values are damaged or mistyped.
        QCOMPARE(info->Volume(), quint16(32767));
        QCOMPARE(info->NotiFileName(), u"noti1.wav"_s);
        QVERIFY(!info->IsAutoLogin());
        QVERIFY(info->BaseURL().endsWith(u"/v2/"_s));
        QVERIFY(info->EmergencyNoticeURL().endsWith(u"/cache/info/sb/pcnotice_v1.json"_s));
        QVERIFY(info->EmergencyNoticeURL().startsWith(u"https://"_s));
        // The built-in auth key prefix is 21 characters long, the same length the installation
        // settings give below.
        QCOMPARE(info->AuthKeyPrefix().size(), 21);
        QCOMPARE(info->EstimatedTimeList(), (std::vector<int>{30, 40, 50, 60, 90, 120}));
        // The default cancel list has seven entries, including code 6 for 기타 and 17 for 고객취소.
        QCOMPARE(info->ReasonForCancelList().size(), size_t(7));
        QCOMPARE(info->ReasonCancelTextToCode(u"기타"_s), 6);
        QCOMPARE(info->ReasonCancelCodeToText(17), u"고객취소"_s);
        QCOMPARE(info->LoginURL(), info->BaseURL() + u"auth/PC/"_s);
        // The global AppInfo points to the instance just made.
        QCOMPARE(AppInfo, info.get());
    }

    // A malformed settings file is set aside: defaults apply, the alarm is audible, writes work again,
    // and the file is the owner's alone.
    void damagedSettingsFileIsSetAside() {
        test::TestEnvironment env;
        {
            QFile file(env.userSettingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArrayLiteral("[Params\nVolume=\"12\n\x01\xff\xfe garbage [[[\n=\n"));
        }
        auto info = env.makeAppInfo();
        QCOMPARE(info->ServiceType(), 1);
        QCOMPARE(info->UseSoundAlert(), 31);
        QCOMPARE(info->Volume(), quint16(32767));
        QCOMPARE(info->NotiFileName(), u"noti1.wav"_s);
        const QStringList aside =
            QFileInfo(env.userSettingsFile())
                .dir()
                .entryList({QFileInfo(env.userSettingsFile()).fileName() + u".damaged-*"_s});
        // Exactly one set-aside copy, named after the settings file plus .damaged- and a suffix,
        // must exist.
        QCOMPARE(aside.size(), 1);
        QFile log(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(u"UserSettings: damaged settings file set aside as "_s));
        info->SetVolume(1234);
        info.reset();
        QCOMPARE(StoredParam(env, u"Volume"_s).toInt(), 1234);
        // No group or other read or write bits remain on the rewritten settings file.
        QCOMPARE(QFile::permissions(env.userSettingsFile()) &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                      QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // A fresh instance reads the volume written after the damage.
        QCOMPARE(env.makeAppInfo()->Volume(), quint16(1234));
    }

    void iniValues_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("term");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<int>("width");
        QTest::newRow("term 10 clamps to 30")
            << QByteArray("[System Setting]\nOrderCheckTerm=10\n") << 30 << true << 0;
        QTest::newRow("term 45 kept")
            << QByteArray("[System Setting]\nOrderCheckTerm=45\nIsDebug=0\n") << 45 << false << 0;
        QTest::newRow("wrong types give defaults")
            << QByteArray("[System Setting]\nOrderCheckTerm=soon\nIsDebug=maybe\n[UI Design]\nWidth=wide\n")
            << 30 << true << 0;
        QTest::newRow("garbled file")
            << QByteArray("\x00\xff[[[=\n==\n[System Setting\n\xfe=\x01", 28) << 30 << true << 0;
        QTest::newRow("window size") << QByteArray("[UI Design]\nWidth=1280\nHeight=800\n") << 30 << true
                                     << 1280;
    }
    void iniValues() {
        QFETCH(QByteArray, ini);
        QFETCH(int, term);
        QFETCH(bool, debug);
        QFETCH(int, width);
        test::TestEnvironment env;
        env.writeIni(ini);
        auto info = env.makeAppInfo();
        QCOMPARE(info->OrderCheckTerm(), term);
        QCOMPARE(info->IsDebug(), debug);
        QCOMPARE(info->Width(), width);
    }

    void installationSettings() {
        test::TestEnvironment env;
        env.writeIni("[Network Setting]\nBaseUrl=https://127.0.0.1:9443/v2/\nCaFile=/tmp/ca.pem\n"
                     "[Security]\nAuthKeyPrefix=abcdefghijklmnopqrstu\n");
        auto info = env.makeAppInfo();
        // OrderCheckURL is the base URL with ord/PC/ appended.
        QCOMPARE(info->OrderCheckURL(), u"https://127.0.0.1:9443/v2/ord/PC/"_s);
        QCOMPARE(info->CaFile(), u"/tmp/ca.pem"_s);
        QCOMPARE(info->AuthKeyPrefix(), u"abcdefghijklmnopqrstu"_s);
    }

    void autoLogin_data() {
        QTest::addColumn<QVariant>("autoLogin");
        QTest::addColumn<QString>("userId");
        QTest::newRow("absent") << QVariant() << QString();
        QTest::newRow("off") << QVariant(0) << QString();
        QTest::newRow("on") << QVariant(1) << u"owner01"_s;
    }
    void autoLogin() {
        QFETCH(QVariant, autoLogin);
        QFETCH(QString, userId);
        test::TestEnvironment env;
        const QString password = u"비밀pass1"_s;
        QVariantMap params{
            {u"UserId"_s, u"owner01"_s},
            {u"Password"_s, EncryptString(password, TAppInfo::DefaultAuthKeyPrefix() + u"owner01"_s)}};
        if (autoLogin.isValid())
            params.insert(u"AutoLogin"_s, autoLogin);
        WriteParams(env, params);
        auto info = env.makeAppInfo();
        QCOMPARE(info->UserId(), userId);
        // UserId and Password are taken only when AutoLogin is 1; an absent value or 0 leaves both
        // empty.
        QCOMPARE(info->Password(), userId.isEmpty() ? QString() : password);
    }

    void damagedPasswordReadsEmpty() {
        test::TestEnvironment env;
        WriteParams(env,
                    {{u"AutoLogin"_s, 1}, {u"UserId"_s, u"owner01"_s}, {u"Password"_s, u"%%%damaged%%%"_s}});
        auto info = env.makeAppInfo();
        QCOMPARE(info->UserId(), u"owner01"_s);
        // A password that does not decrypt reads as empty, while the user id is still loaded.
        QCOMPARE(info->Password(), QString());
    }

    void settersWriteThrough() {
        test::TestEnvironment env;
        {
            auto info = env.makeAppInfo();
            info->SetIsAutoLogin(true);
            info->SetUserId(u"owner02"_s);
            info->SetPassword(u"pw-2"_s);
            info->SetVolume(1000);
            info->SetUseSoundAlert(5);
            info->SetNotiFileName(u"noti3.wav"_s);
            const QString stored = StoredParam(env, u"Password"_s).toString();
            QVERIFY(!stored.isEmpty() && stored != u"pw-2"_s); // never in the clear
        }
        auto again = env.makeAppInfo();
        // A new instance decrypts the stored password and reads back every value set before.
        QCOMPARE(again->Password(), u"pw-2"_s);
        QCOMPARE(again->Volume(), quint16(1000));
        QCOMPARE(again->UseSoundAlert(), 5);
        QCOMPARE(again->NotiFileName(), u"noti3.wav"_s);

        again->SetPassword(QString());
        QVERIFY(StoredParam(env, u"Password"_s).isValid());
        // Clearing the password writes an empty value; the key stays in the file.
        QCOMPARE(StoredParam(env, u"Password"_s).toString(), QString());
    }

    // A value changed again and again (the volume slider dragged) is written at most once a second,
    // the newest value last; another value is not held back by it; what waits is written at the end.
    void repeatedChangesAreWrittenOncePerSecond() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        QElapsedTimer since;
        since.start();
        info->SetVolume(100);
        // The first change is written at once.
        QCOMPARE(StoredParam(env, u"Volume"_s).toInt(), 100);
        for (int step = 101; step <= 160; ++step)
            info->SetVolume(static_cast<quint16>(step));
        QCOMPARE(info->Volume(), quint16(160));
        // The 60 changes that follow within the second are held: the file still has 100 while the
        // getter already reports 160.
        QCOMPARE(StoredParam(env, u"Volume"_s).toInt(), 100);
        info->SetNotiFileName(u"noti2.wav"_s);
        // Another key is written at once, not held behind the pending volume.
        QCOMPARE(StoredParam(env, u"NotiFileName"_s).toString(), u"noti2.wav"_s);

        QTRY_COMPARE_WITH_TIMEOUT(StoredParam(env, u"Volume"_s).toInt(), 160, 5000);
        // The held value 160 reaches the file about a second after the first write; 900 ms leaves
        // room for timer slack.
        QVERIFY2(since.elapsed() >= 900, qPrintable(QString::number(since.elapsed())));

        info->SetVolume(170); // within a second of the last write: waits
        QCOMPARE(StoredParam(env, u"Volume"_s).toInt(), 160);
        info.reset();
        // Destroying the instance writes the held value 170.
        QCOMPARE(StoredParam(env, u"Volume"_s).toInt(), 170);
    }

    // The start selects the login kind it read: that writes nothing (no settings file at the first
    // start); another kind is written at once.
    void unchangedServiceTypeIsNotWritten() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        info->SetServiceType(1);
        // Selecting the login kind already read is not a change, so no settings file is created.
        QVERIFY(!QFile::exists(env.userSettingsFile()));
        info->SetServiceType(2);
        QCOMPARE(info->ServiceType(), 2);
        // A real change is written at once.
        QCOMPARE(StoredParam(env, u"ServiceType"_s).toInt(), 2);
        info->SetServiceType(1); // a change back within the second: written at the end at the latest
        info.reset();
        QCOMPARE(StoredParam(env, u"ServiceType"_s).toInt(), 1);
    }

    void wrongTypedUserValuesGiveDefaults() {
        test::TestEnvironment env;
        WriteParams(env,
                    {{u"Volume"_s, u"loud"_s}, {u"UseSoundAlert"_s, u"all"_s}, {u"ServiceType"_s, u"x"_s}});
        auto info = env.makeAppInfo();
        QCOMPARE(info->Volume(), quint16(32767));
        QCOMPARE(info->UseSoundAlert(), 31);
        // Values of the wrong type fall back to the same defaults as an absent file.
        QCOMPARE(info->ServiceType(), 1);
    }

    void printerSetting() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        TPrintSetting setting;
        setting.Port = u"untouched"_s;
        QVERIFY(!info->IsPrinterSetted());
        QVERIFY(!info->GetPrintSetting(setting));
        // A failed GetPrintSetting leaves the caller's setting untouched.
        QCOMPARE(setting.Port, u"untouched"_s);

        // Of the numbers, the test checks only 115200 as BaudRate and the last argument, 3, as
        // LineFeed.
        info->SetPrintSetting(u"/dev/ttyS0"_s, 0, 115200, 8, 0, 1, 3);
        QVERIFY(info->IsPrinterSetted());
        QVERIFY(info->GetPrintSetting(setting));
        QCOMPARE(setting.Port, u"/dev/ttyS0"_s);
        QCOMPARE(setting.BaudRate, quint32(115200));
        QCOMPARE(setting.LineFeed, 3);

        // the loader runs at construction when a printer is set up
        TPrintSetting loaded;
        TAppInfo::SetPrinterLoader([&](const TPrintSetting& s) { loaded = s; });
        auto second = env.makeAppInfo();
        // The loader is a static hook, so it is cleared again before later tests make instances.
        TAppInfo::SetPrinterLoader({});
        QCOMPARE(loaded.Port, u"/dev/ttyS0"_s);
    }

    void incompletePrinterSettingIsRefused() {
        test::TestEnvironment env;
        {
            QSettings s(env.userSettingsFile(), QSettings::IniFormat);
            s.setValue(u"Printer/Port"_s, u"COM3"_s);
        }
        auto info = env.makeAppInfo();
        TPrintSetting setting;
        QVERIFY(info->IsPrinterSetted());
        // A port alone counts as a printer being set up, but GetPrintSetting refuses the
        // incomplete setting.
        QVERIFY(!info->GetPrintSetting(setting));
    }

    void cancelCodeList() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        info->ProcessCancelCode(nlohmann::ordered_json::parse(
            R"([{"code":"1","codeName":"A","enabled":"TRUE"},{"code":"x","codeName":null,"enabled":"0"},{"code":7,"codeName":"B"}])"));
        const auto& list = info->ReasonForCancelList();
        // All three entries are kept, even those with bad values.
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(list[0].Code, 1);
        QVERIFY(list[0].Use);
        // A code that is not a number becomes -1, a null name becomes an empty text, and an
        // enabled value of 0 or a missing one means not in use; the string TRUE means in use.
        QCOMPARE(list[1].Code, -1);
        QCOMPARE(list[1].Text, QString());
        QVERIFY(!list[1].Use);
        QCOMPARE(list[2].Code, 7);
        QVERIFY(!list[2].Use);
        info->ProcessCancelCode(nlohmann::ordered_json::array());
        // An empty array empties the list, so a text that was known before has no code and gives
        // -1.
        QCOMPARE(info->ReasonCancelTextToCode(u"기타"_s), -1);
        info->ProcessEstimatedTime();
        // ProcessEstimatedTime replaces the default 30-to-120 list with 20 to 50.
        QCOMPARE(info->EstimatedTimeList(), (std::vector<int>{20, 25, 30, 35, 40, 50}));
    }

    void userInfo() {
        TUserInfo user;
        QVERIFY(user.AddMediaInfo(u"S1"_s, u"가게1"_s, u"17"_s, u"qvs"_s, true));
        QVERIFY(user.AddMediaInfo(u"S2"_s, u"가게2"_s, u"18"_s, u"qveatout"_s, true));
        QVERIFY(user.AddMediaInfo(u"S3"_s, u"가게3"_s, u"x"_s, u"qveatout"_s, true));
        // A second entry with an existing id is refused.
        QVERIFY(!user.AddMediaInfo(u"S1"_s, u"again"_s, u"17"_s, u"qvs"_s, true));
        QCOMPARE(user.ActiveMediaCount(), 1);
        // Only type 17 counts as active here: S2 with 18 and S3 with x do not, so the active
        // domain stays qvs.
        QCOMPARE(user.ActiveDomain(), u"qvs"_s); // type 18 is not active and changes nothing
        QCOMPARE(user.GetMediaName(u"S2"_s), u"가게2"_s);
        // An unknown id is returned as its own name.
        QCOMPARE(user.GetMediaName(u"S9"_s), u"S9"_s);
        QCOMPARE(user.GetMediaId(u"가게3"_s), u"S3"_s);
        QStringList ids;
        user.GetAllMediaIds(ids);
        // All ids come back in the order they were added.
        QCOMPARE(ids, (QStringList{u"S1"_s, u"S2"_s, u"S3"_s}));
        ids.clear();
        user.GetActiveMediaIds(ids);
        QCOMPARE(ids, QStringList{u"S1"_s});
    }
};

QTEST_GUILESS_MAIN(TestAppInfo)
#include "test_appinfo.moc"
