#include "DeskTestSupport.h"
#include "KeychainSteps.h"
#include "desk/KeychainJob.h"
#include "desk/PasswordVault.h"

#include <QLabel>
#include <QStandardPaths>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;
using TOutcome = desk::TKeychainAnswer::TOutcome;

// The remembered password in a real GNOME keyring, in a D-Bus session of this test's own
// (tests/support/keyring-session.sh starts and stops both).
class TestDeskKeychain : public QObject {
    Q_OBJECT

    static desk::TKeychainAnswer Read(const QString& key) {
        return Finished(desk::KeychainRead(key)).value_or(desk::TKeychainAnswer{});
    }
    static int OutcomeOf(const QString& key) { return int(Read(key).Outcome); }
    static QString Recalled(desk::TPasswordVault& vault, const TSessionKeeper& login, const QString& id) {
        return Finished(vault.Recall(login.Guard(u"test"_s), id)).value_or(u"(no answer)"_s);
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void storesReadsAndForgets() {
        TestEnvironment env;
        auto info = env.makeAppInfo();
        TSessionKeeper login;
        desk::TPasswordVault vault;
        QCOMPARE(Recalled(vault, login, u"owner01"_s), QString());

        QVERIFY(Finished(Ended(vault.Remember(login.Guard(u"test"_s), {}, u"owner01"_s, u"비밀pass1"_s))));
        QVERIFY(!vault.KeptInSettingsFile());
        const desk::TKeychainAnswer stored = Read(u"owner01"_s);
        QCOMPARE(int(stored.Outcome), int(TOutcome::Done));
        QCOMPARE(stored.Secret, u"비밀pass1"_s);
        info.reset(); // written out: the settings file holds no form of it
        QCOMPARE(StoredPasswordValue(env), QString());

        // a later start finds it in the keychain alone
        info = env.makeAppInfo();
        QVERIFY(info->Password().isEmpty());
        QCOMPARE(Recalled(vault, login, u"owner01"_s), u"비밀pass1"_s);

        // another owner remembered: the first one's entry goes
        QVERIFY(
            Finished(Ended(vault.Remember(login.Guard(u"test"_s), u"owner01"_s, u"owner02"_s, u"pw-2"_s))));
        QCOMPARE(OutcomeOf(u"owner01"_s), int(TOutcome::NotFound));
        QCOMPARE(Read(u"owner02"_s).Secret, u"pw-2"_s);

        QVERIFY(Finished(Ended(vault.Forget({u"owner02"_s}))));
        QCOMPARE(OutcomeOf(u"owner02"_s), int(TOutcome::NotFound));
    }

    // Through the desk as main() builds it: a password an earlier version stored moves into the
    // keychain at the auto-login, the next start logs in from the keychain, the logout forgets it.
    void deskMovesStoredPasswordIntoKeychain() {
        DeskSession s;
        QVERIFY(s.started);
        const QString password = QString::fromLatin1(SimulatorFixture::kDemoPassword);
        {
            auto info = s.env.makeAppInfo();
            info->SetIsAutoLogin(true);
            info->SetUserId(u"demo"_s);
            info->SetPassword(password);
        }
        QVERIFY(!StoredPasswordValue(s.env).isEmpty());

        s.Open();
        QTRY_COMPARE_WITH_TIMEOUT(s.main().CurrentPage(), int(Main::MainPage), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(StoredPasswordValue(s.env), QString(), 15000);
        QCOMPARE(Read(u"demo"_s).Secret, password);
        s.main().SelectTab(Main::ConfigTab);
        QVERIFY(s.main().ConfigPage()->findChild<QLabel*>(u"lbPasswordNote"_s)->isHidden());

        s.windows.reset();
        QCOMPARE(StoredPasswordValue(s.env), QString());
        s.Open();
        QTRY_COMPARE_WITH_TIMEOUT(s.main().CurrentPage(), int(Main::MainPage), 30000);
        QCOMPARE(s.main().PasswordEdit()->text(), password);

        s.main().LogoutClick();
        QTRY_COMPARE_WITH_TIMEOUT(OutcomeOf(u"demo"_s), int(TOutcome::NotFound), 15000);
        QCOMPARE(StoredPasswordValue(s.env), QString());
    }
};

QTEST_MAIN(TestDeskKeychain)
#include "test_deskkeychain.moc"
