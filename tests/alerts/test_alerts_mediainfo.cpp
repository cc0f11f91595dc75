// The shop information dialog: its rows come from the owner's shop table at every showing.

#include "AlertsTestEnv.h"
#include "alerts/MediaInfo.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace tav;
using namespace tav::alerts;
using namespace Qt::StringLiterals;

namespace {

// One row of the shop table; Active defaults to true, so rows list only inactive shops explicitly.
struct Shop {
    QString Number;
    QString Name;
    bool Active = true;
};

// Clears the shop table in the shared AppInfo user info, then adds each shop in list order with
// fixed values "17" and "qvs"; the dialog reads this table each time it is shown.
void FillShops(const QList<Shop>& shops) {
    TUserInfo& user = AppInfo->UserInfo();
    user.ClearInfo();
    for (const Shop& shop : shops)
        user.AddMediaInfo(shop.Number, shop.Name, u"17"_s, u"qvs"_s, shop.Active);
}

// Flattens each row to "objectName|Number|ShownName", so a single compare checks order, the
// Item_<number> naming and the shown text.
QStringList ShownRows(const TFrmMediaInfo& dialog) {
    QStringList rows;
    for (const TFrMediaItem* row : dialog.Rows())
        rows << row->objectName() + u'|' + row->Number() + u'|' + row->ShownName();
    return rows;
}

// Shows the dialog, lets it lay out, and hides it again.
void ShowOnce(TFrmMediaInfo& dialog) {
    // The short wait lets the rebuild and layout triggered by showing run before the dialog hides.
    dialog.show();
    QTest::qWait(20);
    dialog.hide();
}

} // namespace

class TestMediaInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode sends QStandardPaths lookups to test locations for the whole run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void rows_data() {
        QTest::addColumn<QList<Shop>>("shops");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no shops") << QList<Shop>{} << QStringList{};
        // Rows keep table order, 3001003 before 3001001, and inactive shops are listed too.
        QTest::newRow("table order, inactive shops too")
            << QList<Shop>{{u"3001003"_s, u"모락피자 삼성점"_s}, {u"3001001"_s, u"모락치킨 역삼점"_s, false}}
            << QStringList{u"Item_3001003|3001003|모락피자 삼성점"_s,
                           u"Item_3001001|3001001|모락치킨 역삼점"_s};
        // An empty name is shown empty, with no ellipsis.
        QTest::newRow("empty name stays empty")
            << QList<Shop>{{u"3001004"_s, QString()}} << QStringList{u"Item_3001004|3001004|"_s};
    }
    void rows() {
        QFETCH(QList<Shop>, shops);
        QFETCH(QStringList, rows);
        test::TAlertsEnv env;
        FillShops(shops);
        TFrmMediaInfo dialog;
        ShowOnce(dialog);
        QCOMPARE(ShownRows(dialog), rows);
        // The headings stand whatever the list holds.
        QCOMPARE(dialog.findChild<QLabel*>(u"lbMediaIdTitle"_s)->text(), u"업소번호"_s);
        QCOMPARE(dialog.findChild<QLabel*>(u"lbMediaNameTitle"_s)->text(), u"업소명"_s);
        // The dialog's size is fixed whatever the number of rows.
        QCOMPARE(dialog.size(), QSize(564, 416));
        QCOMPARE(dialog.windowTitle(), u"운영정보"_s);
    }

    void everyShowingRebuildsFromTheTable() {
        test::TAlertsEnv env;
        FillShops({{u"1"_s, u"가"_s}, {u"2"_s, u"나"_s}});
        TFrmMediaInfo dialog;
        ShowOnce(dialog);
        // Two showings of an unchanged table still give two rows, not four.
        ShowOnce(dialog);
        QCOMPARE(ShownRows(dialog), (QStringList{u"Item_1|1|가"_s, u"Item_2|2|나"_s}));
        // The old rows are gone from the box, not only from the list.
        QCOMPARE(dialog.ScrollBox()->widget()->findChildren<TFrMediaItem*>().size(), 2);
        // Another login's shop list shows at the next showing.
        FillShops({{u"9"_s, u"다"_s}});
        ShowOnce(dialog);
        QCOMPARE(ShownRows(dialog), QStringList{u"Item_9|9|다"_s});
        QCOMPARE(dialog.ScrollBox()->widget()->findChildren<TFrMediaItem*>().size(), 1);
    }

    void longNamesAreCutAndManyRowsScroll() {
        test::TAlertsEnv env;
        QList<Shop> shops;
        const QString longName = u"아주 긴 이름의 모락 가게 본점 지하 일층 푸드코트 안쪽 세 번째 자리"_s;
        // Nine rows: the first carries the long name, the rest "가게 1".."가게 8".
        for (int i = 0; i < 9; ++i)
            shops.append({QString::number(4000 + i), i == 0 ? longName : u"가게 %1"_s.arg(i)});
        FillShops(shops);
        TFrmMediaInfo dialog;
        dialog.show();
        QTest::qWait(20);
        const std::vector<TFrMediaItem*> rows = dialog.Rows();
        QCOMPARE(rows.size(), size_t(9));
        const QString shown = rows.front()->ShownName();
        // The cut name ends in an ellipsis and is shorter than the full name; the next check
        // requires the text before the ellipsis to be the name's start.
        QVERIFY2(shown.endsWith(u'…') && shown.size() < longName.size(), qPrintable(shown));
        QVERIFY(longName.startsWith(shown.chopped(1)));
        QCOMPARE(rows[1]->ShownName(), u"가게 1"_s);
        // Each row is as tall as its box plus the gap below it.
        QCOMPARE(rows.front()->height(), TFrMediaItem::kBoxHeight + TFrMediaItem::kSpaceBelow);
        // Nine rows do not fit into the box: it scrolls down to the last one.
        QScrollBar* bar = dialog.ScrollBox()->verticalScrollBar();
        // The layout settles in posted events: a slow (sanitized) run needs longer than a fixed wait.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // Maps the last row's top-left into viewport coordinates; it counts as shown when its top
        // is at or below the viewport's top and its box (without the gap) ends inside the
        // viewport.
        const auto lastRowShown = [&] {
            const QPoint last = rows.back()->mapTo(dialog.ScrollBox()->viewport(), QPoint(0, 0));
            return last.y() >= 0 &&
                   last.y() + TFrMediaItem::kBoxHeight <= dialog.ScrollBox()->viewport()->height();
        };
        QTRY_VERIFY(lastRowShown());
        dialog.hide();
    }

    void anyKeyCloses_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("letter") << int(Qt::Key_A);
        QTest::newRow("down arrow") << int(Qt::Key_Down);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }
    void anyKeyCloses() {
        QFETCH(int, key);
        test::TAlertsEnv env;
        FillShops({{u"1"_s, u"가"_s},
                   {u"2"_s, u"나"_s},
                   {u"3"_s, u"다"_s},
                   {u"4"_s, u"라"_s},
                   {u"5"_s, u"마"_s},
                   {u"6"_s, u"바"_s}});
        QWidget main;
        main.setGeometry(100, 50, 1024, 768);
        TFrmMediaInfo dialog(&main);
        bool wasShown = false;
        // The key goes to the focused widget when there is one, so the test works wherever focus
        // lands.
        QTimer::singleShot(50, &dialog, [&] {
            wasShown = dialog.isVisible();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                            Qt::Key(key));
        });
        QTimer::singleShot(3000, &dialog, [&] { dialog.done(99); }); // a stuck dialog fails, not hangs
        // ShowMediaInfo is modal; any key must end it as Rejected, while the guard's done(99)
        // would return 99 and fail the compare.
        QCOMPARE(dialog.ShowMediaInfo(&main), int(QDialog::Rejected));
        QVERIFY(wasShown);
        // Centred over the given window.
        QCOMPARE(dialog.pos(), QPoint(100 + 1024 / 2 - 564 / 2, 50 + 768 / 2 - 416 / 2));
    }

    void closePictureFeedback() {
        test::TAlertsEnv env;
        // The real pictures are copied from the source tree named by TAV_SOURCE_DIR into the
        // environment's resource folder, where the dialog looks for them.
        const QDir source(qEnvironmentVariable("TAV_SOURCE_DIR") + u"/resources"_s);
        for (const QString& name : {u"btnClose_normal.png"_s, u"btnClose_press.png"_s})
            QVERIFY(QFile::copy(source.filePath(name), env.Resource(name)));
        TFrmMediaInfo dialog;
        QLabel* close = dialog.CloseMark();
        QCOMPARE(close->size(), QSize(60, 52));
        const QImage normal(env.Resource(u"btnClose_normal.png"_s));
        const QImage pressed(env.Resource(u"btnClose_press.png"_s));
        // Images are converted to the file image's format before comparing, since a pixmap's image
        // may use another format.
        QCOMPARE(close->pixmap().toImage().convertToFormat(normal.format()), normal);
        bool closed = false;
        // The presses run from a timer because ShowMediaInfo blocks in its own event loop.
        QTimer::singleShot(50, &dialog, [&] {
            QTest::mousePress(close, Qt::LeftButton);
            QCOMPARE(close->pixmap().toImage().convertToFormat(pressed.format()), pressed);
            // A release outside the picture takes the normal picture back and does not close.
            QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(-5, -5));
            QCOMPARE(close->pixmap().toImage().convertToFormat(normal.format()), normal);
            QVERIFY(dialog.isVisible());
            // Without the pictures the one shown stays.
            QFile::remove(env.Resource(u"btnClose_press.png"_s));
            QTest::mousePress(close, Qt::LeftButton);
            QCOMPARE(close->pixmap().toImage().convertToFormat(normal.format()), normal);
            // A release inside the picture closes the dialog as Rejected.
            QTest::mouseRelease(close, Qt::LeftButton);
            closed = true;
        });
        QTimer::singleShot(3000, &dialog, [&] { dialog.done(99); });
        QCOMPARE(dialog.ShowMediaInfo(), int(QDialog::Rejected));
        QVERIFY(closed);
    }
};

QTEST_MAIN(TestMediaInfo)
#include "test_alerts_mediainfo.moc"
