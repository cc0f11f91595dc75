/*
 * Exercises TFrQvCombo, a combo of captions with integer tags whose selected index is derived from
 * the shown text: the first item whose caption matches it. The tests cover index bounds (ignored
 * past the end, throwing below zero), clearing that keeps the shown text, the Changed signal
 * raised only when the caption actually changes, trimming on menu clicks, and the menu's screen
 * position.
 */
#include "controls/QvCombo.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace tav::controls;
using namespace Qt::StringLiterals;

class TestQvCombo : public QObject {
    Q_OBJECT

    static void Fill(TFrQvCombo& combo) {
        // AddItem returns the new item's index; the third item repeats the first caption with
        // another tag.
        QCOMPARE(combo.AddItem(u"9600"_s, 9600), 0);
        QCOMPARE(combo.AddItem(u"19200"_s, 19200), 1);
        QCOMPARE(combo.AddItem(u"9600"_s, 96), 2); // same caption as the first
    }

private Q_SLOTS:
    void selectionFollowsShownCaption() {
        TFrQvCombo combo;
        Fill(combo);
        QCOMPARE(combo.ItemIndex(), -1);
        QCOMPARE(combo.CurrentTag(), -1);
        combo.SetItemIndex(1);
        QCOMPARE(combo.Text(), u"19200"_s);
        QCOMPARE(combo.CurrentTag(), 19200);
        // selecting the second "9600" shows its caption, but the first item carries that caption
        combo.SetItemIndex(2);
        QCOMPARE(combo.ItemIndex(), 0);
        QCOMPARE(combo.CurrentTag(), 9600);
        combo.SetText(u"unknown"_s);
        QCOMPARE(combo.ItemIndex(), -1);
        QCOMPARE(combo.CurrentTag(), -1);
    }

    void itemIndexBounds() {
        TFrQvCombo combo;
        Fill(combo);
        combo.SetItemIndex(1);
        // Index 3 equals the item count and is ignored; -1 throws std::out_of_range and also
        // leaves the text unchanged.
        combo.SetItemIndex(3); // past the end: ignored
        QCOMPARE(combo.Text(), u"19200"_s);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, combo.SetItemIndex(-1));
        QCOMPARE(combo.Text(), u"19200"_s);
    }

    void clearKeepsShownText() {
        TFrQvCombo combo;
        Fill(combo);
        combo.SetItemIndex(1);
        combo.ClearItem();
        QCOMPARE(combo.ItemCount(), 0);
        QCOMPARE(combo.Text(), u"19200"_s);
        QCOMPARE(combo.ItemIndex(), -1);
        QCOMPARE(combo.Menu()->actions().size(), 0);
        // A new item matching the shown text makes the index follow it again, here index 1 with
        // tag 2.
        combo.AddItem(u"38400"_s, 1);
        QCOMPARE(combo.ItemIndex(), -1);
        combo.AddItem(u"19200"_s, 2);
        QCOMPARE(combo.ItemIndex(), 1);
        QCOMPARE(combo.CurrentTag(), 2);
    }

    void changeRaisedOnlyOnDifferentCaption() {
        TFrQvCombo combo;
        Fill(combo);
        QSignalSpy changed(&combo, &TFrQvCombo::Changed);
        combo.SetItemIndex(1);
        QCOMPARE(changed.size(), 1);
        // The signal's argument is the inner object named edText.
        QCOMPARE(changed.at(0).at(0).value<QObject*>()->objectName(), u"edText"_s);
        // Showing the same caption again, by index or by text, raises no signal.
        combo.SetItemIndex(1);
        combo.SetText(u"19200"_s);
        QCOMPARE(changed.size(), 1);
        combo.SetItemIndex(0);
        QCOMPARE(changed.size(), 2);
        // a click on a menu item shows its caption trimmed
        combo.AddItem(u"  57600 "_s, 57600);
        combo.Menu()->actions().last()->trigger();
        QCOMPARE(combo.Text(), u"57600"_s);
        QCOMPARE(changed.size(), 3);
    }

    void menuOpensBelowFrame() {
        QWidget window;
        window.setGeometry(100, 50, 600, 400);
        QWidget panel(&window);
        panel.move(20, 30);
        TFrQvCombo combo(&panel);
        combo.move(5, 7);
        // Window 100,50 plus panel 20,30 plus combo 5,7 gives 125,87, and the menu opens 38 pixels
        // lower, at 125,125.
        QCOMPARE(combo.MenuPosition(), QPoint(100 + 20 + 5, 50 + 30 + 7 + 38));
    }
};

QTEST_MAIN(TestQvCombo)
#include "test_qvcombo.moc"
