// The tutorial window: page changes by arrows and dots, its pictures, and a missing picture.

#include "AlertsTestEnv.h"
#include "alerts/Tutorial.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace tav;
using namespace tav::alerts;
using namespace Qt::StringLiterals;

namespace {

// The tutorial pictures as they ship, into the test's program folder.
void CopyTutorialPictures(const test::TAlertsEnv& env) {
    // TAV_SOURCE_DIR names the source tree; its shipped PNGs are copied under the environment's
    // Tutorial folder.
    const QDir source(qEnvironmentVariable("TAV_SOURCE_DIR") + u"/resources/Tutorial"_s);
    QDir().mkpath(env.Resource(u"Tutorial"_s));
    for (const QString& name : source.entryList({u"*.png"_s}, QDir::Files))
        QFile::copy(source.filePath(name), env.Resource(u"Tutorial/"_s + name));
}

// Which picture each place shows: page, left arrow, right arrow, four dots.
QStringList Pictures(const TFrmTutorial& tutorial) {
    // Order matters: page, left arrow, right arrow, then one entry per dot, so the comparisons
    // line up by index.
    QStringList names{TFrmTutorial::PictureOf(tutorial.PagePicture()),
                      TFrmTutorial::PictureOf(tutorial.LeftArrow()),
                      TFrmTutorial::PictureOf(tutorial.RightArrow())};
    for (int i = 0; i < TFrmTutorial::kPageCount; ++i)
        names << TFrmTutorial::PictureOf(tutorial.Dot(i));
    return names;
}

bool Shows(const QLabel* place, const QString& file) {
    // Compared premultiplied, as a shown picture is kept.
    const QImage expected = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A picture file that cannot be read never counts as shown, so a missing file fails the check.
    return !expected.isNull() &&
           place->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected;
}

} // namespace

class TestTutorial : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode sends the standard writable locations to test folders, away from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Arrows stop at the first and last page (0 and 3), while dots jump straight to a page. Dot
    // names count from 1 and pages from 0, so imgDot3 leads to page 2.
    void clicks_data() {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("page");
        QTest::newRow("left arrow on the first page") << 0 << u"imgL"_s << 0;
        QTest::newRow("right arrow on the last page") << 3 << u"imgR"_s << 3;
        QTest::newRow("left arrow") << 2 << u"imgL"_s << 1;
        QTest::newRow("right arrow") << 0 << u"imgR"_s << 1;
        QTest::newRow("third dot") << 0 << u"imgDot3"_s << 2;
        QTest::newRow("first dot") << 3 << u"imgDot1"_s << 0;
    }
    void clicks() {
        QFETCH(int, startPage);
        QFETCH(QString, place);
        QFETCH(int, page);
        test::TAlertsEnv env;
        CopyTutorialPictures(env);
        TFrmTutorial tutorial;
        tutorial.SetActivePage(startPage);
        const QStringList before = Pictures(tutorial);
        QTest::mouseClick(tutorial.findChild<QLabel*>(place), Qt::LeftButton);
        QCOMPARE(tutorial.ActivePage(), page);
        // A click that leaves the page where it was must leave every picture as it was.
        if (page == startPage)
            QCOMPARE(Pictures(tutorial), before);
        // The page shows Step(page+1).png. The left arrow is LI on page 0 and LA elsewhere, the
        // right arrow RI on page 3 and RA elsewhere. The active dot is mint and the rest gray;
        // page 1, for example, gives Step2.png, LA, RA, gray, mint, gray, gray.
        QStringList expected{u"Step%1.png"_s.arg(page + 1), page == 0 ? u"LI.png"_s : u"LA.png"_s,
                             page == 3 ? u"RI.png"_s : u"RA.png"_s};
        for (int i = 0; i < TFrmTutorial::kPageCount; ++i)
            expected << (i == page ? u"Dot_Mint.png"_s : u"Dot_Gray.png"_s);
        QCOMPARE(Pictures(tutorial), expected);
        // The files themselves are shown, not only named.
        const QString folder = env.Resource(u"Tutorial/"_s);
        QVERIFY(Shows(tutorial.PagePicture(), folder + expected[0]));
        QVERIFY(Shows(tutorial.LeftArrow(), folder + expected[1]));
        QVERIFY(Shows(tutorial.RightArrow(), folder + expected[2]));
        for (int i = 0; i < TFrmTutorial::kPageCount; ++i)
            QVERIFY(Shows(tutorial.Dot(i), folder + expected[3 + i]));
    }

    void layout() {
        test::TAlertsEnv env;
        TFrmTutorial tutorial;
        QCOMPARE(tutorial.size(), QSize(713, 562));
        QCOMPARE(tutorial.windowTitle(), u"Tutorial"_s);
        QCOMPARE(tutorial.PagePicture()->geometry(), QRect(119, 79, 475, 403));
        QCOMPARE(tutorial.LeftArrow()->geometry(), QRect(40, 251, 29, 60));
        QCOMPARE(tutorial.RightArrow()->geometry(), QRect(644, 251, 29, 60));
        // Dots are 11 px wide, starting 19, 19 and 20 px apart.
        const int lefts[] = {322, 341, 360, 380};
        for (int i = 0; i < TFrmTutorial::kPageCount; ++i) {
            QCOMPARE(tutorial.Dot(i)->geometry(), QRect(lefts[i], 512, 11, 11));
            // Each dot's tag property holds its page index.
            QCOMPARE(tutorial.Dot(i)->property("tag").toInt(), i);
            QCOMPARE(tutorial.Dot(i)->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(tutorial.ImageFileList().size(), 4);
        QVERIFY(tutorial.ImageFileList().at(3).endsWith(u"Resources/Tutorial/Step4.png"_s));
        QCOMPARE(tutorial.findChild<QLabel*>(u"lbTitle"_s)->text(), u"PC접수 이렇게 사용하세요"_s);
    }

    void missingPictureLeavesItsPlaceEmptyAndIsLoggedOnce() {
        test::TAlertsEnv env;
        CopyTutorialPictures(env);
        // Only Step2.png is removed, so page 1 alone has a missing picture.
        QVERIFY(QFile::remove(env.Resource(u"Tutorial/Step2.png"_s)));
        TFrmTutorial tutorial;
        // Page 0's pictures are read when the window first shows.
        QVERIFY(tutorial.PagePicture()->pixmap().isNull());
        tutorial.show();
        QCOMPARE(tutorial.ActivePage(), 0);
        QVERIFY(Shows(tutorial.PagePicture(), env.Resource(u"Tutorial/Step1.png"_s)));
        QVERIFY(Shows(tutorial.LeftArrow(), env.Resource(u"Tutorial/LI.png"_s)));
        // Page 1's own picture fails to load, and its place is left empty while its dot still
        // turns mint.
        tutorial.SetActivePage(1);
        QVERIFY(tutorial.PagePicture()->pixmap().isNull()); // not the first page's picture left behind
        QVERIFY(Shows(tutorial.Dot(1), env.Resource(u"Tutorial/Dot_Mint.png"_s)));
        tutorial.SetActivePage(2);
        tutorial.SetActivePage(1);
        // Leaving page 1 and coming back does not log the missing file a second time.
        QCOMPARE(env.NewLog().count(u"Step2.png"_s), 1);
        QVERIFY(!env.NewLog().contains(u"Step3.png"_s));
    }

    void pageIsKeptBetweenShowings() {
        test::TAlertsEnv env;
        CopyTutorialPictures(env);
        TFrmTutorial tutorial;
        int shows = 0;
        // Thirty ms after a showing starts, and only if the window is visible, the right arrow is
        // clicked the given number of times and then the close mark. A fallback ends the dialog
        // with 99 after 3 s, so a missed close cannot leave the wait hanging.
        const auto closeWhenShown = [&](int clickRightTimes) {
            QTimer::singleShot(30, &tutorial, [&tutorial, &shows, clickRightTimes] {
                if (!tutorial.isVisible())
                    return;
                ++shows;
                for (int i = 0; i < clickRightTimes; ++i)
                    QTest::mouseClick(tutorial.RightArrow(), Qt::LeftButton);
                QTest::mouseClick(tutorial.CloseMark(), Qt::LeftButton);
            });
            QTimer::singleShot(3000, &tutorial, [&tutorial] { tutorial.done(99); });
        };
        const auto showAndAwait = [&tutorial] {
            std::optional<bool> shown;
            // The coroutine stores ShowTutorial's result when the dialog ends; QTRY keeps the
            // event loop running for up to 5 s until it does.
            [](TFrmTutorial& t, std::optional<bool>& out) -> QCoro::Task<> {
                out = co_await t.ShowTutorial();
            }(tutorial, shown);
            QTRY_VERIFY_WITH_TIMEOUT(shown.has_value(), 5000);
            QVERIFY(*shown);
        };
        // Two right clicks from page 0 reach page 2; the second showing, with no clicks, must open
        // on page 2 again and show Step3.png.
        closeWhenShown(2);
        showAndAwait();
        QCOMPARE(tutorial.result(), int(QDialog::Accepted)); // closed by its close mark
        QCOMPARE(tutorial.ActivePage(), 2);
        closeWhenShown(0);
        showAndAwait();
        QCOMPARE(shows, 2);
        QCOMPARE(tutorial.ActivePage(), 2);
        QCOMPARE(TFrmTutorial::PictureOf(tutorial.PagePicture()), u"Step3.png"_s);
    }
};

QTEST_MAIN(TestTutorial)
#include "test_alerts_tutorial.moc"
