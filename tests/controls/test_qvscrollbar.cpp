/*
 * Drives TFrQvScrollBar, whose view is 704 pixels high with a 628-pixel track between two 38-pixel
 * buttons. The range is the content height minus 704, and positions are clamped into that range.
 * The thumb top is derived from the position, and button clicks and track presses move the
 * position. ScrollChanged is raised only once a handler scroll box has been bound with SetHandler.
 */
#include "controls/QvScrollBar.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace tav::controls;

class TestQvScrollBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void position_data() {
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        QTest::newRow("inside") << 1704 << 300 << 300;
        QTest::newRow("below zero") << 1704 << -20 << 0;
        QTest::newRow("past range") << 1704 << 5000 << 1000;
        // Content 500 gives range -204; the value 30 is first raised to at least 0 and then
        // lowered to the range, so the negative range wins.
        QTest::newRow("short content ends at negative range") << 500 << 30 << -204;
    }
    void position() {
        QFETCH(int, content);
        QFETCH(int, value);
        QFETCH(int, position);
        TFrQvScrollBar bar; // 42 x 704
        bar.SetRange(content);
        QCOMPARE(bar.Range(), content - 704);
        bar.SetPosition(value);
        QCOMPARE(bar.Position(), position);
    }

    void thumbPlacement_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("top");
        // track 704 - 2*38 = 628, thumb 58, range 1000
        QTest::newRow("top") << 0 << 0;
        // The top is measured from the remaining share (range minus position): at 500 it is 628 -
        // 314 - 29 = 285; at 250 it is 628 - 471 - 14 = 143, with the thumb share truncated by
        // integer division.
        QTest::newRow("middle") << 500 << 628 - 500 * 628 / 1000 - 58 * 500 / 1000;
        QTest::newRow("quarter") << 250 << 628 - 750 * 628 / 1000 - 58 * 250 / 1000;
        QTest::newRow("bottom") << 1000 << 628 - 58;
    }
    void thumbPlacement() {
        QFETCH(int, position);
        QFETCH(int, top);
        TFrQvScrollBar bar;
        QCOMPARE(bar.TrackHeight(), 628);
        bar.SetRange(1704);
        bar.SetPosition(position);
        QCOMPARE(bar.ThumbTop(), top);
    }

    void thumbHiddenForShortContent() {
        TFrQvScrollBar bar;
        bar.SetRange(704);
        QVERIFY(!bar.ThumbVisible());
        bar.SetRange(705);
        QVERIFY(bar.ThumbVisible());
    }

    void buttonsAndTrack() {
        QScrollArea box;
        TFrQvScrollBar bar;
        bar.SetRange(1704);
        QSignalSpy changed(&bar, &TFrQvScrollBar::ScrollChanged);
        bar.SetPosition(10); // no scroll box bound: nothing raised
        QCOMPARE(changed.size(), 0);
        bar.SetHandler(&box);
        QTest::mouseClick(bar.DownButton(), Qt::LeftButton);
        // Each button click moves the position by 20, so 10 becomes 30.
        QCOMPARE(bar.Position(), 30);
        QTest::mouseClick(bar.UpButton(), Qt::LeftButton);
        QTest::mouseClick(bar.UpButton(), Qt::LeftButton);
        // Two clicks up from 30 go to 10 and then stop at 0 rather than -10.
        QCOMPARE(bar.Position(), 0);
        // a press on the track: y * 1000 div H * range div 1000
        QTest::mousePress(bar.Track(), Qt::LeftButton, {}, QPoint(20, 157));
        // 157 * 1000 / 628 is exactly 250, which scaled by the range of 1000 gives position 250.
        QCOMPARE(bar.Position(), 157 * 1000 / 628 * 1000 / 1000);
        QTest::mousePress(bar.Track(), Qt::LeftButton, {}, QPoint(20, 627));
        // 627 * 1000 / 628 truncates to 998, so the last track pixel does not quite reach the
        // range.
        QCOMPARE(bar.Position(), 998);
        bar.SetPosition(1000);
        const auto before = changed.size();
        QTest::mouseClick(bar.DownButton(), Qt::LeftButton); // at the end: stays, still raised
        QCOMPARE(bar.Position(), 1000);
        QCOMPARE(changed.size(), before + 1);
        const QList<QVariant> last = changed.last();
        QCOMPARE(last.at(0).value<QScrollArea*>(), &box);
        QCOMPARE(last.at(1).toInt(), 1000);
        QCOMPARE(last.at(2).toInt(), 1000);
    }

    void trackBottomMovesToRange() {
        TFrQvScrollBar bar;
        bar.SetRange(1704);
        // The full track height maps to 628 * 1000 / 628 = 1000, exactly the range.
        QCOMPARE(bar.PositionAtTrack(bar.TrackHeight()), 1000);
    }
};

QTEST_MAIN(TestQvScrollBar)
#include "test_qvscrollbar.moc"
