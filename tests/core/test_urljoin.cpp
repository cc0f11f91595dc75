/*
 * Checks JoinUrl, which resolves a path against a base address. The last segment of the base is
 * replaced unless the base ends in a slash. A leading slash restarts from the host root. A full
 * address or a drive path is returned unchanged. File bases append instead. Also checks the two
 * slash helpers.
 */
#include "core/UrlJoin.h"

#include <QTest>

using namespace tav;
using namespace Qt::StringLiterals;

class TestUrlJoin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void join_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("joined");
        // Because the base ends in "/", the path is appended after "v2/".
        QTest::newRow("relative on /v2/")
            << u"https://api.example.kr/v2/"_s << u"ord/PC/"_s << u"https://api.example.kr/v2/ord/PC/"_s;
        QTest::newRow("absolute path")
            << u"https://api.example.kr/v2/"_s << u"/x"_s << u"https://api.example.kr/x"_s;
        // Without the final slash, "v2" counts as a file segment and is replaced: /v2 with ord/PC/
        // gives /ord/PC/.
        QTest::newRow("base without final slash")
            << u"https://api.example.kr/v2"_s << u"ord/PC/"_s << u"https://api.example.kr/ord/PC/"_s;
        QTest::newRow("port kept") << u"https://127.0.0.1:8443/v2/"_s << u"auth/PC/"_s
                                   << u"https://127.0.0.1:8443/v2/auth/PC/"_s;
        // The user and password, query and fragment of the base do not carry into the result, and
        // "b" is replaced by "c".
        QTest::newRow("query and credentials dropped")
            << u"https://u:p@h.kr/a/b?q=1#f"_s << u"c"_s << u"https://h.kr/a/c"_s;
        QTest::newRow("no base path") << u"https://h.kr"_s << u"c"_s << u"https://h.kr/c"_s;
        QTest::newRow("full address path, empty base")
            << u""_s << u"https://other.kr/z"_s << u"https://other.kr/z"_s;
        // A path with a drive letter is returned as given, backslashes and all, and the base is
        // ignored.
        QTest::newRow("drive path") << u"https://h.kr/"_s << u"C:\\logs\\a"_s << u"C:\\logs\\a"_s;
        // Unlike the https row with "/x", a leading slash here does not restart from the root: the
        // path lands under /srv/data.
        QTest::newRow("file base") << u"file:///srv/data"_s << u"/notice.json"_s
                                   << u"file:///srv/data/notice.json"_s;
    }
    void join() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, joined);
        QCOMPARE(JoinUrl(base, path), joined);
    }

    void slashes() {
        QCOMPARE(EnsureTrailingSlash(QStringLiteral("a")), QStringLiteral("a/"));
        QCOMPARE(EnsureTrailingSlash(QStringLiteral("a/")), QStringLiteral("a/"));
        QCOMPARE(StripLeadingSlash(QStringLiteral("/a")), QStringLiteral("a"));
        // An empty string stays empty and does not fail.
        QCOMPARE(StripLeadingSlash(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestUrlJoin)
#include "test_urljoin.moc"
