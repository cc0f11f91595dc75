/*
 * Tests the emergency-notice check and its popup against a local simulator that serves the notice
 * document; the simulator is started once for the whole test case. Before each test, init fixes
 * the clock at kNow and builds a new popup and a TEmergencyNoticeCheck. Its TNoticeHost callbacks
 * and the popup's URL opener only append to HostCalls, so tests compare the recorded order of host
 * actions. CheckAndAnswer runs the coroutine check to its end while a timer clicks a popup button
 * once the popup is visible. The cases cover the start/end window, when a document is examined
 * again, button layouts, landing types, which links are opened, closing the desk, the close timer,
 * https-only fetching and the allowed link hosts.
 */
#include "AlertsTestEnv.h"
#include "SimulatorFixture.h"
#include "alerts/EmergencyNotice.h"
#include "desk/MainWindow.h"

#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

using namespace tav;
using namespace tav::alerts;
using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

// 2026-12-15 12:00:00 in Seoul.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), QTimeZone("Asia/Seoul"));

// Builds one entry of Btn_List; Land_Url is added only when a url is given.
Json Button(const char* caption, const char* landType, const char* url = nullptr) {
    Json b = {{"Btn_Nm", caption}, {"Land_Ty", landType}};
    if (url)
        b["Land_Url"] = url;
    return b;
}

// Times are taken as JSON values so a test can pass text, a number or null; the default is one
// "continue" button.
Json Notice(const Json& start, const Json& end,
            const Json& buttons = Json::array({Button("확인", "continue")})) {
    return Json{{"Title", "긴급 공지"},
                {"Content", "서버 점검으로 주문 접수가 잠시 지연될 수 있습니다."},
                {"Unix_Tm_S", start},
                {"Unix_Tm_E", end},
                {"Btn_List", buttons}};
}

// Seconds since the epoch at `offset` seconds from kNow; At(-60) is one minute before it.
qint64 At(qint64 offset) {
    return kNow.toSecsSinceEpoch() + offset;
}

// Lets the events run until `task` has ended (its fetches run on workers); false after 20 s.
bool Await(const QCoro::Task<>& task) {
    // qWaitFor keeps processing events while polling, so the task's continuations can run.
    return QTest::qWaitFor([&task] { return task.isReady(); }, 20000);
}

} // namespace

class TestAlertsNotice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { Sim.reset(); }
    void init();
    void cleanup();

    void timeWindow_data();
    void timeWindow();
    void documentWithoutTimesIsExaminedAgain();
    void buttonLayouts_data();
    void buttonLayouts();
    void landingTypes_data();
    void landingTypes();
    void onlyWebAddressesAreOpened_data();
    void onlyWebAddressesAreOpened();
    void closeEndsTheDeskWithoutTheQuestion();
    void closeCheckWaitsUntilAfterTheEnd();
    void noticeOverPlainHttpIsRefused();
    void noticeLinkHosts_data();
    void noticeLinkHosts();

private:
    // Runs the check to its end; the popup, when it opens, is answered by clicking button `answer`
    // (0..2). True when the popup was shown.
    bool CheckAndAnswer(int answer = 1) { return CheckAndAnswer(*Check, answer); }
    bool CheckAndAnswer(TEmergencyNoticeCheck& check, int answer);

    // Sim lives for the whole test case; every other member is rebuilt in init and dropped in
    // cleanup.
    std::unique_ptr<test::SimulatorFixture> Sim;
    std::unique_ptr<test::TAlertsEnv> Env;
    std::unique_ptr<platform::FixedClock> Clock;
    std::unique_ptr<platform::ScopedClock> Scoped;
    std::unique_ptr<TfrmEmergencyPopup> Popup;
    std::unique_ptr<TEmergencyNoticeCheck> Check;
    QStringList HostCalls;
    // Set by the answering timer to what IsNoticeShowing reported while the popup was visible.
    bool FlagWhileShown = false;
};

void TestAlertsNotice::initTestCase() {
    test::SimulatorFixture::Options options;
    options.NoticeHttp =
        true; // the notice over HTTPS, checked against the simulator's authority; HTTP refused
    Sim = std::make_unique<test::SimulatorFixture>(options);
    QString error;
    QVERIFY2(Sim->Start(&error), qPrintable(error));
}

void TestAlertsNotice::init() {
    // The environment writes its Pref.ini through the simulator, so the desk's settings point at
    // it.
    Env = std::make_unique<test::TAlertsEnv>([this](const QString& ini) { QVERIFY(Sim->WritePrefIni(ini)); });
    Clock = std::make_unique<platform::FixedClock>(kNow);
    // ScopedClock makes the fixed clock the one the code under test reads until it is destroyed.
    Scoped = std::make_unique<platform::ScopedClock>(*Clock);
    Popup = std::make_unique<TfrmEmergencyPopup>();
    HostCalls.clear();
    TNoticeHost host;
    // Each host action only appends its name, so a test sees which ran and in what order.
    host.ShowDimLayer = [this] { HostCalls << QStringLiteral("dim"); };
    host.HideDimLayer = [this] { HostCalls << QStringLiteral("undim"); };
    host.CloseAllTray = [this] { HostCalls << QStringLiteral("trays"); };
    host.CloseDeskWithoutQuestion = [this] { HostCalls << QStringLiteral("close desk"); };
    Check = std::make_unique<TEmergencyNoticeCheck>(*Popup, host);
    Popup->SetUrlOpener([this](const QString& url) { HostCalls << QStringLiteral("open ") + url; });
    // A document left over from an earlier test would change what the first check finds.
    QVERIFY(Sim->ClearNotice());
}

void TestAlertsNotice::cleanup() {
    // Teardown is the reverse of construction: Check holds the popup and Scoped holds the clock,
    // so each goes before what it refers to.
    Check.reset();
    Popup.reset();
    Scoped.reset();
    Clock.reset();
    Env.reset();
}

bool TestAlertsNotice::CheckAndAnswer(TEmergencyNoticeCheck& check, int answer) {
    bool shown = false;
    QTimer answerer;
    answerer.setInterval(5);
    // Polls every 5 ms; with Popup as context the connection ends with the popup.
    connect(&answerer, &QTimer::timeout, Popup.get(), [this, &check, &answerer, answer, &shown] {
        if (!Popup->isVisible())
            return;
        answerer.stop();
        shown = true;
        FlagWhileShown = check.IsNoticeShowing();
        // Only the first visible poll clicks, since the timer is stopped before the click.
        QTest::mouseClick(Popup->Buttons()[size_t(answer)].Label, Qt::LeftButton);
    });
    answerer.start();
    const bool ended = Await(check.CheckEmergencyNotice());
    // qVerify is called directly because QVERIFY's early return does not fit a function returning
    // bool.
    QTest::qVerify(ended, "ended", "the check did not end", __FILE__, __LINE__);
    return shown;
}

void TestAlertsNotice::timeWindow_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("shown");
    // Start 60 s ahead: the window has not opened, so nothing shows.
    QTest::newRow("not yet") << QString::number(At(60)) << QString::number(At(600)) << false;
    QTest::newRow("open") << QString::number(At(-60)) << QString::number(At(600)) << true;
    QTest::newRow("open, times as numbers") << QStringLiteral("#") + QString::number(At(-60))
                                            << QStringLiteral("#") + QString::number(At(600)) << true;
    // The end is exclusive: a notice ending exactly now is not shown.
    QTest::newRow("now equal to the end") << QString::number(At(-600)) << QString::number(At(0)) << false;
    QTest::newRow("ended") << QString::number(At(-600)) << QString::number(At(-1)) << false;
    // 4294967296 is 2^32, one past the 32-bit range, so the end is rejected and nothing shows.
    QTest::newRow("end not a 32-bit number")
        << QString::number(At(-60)) << QStringLiteral("4294967296") << false;
}

void TestAlertsNotice::timeWindow() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, shown);
    // "#" marks a time published as a JSON number rather than a text.
    auto value = [](const QString& t) {
        return t.startsWith(QLatin1Char('#')) ? Json(t.mid(1).toLongLong()) : Json(t.toStdString());
    };
    const std::string text = Notice(value(start), value(end)).dump();
    QVERIFY(Sim->SetNotice(text));

    FlagWhileShown = false;
    QCOMPARE(CheckAndAnswer(), shown);
    // The document text is recorded as examined whether or not it was shown.
    QCOMPARE(Check->LastNoticeText(), QString::fromStdString(text));
    QVERIFY(!Check->IsNoticeShowing());
    if (shown) {
        QVERIFY(FlagWhileShown);
        // Showing dims the desk and closes the trays; answering undims it.
        QCOMPARE(HostCalls,
                 (QStringList{QStringLiteral("dim"), QStringLiteral("trays"), QStringLiteral("undim")}));
        QVERIFY(Env->NewLog().contains(QStringLiteral("EmergencyPopup.ShowNotice: 긴급 공지")));
    } else {
        QVERIFY(HostCalls.isEmpty());
    }

    // The same document is examined once per run, even when its window opens later.
    Clock->set(QDateTime::fromSecsSinceEpoch(At(100)));
    QVERIFY(!CheckAndAnswer());
    // A changed document is examined again.
    QVERIFY(Sim->SetNotice(Notice(Json(std::to_string(At(90))), Json(std::to_string(At(900)))).dump()));
    QVERIFY(CheckAndAnswer());
}

void TestAlertsNotice::documentWithoutTimesIsExaminedAgain() {
    // Nothing published: the simulator answers 404 and the desk reads an error envelope.
    QVERIFY(!CheckAndAnswer());
    QVERIFY(Check->LastNoticeText().isEmpty());
    // A null end keeps the document unrecorded, and so does a JSON array, so both are looked at
    // again on the next check.
    Json partial = Notice(Json(std::to_string(At(-60))), Json());
    QVERIFY(Sim->SetNotice(partial.dump()));
    QVERIFY(!CheckAndAnswer());
    QVERIFY(Check->LastNoticeText().isEmpty());
    QVERIFY(Sim->SetNotice("[1, 2]"));
    QVERIFY(!CheckAndAnswer());
    QVERIFY(Check->LastNoticeText().isEmpty());
    // Once the times are there the same run shows it.
    partial["Unix_Tm_E"] = std::to_string(At(60));
    QVERIFY(Sim->SetNotice(partial.dump()));
    QVERIFY(CheckAndAnswer());
}

void TestAlertsNotice::buttonLayouts_data() {
    // "before" sets up an earlier notice whose button state the second one may inherit.
    QTest::addColumn<int>("before"); // buttons of a notice shown earlier; 0: none
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("visible");   // one letter per button, left to right: V shown, - hidden
    QTest::addColumn<QString>("captions");  // of the shown buttons
    QTest::addColumn<QList<int>>("widths"); // of the shown buttons
    QTest::addColumn<QString>("colours");
    // One button fills the 322-wide area in the middle slot.
    QTest::newRow("one") << 0 << 1 << QStringLiteral("-V-") << QStringLiteral("a") << QList<int>{322}
                         << QStringLiteral("#888888");
    // Two buttons take the outer slots; 2 × 156 = 312 leaves 10 pixels between them.
    QTest::newRow("two") << 0 << 2 << QStringLiteral("V-V") << QStringLiteral("ab") << QList<int>{156, 156}
                         << QStringLiteral("#A7A7A7 #484848");
    QTest::newRow("three") << 0 << 3 << QStringLiteral("VVV") << QStringLiteral("abc")
                           << QList<int>{104, 104, 104} << QStringLiteral("#A7A7A7 #A7A7A7 #A7A7A7");
    // Four buttons are laid out like one, showing only the first caption.
    QTest::newRow("four") << 0 << 4 << QStringLiteral("-V-") << QStringLiteral("a") << QList<int>{322}
                          << QStringLiteral("#888888");
    // A notice with no Btn_List shows all three slots captioned "취소".
    QTest::newRow("no list") << 0 << -1 << QStringLiteral("VVV") << QStringLiteral("취소취소취소")
                             << QList<int>{104, 104, 104} << QStringLiteral("#A7A7A7 #A7A7A7 #A7A7A7");
    // The buttons keep what the earlier notice gave them, but not its one wide middle button.
    QTest::newRow("no list after one button")
        << 1 << -1 << QStringLiteral("VVV") << QStringLiteral("취소a취소") << QList<int>{104, 104, 104}
        << QStringLiteral("#A7A7A7 #888888 #A7A7A7");
    QTest::newRow("no list after two buttons")
        << 2 << -1 << QStringLiteral("VVV") << QStringLiteral("a취소b") << QList<int>{104, 104, 104}
        << QStringLiteral("#A7A7A7 #A7A7A7 #484848");
}

void TestAlertsNotice::buttonLayouts() {
    QFETCH(int, before);
    QFETCH(int, count);
    QFETCH(QString, visible);
    QFETCH(QString, captions);
    QFETCH(QList<int>, widths);
    QFETCH(QString, colours);
    // `buttons` gives captions "a", "b", …; a negative count removes Btn_List entirely rather than
    // leaving it empty.
    const auto notice = [](int buttons) {
        Json doc = Notice(Json("1"), Json("2"));
        doc["Btn_List"] = Json::array();
        for (int i = 0; i < buttons; ++i)
            doc["Btn_List"].push_back(Button(std::string(1, char('a' + i)).c_str(), "continue"));
        if (buttons < 0)
            doc.erase("Btn_List");
        return doc;
    };
    if (before > 0)
        Popup->FillNotice(nullptr, notice(before));
    Popup->FillNotice(nullptr, notice(count));
    QString shown;
    QString texts;
    QList<int> w;
    QStringList c;
    for (const auto& b : Popup->Buttons()) {
        const bool v = !b.Label->isHidden();
        shown += v ? QLatin1Char('V') : QLatin1Char('-');
        if (!v)
            continue;
        texts += b.Label->text();
        w << b.Label->width();
        const QString style = b.Label->styleSheet();
        // Takes the first '#' and the six characters after it from the stylesheet as the colour.
        c << style.mid(style.indexOf(QLatin1Char('#')), 7);
        // Every shown button must end inside the area and overlap no other shown button.
        QVERIFY(b.Label->geometry().right() < TfrmEmergencyPopup::kAreaWidth);
        for (const auto& other : Popup->Buttons())
            if (&other != &b && !other.Label->isHidden())
                QVERIFY(!b.Label->geometry().intersects(other.Label->geometry()));
    }
    QCOMPARE(shown, visible);
    QCOMPARE(texts, captions);
    QCOMPARE(w, widths);
    QCOMPARE(c.join(QLatin1Char(' ')), colours);
    QCOMPARE(Popup->ButtonArea()->width(), 322);
}

void TestAlertsNotice::landingTypes_data() {
    QTest::addColumn<QString>("landType");
    QTest::addColumn<int>("result");
    QTest::newRow("CLOSE") << QStringLiteral("CLOSE") << 2;
    // The close landing type matches without regard to case and gives result 2; any other value,
    // empty included, gives 1.
    QTest::newRow("close") << QStringLiteral("close") << 2;
    QTest::newRow("Continue") << QStringLiteral("Continue") << 1;
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("other") << QStringLiteral("other") << 1;
}

void TestAlertsNotice::landingTypes() {
    QFETCH(QString, landType);
    QFETCH(int, result);
    const std::string type = landType.toStdString();
    Popup->FillNotice(nullptr, Notice(Json("1"), Json("2"), Json::array({Button("예", type.c_str())})));
    // A single button sits in the middle slot, index 1; the click fires once exec's event loop
    // runs.
    QTimer::singleShot(0, Popup.get(),
                       [this] { QTest::mouseClick(Popup->Buttons()[1].Label, Qt::LeftButton); });
    QCOMPARE(Popup->exec(), result);
    QVERIFY(HostCalls.isEmpty()); // no landing address, nothing opened
}

void TestAlertsNotice::onlyWebAddressesAreOpened_data() {
    // `hosts`: the installation's NoticeLinkHosts; empty: none set, so the notice's and the order
    // server's host (both the simulator's, 127.0.0.1).
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https, notice's host")
        << QString() << QStringLiteral("https://127.0.0.1/notice?id=1") << true;
    // Scheme case does not matter and a port is allowed.
    QTest::newRow("http, notice's host") << QString() << QStringLiteral("HTTP://127.0.0.1:8080/") << true;
    QTest::newRow("other host") << QString() << QStringLiteral("https://example.com/login") << false;
    // Only the whole host counts, so a name that merely starts with the allowed host is refused.
    QTest::newRow("look-alike host") << QString() << QStringLiteral("https://127.0.0.1.example.com/")
                                     << false;
    // Host names compare without regard to case.
    QTest::newRow("listed host") << QStringLiteral("help.tavelo.kr,example.com")
                                 << QStringLiteral("https://Example.com/notice") << true;
    QTest::newRow("listed hosts replace the defaults")
        << QStringLiteral("example.com") << QStringLiteral("https://127.0.0.1/") << false;
    // Any scheme other than http or https is refused, as is an address with an empty host.
    QTest::newRow("file") << QString() << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("script") << QString() << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("program") << QString() << QStringLiteral("/usr/bin/xterm") << false;
    QTest::newRow("no host") << QString() << QStringLiteral("https:///x") << false;
}

void TestAlertsNotice::onlyWebAddressesAreOpened() {
    QFETCH(QString, hosts);
    QFETCH(QString, url);
    QFETCH(bool, opened);
    if (!hosts.isEmpty()) {
        // Settings are dropped before the ini is edited and rebuilt afterwards, so the new list is
        // read.
        Env->Settings.reset();
        QSettings(Env->Env.iniPath(), QSettings::IniFormat)
            .setValue(QStringLiteral("Network Setting/NoticeLinkHosts"), hosts);
        Env->Settings = Env->Env.makeAppInfo();
    }
    const std::string u = url.toStdString();
    Popup->FillNotice(nullptr, Notice(Json("1"), Json("2"),
                                      Json::array({Button("닫기", "close", u.c_str()),
                                                   Button("보기", "continue", u.c_str())})));
    // Calls the button handler directly for slot 2, the "continue" button in the two-button
    // layout, which carries the url.
    Popup->lbBtn1Click(2);
    QCOMPARE(Popup->result(), 1);
    QCOMPARE(HostCalls, opened ? QStringList{QStringLiteral("open ") + url} : QStringList());
    // Every refused address leaves this log line with the address appended.
    QCOMPARE(Env->NewLog().contains(
                 QStringLiteral("EmergencyPopup: not a web address of the allowed hosts - ") + url),
             !opened);
}

void TestAlertsNotice::closeEndsTheDeskWithoutTheQuestion() {
    desk::TFrmTavdeskMain main;
    int asked = 0;
    // The ask function counts close questions and declines each one, so a question would also keep
    // the window open.
    main.SetAskFunction([&asked](const QString&, const QString&) {
        ++asked;
        return false;
    });
    main.resize(800, 600);
    main.show();
    QVERIFY(main.isVisible());
    TNoticeHost host;
    host.Window = &main;
    host.CloseDeskWithoutQuestion = [&main] {
        main.SetSkipCloseQuestion(true);
        main.close();
    };
    TEmergencyNoticeCheck check(*Popup, host);
    QVERIFY(Sim->SetNotice(Notice(Json(std::to_string(At(-1))), Json(std::to_string(At(60))),
                                  Json::array({Button("계속", "Continue"), Button("종료", "CLOSE")}))
                               .dump()));
    // Slot 2 holds the CLOSE button; answering with it must close the desk through the host
    // callback without asking.
    QVERIFY(CheckAndAnswer(check, 2));
    QCOMPARE(asked, 0);
    QVERIFY(!main.isVisible());
    QVERIFY(!check.IsNoticeShowing());
}

void TestAlertsNotice::closeCheckWaitsUntilAfterTheEnd() {
    QVERIFY(Sim->SetNotice(Notice(Json(std::to_string(At(-10))), Json(std::to_string(At(30)))).dump()));
    const QCoro::Task<> check = Check->CheckEmergencyNotice();
    // The check is left running so the popup stays open while the clock moves.
    QVERIFY(QTest::qWaitFor([this] { return Popup->isVisible(); }, 20000));
    QVERIFY(Popup->CheckCloseTimer().isActive());
    // While the popup is open, the close timer runs every 10000 ms.
    QCOMPARE(Popup->CheckCloseTimer().interval(), 10000);
    Clock->set(QDateTime::fromSecsSinceEpoch(At(30)));
    // The timer handler is awaited directly instead of waiting ten seconds of real time.
    QVERIFY(Await(Popup->tmCheckCloseTimer()));
    QVERIFY(Popup->isVisible()); // now equal to the end: still open
    Clock->set(QDateTime::fromSecsSinceEpoch(At(31)));
    // One second past the end, the timer closes the popup with result 1 and the pending check
    // finishes.
    QVERIFY(Await(Popup->tmCheckCloseTimer()));
    QVERIFY(Await(check));
    QCOMPARE(Popup->result(), 1);
    QVERIFY(!Popup->CheckCloseTimer().isActive());
    QVERIFY(!Check->IsNoticeShowing());
}

// An http notice address in "Pref.ini" is refused: nothing is fetched, one log line in the run.
void TestAlertsNotice::noticeOverPlainHttpIsRefused() {
    // The simulator must offer an http address for this test to mean anything.
    QVERIFY(!Sim->NoticeHttpUrl().isEmpty());
    Env->Settings.reset();
    QSettings(Env->Env.iniPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("Network Setting/EmergencyNoticeURL"), Sim->NoticeHttpUrl());
    Env->Settings = Env->Env.makeAppInfo();
    int fetches = 0;
    TNoticeHost host;
    host.CloseDeskWithoutQuestion = [this] { HostCalls << QStringLiteral("close desk"); };
    // The fetch function is wrapped so the test can count how often the check fetches.
    Check = std::make_unique<TEmergencyNoticeCheck>(*Popup, host, [&fetches](const QString& url) {
        ++fetches;
        return FetchNoticeDocument(url);
    });
    QVERIFY(Sim->SetNotice(Notice(Json(std::to_string(At(-60))), Json(std::to_string(At(600))),
                                  Json::array({Button("종료", "close")}))
                               .dump()));
    // Two checks in one run still give only one refusal line in the log.
    QVERIFY(!CheckAndAnswer(1));
    QVERIFY(!CheckAndAnswer(1));
    QCOMPARE(fetches, 0);
    QVERIFY(HostCalls.isEmpty());
    QCOMPARE(Env->NewLog().count(
                 QStringLiteral("EmergencyNotice: refused, the notice is only fetched over https - ") +
                 Sim->NoticeHttpUrl()),
             1);
}

// The hosts a notice's link may open: the installation's list, else the notice's and the order server's.
void TestAlertsNotice::noticeLinkHosts_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("hosts");
    // With nothing set, the defaults are the hosts of the notice address and the order server.
    QTest::newRow("defaults") << QByteArray() << QStringList{u"cdn.tavelo.kr"_s, u"api.tavelo.kr"_s};
    // Hosts are lowercased, and two addresses on one host give a single entry.
    QTest::newRow("both on one host") << QByteArray("[Network Setting]\nBaseUrl=https://Tavelo.kr/v2/\n"
                                                    "EmergencyNoticeURL=https://tavelo.kr/notice.json\n")
                                      << QStringList{u"tavelo.kr"_s};
    // A list splits on commas, blanks or both, and each name is lowercased.
    QTest::newRow("listed") << QByteArray(
                                   "[Network Setting]\nNoticeLinkHosts=\"help.tavelo.kr, Event.Tavelo.kr\"\n")
                            << QStringList{u"help.tavelo.kr"_s, u"event.tavelo.kr"_s};
    QTest::newRow("listed with blanks")
        << QByteArray("[Network Setting]\nNoticeLinkHosts=a.kr b.kr\n") << QStringList{u"a.kr"_s, u"b.kr"_s};
    // An empty list falls back to the defaults.
    QTest::newRow("empty list") << QByteArray("[Network Setting]\nNoticeLinkHosts=\n")
                                << QStringList{u"cdn.tavelo.kr"_s, u"api.tavelo.kr"_s};
}
void TestAlertsNotice::noticeLinkHosts() {
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, hosts);
    Env->Settings.reset();
    // The ini is rewritten while no Settings object is alive, then read again by a new one.
    Env->Env.writeIni(ini);
    Env->Settings = Env->Env.makeAppInfo();
    QCOMPARE(NoticeLinkHosts(), hosts);
}

QTEST_MAIN(TestAlertsNotice)
#include "test_alerts_notice.moc"
