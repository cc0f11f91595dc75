/*
 * Tests the text lookups for server result codes, cancel reason codes and media ids, mostly inside
 * a TestEnvironment with an app info object made from it. Result codes give a shown message and
 * also write a line to today's diagnostic log, which TodayLog reads back. Cancel codes resolve
 * through the fixed table with or without settings. A reason list from the server, loaded with
 * ProcessCancelCode, replaces the entries it names, while the rest fall back to the table.
 */
#include "TestEnvironment.h"
#include "core/DiagnosticLog.h"
#include "core/Messages.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

class TestMessages : public QObject {
    Q_OBJECT

    static QString TodayLog() {
        // Empty when today's file does not exist yet.
        QFile file(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void resultCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        // Known codes show "* " before the message and log it after "(code)"; 401 and 999 share
        // one message. Unknown codes show the code in brackets and log a shorter text.
        QTest::newRow("100") << u"100"_s << u"* 검색할 문자열 입력 오류입니다.(검색어 필수)"_s
                             << u"(100)검색할 문자열 입력 오류입니다.(검색어 필수)"_s;
        QTest::newRow("101") << u"101"_s << u"* 데이터 조회 도중 오류가 발생했습니다."_s
                             << u"(101)데이터 조회 도중 오류가 발생했습니다."_s;
        QTest::newRow("404") << u"404"_s << u"* 비정상적인 응답코드 입니다."_s
                             << u"(404)비정상적인 응답코드 입니다."_s;
        QTest::newRow("401") << u"401"_s << u"* 아이디와 비밀번호를 확인해주세요."_s
                             << u"(401)아이디와 비밀번호를 확인해주세요."_s;
        QTest::newRow("999") << u"999"_s << u"* 아이디와 비밀번호를 확인해주세요."_s
                             << u"(999)아이디와 비밀번호를 확인해주세요."_s;
        QTest::newRow("502") << u"502"_s << u"* 서버에 일시적인 장애가 있습니다."_s
                             << u"(502)서버에 일시적인 장애가 있습니다."_s;
        QTest::newRow("unknown") << u"777"_s << u"(777)알 수 없는 에러가 발생했습니다."_s
                                 << u"(777)알 수 없는 에러"_s;
        // With an empty code, the logged text begins "()" right after the stamp's closing bracket.
        QTest::newRow("empty") << QString() << u"()알 수 없는 에러가 발생했습니다."_s
                               << u"] ()알 수 없는 에러"_s;
    }
    void resultCodes() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        QCOMPARE(ResultCodeToMessage(code), shown);
        // On failure the whole log is printed to show what was written.
        QVERIFY2(TodayLog().contains(logged), qPrintable(TodayLog()));
    }

    void cancelCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withSettings");
        QTest::newRow("settings list first") << u"19"_s << u"메뉴 및 업소정보 다름"_s << true;
        QTest::newRow("fixed table") << u"23"_s << u"시스템취소"_s << true;
        // The fixed table covers 1 to 26; 0, 27 and non-numbers give the fallback text with the
        // code in brackets.
        QTest::newRow("fixed table without settings") << u"1"_s << u"배달 지역 아님"_s << false;
        QTest::newRow("last of table") << u"26"_s << u"재료소진"_s << false;
        QTest::newRow("zero") << u"0"_s << u"알 수 없음(0)"_s << false;
        QTest::newRow("beyond table") << u"27"_s << u"알 수 없음(27)"_s << false;
        QTest::newRow("not a number") << u"abc"_s << u"알 수 없음(abc)"_s << true;
    }
    void cancelCodes() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(bool, withSettings);
        test::TestEnvironment env;
        std::unique_ptr<TAppInfo> info;
        // Without settings, info stays null, showing the table lookup works with no app info
        // object.
        if (withSettings)
            info = env.makeAppInfo();
        QCOMPARE(CancelCodeToText(code), text);
    }

    void serverReasonListReplacesTexts() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        info->ProcessCancelCode(
            nlohmann::ordered_json::parse(R"([{"code":"23","codeName":"서버 사유","enabled":"true"}])"));
        QCOMPARE(CancelCodeToText(u"23"_s), u"서버 사유"_s);
        QCOMPARE(CancelCodeToText(u"4"_s), u"배달 지연"_s); // falls back to the fixed table
    }

    void mediaIdToName() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        // Registers one media id; an unknown id comes back as itself.
        info->UserInfo().AddMediaInfo(u"M1"_s, u"모락치킨"_s, u"17"_s, u"qvs"_s, true);
        QCOMPARE(MediaIdToName(u"M1"_s), u"모락치킨"_s);
        QCOMPARE(MediaIdToName(u"M9"_s), u"M9"_s);
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "test_messages.moc"
