/*
 * Tests of the tray note stack: when a new event reuses a note instead of adding one, where notes
 * sit above the screen's corner and how the stack closes up, which kinds play the warning sound
 * under which settings bits, the colour pulse of a refusal note, what a click on a note asks of
 * the desk, and the notes the order store raises. TFakeDesk records each host call as a string, so
 * a click's effect compares as a plain list. Raise sends one request to the list method for its
 * kind, letting data rows vary only kind and key.
 */
#include "AlertsTestEnv.h"
#include "OrderDocs.h"
#include "StoreFixture.h"
#include "alerts/ColorPulse.h"
#include "alerts/TrayPopupList.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace tav;
using namespace tav::alerts;

// Lets TMessageType be held in a QVariant; the data rows themselves carry kinds as int and cast
// back.
Q_DECLARE_METATYPE(tav::TMessageType)

namespace {

// Records what a click on a note asked of the desk.
struct TFakeDesk : TTrayPopupHost {
    void BringDeskToFront() override { Calls << QStringLiteral("front"); }
    // Tied to LoggedIn so the logged-out row can show a click then does nothing beyond bringing
    // the desk forward.
    bool IsOrderPageShown() const override { return LoggedIn; }
    void ShowNewOrderList() override { Calls << QStringLiteral("newlist"); }
    void OpenOrderWindow(const QString& orderNo) override { Calls << QStringLiteral("order ") + orderNo; }
    void OpenChatChannel(const QString& channel) override { Calls << QStringLiteral("chat ") + channel; }
    bool LoggedIn = true;
    QStringList Calls;
};

struct TNoteRequest {
    TMessageType Kind;
    QString Key; // order number or chat channel
};

// New-order and waiting notes take no key, and the new-order count is fixed at 1. Chat uses the
// key as its channel with a count of 1. Every other kind goes through ShowStateChange with the key
// as order number.
void Raise(TTrayPopupList& list, const TNoteRequest& r, const QString& text) {
    switch (r.Kind) {
    case mtNewOrder:
        list.ShowNewOrder(1, text);
        break;
    case mtImminentCancelation:
        list.ShowImminentCancelation(text);
        break;
    case mtChatMessage:
        list.ShowNewMessage(r.Key, text, 1);
        break;
    default:
        list.ShowStateChange(r.Kind, r.Key, text);
    }
}

} // namespace

class TestAlertsTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Env = std::make_unique<test::TAlertsEnv>(); }
    void cleanup() { Env.reset(); }

    void reuse_data();
    void reuse();
    void stackingAndClosingTheMiddleNote();
    void closeAllNewOrderKeepsOrderNotes();
    void soundByKindAndBits_data();
    void soundByKindAndBits();
    void pulseBlendAndRhythm();
    void pulseStopsWhenItsNoteCloses();
    void clickOpensWhatTheNoteIsAbout_data();
    void clickOpensWhatTheNoteIsAbout();
    void theStoreRaisesItsNotesHere();

private:
    std::unique_ptr<test::TAlertsEnv> Env;
};

// Each row raises A, then an unrelated delayed note, then B. The notes column counts the notes A
// and B leave, so the list holds notes + 1. Same kind with same key reuses the note. New-order and
// waiting are separate kinds with no key, and chat reuses by channel.
void TestAlertsTray::reuse_data() {
    QTest::addColumn<int>("kindA");
    QTest::addColumn<QString>("keyA");
    QTest::addColumn<int>("kindB");
    QTest::addColumn<QString>("keyB");
    QTest::addColumn<int>("notes");
    QTest::newRow("same order, same kind")
        << int(mtCancelOrder) << QStringLiteral("A1") << int(mtCancelOrder) << QStringLiteral("A1") << 1;
    QTest::newRow("two orders") << int(mtCancelOrder) << QStringLiteral("A1") << int(mtCancelOrder)
                                << QStringLiteral("A2") << 2;
    QTest::newRow("same order, other kind")
        << int(mtCancelOrder) << QStringLiteral("A1") << int(mtRiderAssigned) << QStringLiteral("A1") << 2;
    QTest::newRow("new order twice") << int(mtNewOrder) << QStringLiteral("") << int(mtNewOrder)
                                     << QStringLiteral("") << 1;
    QTest::newRow("new order and waiting")
        << int(mtNewOrder) << QStringLiteral("") << int(mtImminentCancelation) << QStringLiteral("") << 2;
    QTest::newRow("chat, same channel")
        << int(mtChatMessage) << QStringLiteral("c1") << int(mtChatMessage) << QStringLiteral("c1") << 1;
    QTest::newRow("chat, two channels")
        << int(mtChatMessage) << QStringLiteral("c1") << int(mtChatMessage) << QStringLiteral("c2") << 2;
}

void TestAlertsTray::reuse() {
    QFETCH(int, kindA);
    QFETCH(QString, keyA);
    QFETCH(int, kindB);
    QFETCH(QString, keyB);
    QFETCH(int, notes);
    TTrayPopupList list;
    Raise(list, {TMessageType(kindA), keyA}, QStringLiteral("첫째"));
    // The first note's pointer is kept to check later whether that same object was reused.
    TFrmTrayPopup* first = list.Notes().back();
    // An unrelated note above it, so that reuse has to move the first note back to the top.
    list.ShowStateChange(mtDelayedOrder, QStringLiteral("Z9"), QStringLiteral("사이"));
    Raise(list, {TMessageType(kindB), keyB}, QStringLiteral("둘째"));

    const std::vector<TFrmTrayPopup*> all = list.Notes();
    // Plus one for the delayed note raised between the two events.
    QCOMPARE(int(all.size()), notes + 1);
    // The latest event's note is on top of the stack with its text.
    QVERIFY(all.back()->MessageText().endsWith(QStringLiteral("둘째")));
    // When reused, the first note object itself is back on top carrying the second text; otherwise
    // it keeps its own text below.
    if (notes == 1)
        QCOMPARE(all.back(), first);
    else
        QVERIFY(first->MessageText().endsWith(QStringLiteral("첫째")));
}

void TestAlertsTray::stackingAndClosingTheMiddleNote() {
    TTrayPopupList list;
    list.ShowStateChange(mtCancelOrder, QStringLiteral("1001"), QStringLiteral("주문이 취소되었습니다."));
    list.ShowStateChange(
        mtCancelOrder, QStringLiteral("1002"),
        QStringLiteral("주문이 취소되었습니다. 아주 긴 안내 문구가 여러 줄로 이어져서 알림 창이 "
                       "조금 더 커져야 하는 경우입니다."));
    list.ShowStateChange(mtCancelOrder, QStringLiteral("1003"), QStringLiteral("주문이 취소되었습니다."));
    const std::vector<TFrmTrayPopup*> notes = list.Notes();
    QCOMPARE(notes[0]->objectName(), QStringLiteral("TFrmTrayPopup_10012"));
    // The text shown is the key in brackets, a carriage return, then the message.
    QCOMPARE(notes[0]->MessageText(), QStringLiteral("[1001]\r주문이 취소되었습니다."));
    QVERIFY2(notes[1]->height() > notes[0]->height(), "a longer text makes a taller note");

    // The first note sits 3 px in from the right and bottom of the available area, and each later
    // note stacks 3 px above the one below. Example: area 0,0 1920x1040 and a 300x100 note give x
    // = 1920 - 300 - 3 = 1617 and y = 1040 - 100 - 3 = 937.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(notes[0]->x(), area.x() + area.width() - notes[0]->width() - 3);
    QCOMPARE(notes[0]->y(), area.y() + area.height() - notes[0]->height() - 3);
    QCOMPARE(notes[1]->x(), notes[0]->x());
    QCOMPARE(notes[1]->y(), notes[0]->y() - notes[1]->height() - 3);
    QCOMPARE(notes[2]->y(), notes[1]->y() - notes[2]->height() - 3);

    // The close mark of the middle note: the upper note moves down into its place.
    QTest::mouseClick(notes[1]->CloseMark(), Qt::LeftButton);
    QCOMPARE(int(list.Notes().size()), 2);
    QVERIFY(notes[1]->isHidden());
    QCOMPARE(list.Notes()[1], notes[2]);
    // The top note now rests directly above the bottom one, placed by its own height.
    QCOMPARE(notes[2]->y(), notes[0]->y() - notes[2]->height() - 3);
    // A note already closed is no longer in the list, so closing it again returns false.
    QVERIFY(!list.CloseTrayPopup(notes[1]));
}

void TestAlertsTray::closeAllNewOrderKeepsOrderNotes() {
    TTrayPopupList list;
    list.ShowNewOrder(0, QStringLiteral("새로운 주문이 있습니다."));
    list.ShowStateChange(mtRiderAssigned, QStringLiteral("7"), QStringLiteral("라이더가 배정되었습니다."));
    list.ShowImminentCancelation(QStringLiteral("접수하지 않은 주문이 있습니다."));
    // Removes the new-order and waiting notes and keeps the rider note; CloseAllTray then removes
    // every kind, chat included.
    list.CloseAllNewOrder();
    QCOMPARE(int(list.Notes().size()), 1);
    QCOMPARE(list.Notes()[0]->MessageType(), mtRiderAssigned);
    list.ShowNewMessage(QStringLiteral("ch"), QStringLiteral("안녕하세요"), 3);
    list.CloseAllTray();
    QVERIFY(list.Notes().empty());
}

// Only some state changes play warning.wav. Rider needs bit 2 and delayed needs bit 4; 29 is 31 -
// 2 and 27 is 31 - 4, clearing just that bit. Refusal and waiting play even with no bits.
// New-order, cancel and chat notes play nothing even with all bits set.
void TestAlertsTray::soundByKindAndBits_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("sound");
    QTest::newRow("new order, all bits") << int(mtNewOrder) << 31 << false;
    QTest::newRow("cancel, all bits") << int(mtCancelOrder) << 31 << false;
    QTest::newRow("chat, all bits") << int(mtChatMessage) << 31 << false;
    QTest::newRow("rider, bit 2") << int(mtRiderAssigned) << 2 << true;
    QTest::newRow("rider, without bit 2") << int(mtRiderAssigned) << 29 << false;
    QTest::newRow("delayed, bit 4") << int(mtDelayedOrder) << 4 << true;
    QTest::newRow("delayed, without bit 4") << int(mtDelayedOrder) << 27 << false;
    QTest::newRow("refused action, no bits") << int(mtActionFailed) << 0 << true;
    QTest::newRow("waiting, no bits") << int(mtImminentCancelation) << 0 << true;
}

void TestAlertsTray::soundByKindAndBits() {
    QFETCH(int, kind);
    QFETCH(int, bits);
    QFETCH(bool, sound);
    Env->Settings->SetUseSoundAlert(bits);
    TTrayPopupList list;
    Raise(list, {TMessageType(kind), QStringLiteral("55")}, QStringLiteral("알림"));
    TFrmTrayPopup* note = list.Notes().at(0);
    QCOMPARE(note->isVisible(), true);
    // One play when the kind and bits call for sound, none otherwise.
    QCOMPARE(note->Player().PlayCount(), sound ? 1 : 0);
    if (sound)
        QCOMPARE(note->Player().FileName(), Env->Resource(QStringLiteral("warning.wav")));
}

// BlendColor moves each channel from base toward dest by a percentage; green and blue differ by
// 0x42 = 66.
void TestAlertsTray::pulseBlendAndRhythm() {
    const QColor base(0xFF, 0xFF, 0xFF);
    const QColor dest(0xFF, 0xBD, 0xBD);
    QCOMPARE(BlendColor(base, dest, 0), base);
    QCOMPARE(BlendColor(base, dest, 100), dest);
    QCOMPARE(BlendColor(base, dest, 50), QColor(0xFF, 0xDE, 0xDE)); // 255 - 33 = 222
    QCOMPARE(BlendColor(base, dest, 3), QColor(0xFF, 0xFD, 0xFD));  // 255 - 1.98 rounds to 253

    // The rhythm climbs by 2 from 0 to 100 in 50 steps (indices 0 to 49). It restarts at 3 and
    // climbs through odd values to 99 at index 98, then starts over at 2.
    QList<int> steps;
    int percent = 0;
    for (int i = 0; i < 102; ++i)
        steps << (percent = NextPulsePercent(percent));
    QCOMPARE(steps.mid(0, 3), (QList<int>{2, 4, 6}));
    QCOMPARE(steps.at(49), 100);
    QCOMPARE(steps.mid(50, 2), (QList<int>{3, 5}));
    QCOMPARE(steps.at(98), 99);
    QCOMPARE(steps.at(99), 2);
}

void TestAlertsTray::pulseStopsWhenItsNoteCloses() {
    TTrayPopupList list;
    list.ShowStateChange(mtActionFailed, QStringLiteral("9"),
                         QStringLiteral("주문접수에 실패했습니다. 접수대기에서 다시 주문접수 해주세요."));
    TFrmTrayPopup* note = list.Notes().at(0);
    // A refusal note starts its own colour thread as soon as it is shown.
    QVERIFY(note->ColorThread() && note->ColorThread()->IsRunning());
    QTRY_VERIFY(note->BackgroundColor() != QColor(Qt::white));
    // The pulse changes only green and blue; red stays at 255.
    QCOMPARE(note->BackgroundColor().red(), 255);
    // A repeated refusal reuses the note and its one pulse.
    const TColorThread* pulse = note->ColorThread();
    list.ShowStateChange(mtActionFailed, QStringLiteral("9"), QStringLiteral("다시"));
    QCOMPARE(note->ColorThread(), pulse);

    // The QPointer turns null once the note is deleted, so the note can be read while alive
    // without touching freed memory.
    QPointer<TFrmTrayPopup> watched(note);
    QTest::mouseClick(note->CloseMark(), Qt::LeftButton);
    // Closing the note stops its pulse at once.
    QVERIFY(!pulse->IsRunning());
    const QColor frozen = note->BackgroundColor();
    // Four pulse step periods pass; if the note still exists, its colour must not have moved.
    QTest::qWait(4 * TColorThread::kStepMs);
    if (watched)
        QCOMPARE(watched->BackgroundColor(), frozen);
    QTRY_VERIFY(watched.isNull()); // the note is freed once its click has been handled
}

// Every click first brings the desk to the front. New-order and waiting notes then open the
// new-order list, cancel and refusal open the order by key, and chat opens the channel. Logged
// out, the click stops after bringing the desk forward.
void TestAlertsTray::clickOpensWhatTheNoteIsAbout_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("new order") << int(mtNewOrder) << true
                               << QStringList{QStringLiteral("front"), QStringLiteral("newlist")};
    QTest::newRow("waiting") << int(mtImminentCancelation) << true
                             << QStringList{QStringLiteral("front"), QStringLiteral("newlist")};
    QTest::newRow("cancel") << int(mtCancelOrder) << true
                            << QStringList{QStringLiteral("front"), QStringLiteral("order 31")};
    QTest::newRow("refused") << int(mtActionFailed) << true
                             << QStringList{QStringLiteral("front"), QStringLiteral("order 31")};
    QTest::newRow("chat") << int(mtChatMessage) << true
                          << QStringList{QStringLiteral("front"), QStringLiteral("chat 31")};
    QTest::newRow("cancel, logged out")
        << int(mtCancelOrder) << false << QStringList{QStringLiteral("front")};
}

void TestAlertsTray::clickOpensWhatTheNoteIsAbout() {
    QFETCH(int, kind);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, calls);
    TFakeDesk desk;
    desk.LoggedIn = loggedIn;
    TTrayPopupList list(&desk);
    Raise(list, {TMessageType(kind), QStringLiteral("31")}, QStringLiteral("알림"));
    QTest::mouseClick(list.Notes().at(0)->MessageLabel(), Qt::LeftButton);
    QCOMPARE(desk.Calls, calls);
    // A click on the message closes the note as well.
    QVERIFY(list.Notes().empty());
}

void TestAlertsTray::theStoreRaisesItsNotesHere() {
    Env.reset(); // the store fixture brings its own settings object
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    testing::TStoreFixture store(now);
    TTrayPopupList list;
    TDBHandler::TOptions options;
    options.UserNumber = testing::kTestOwner;
    options.KeyPrefix = store.Settings->AuthKeyPrefix();
    options.Folder = store.Folder();
    options.Notifier = &list;
    TDBHandler db(options);
    // The store is given the list as its notifier, so its inserts raise notes here.
    QCOMPARE(db.InsertNewOrder(testing::Text(testing::NewOrderDoc(QStringLiteral("A1"), now.addSecs(-60)))),
             1);
    QVERIFY(list.Notes().empty()); // a new order's note comes from the polling cycle, not the store
    QCOMPARE(db.InsertNewOrder(testing::Text(testing::StatusDoc(QStringLiteral("A1"), "2"))), 2);
    QCOMPARE(db.InsertNewOrder(testing::Text(testing::RiderDoc(QStringLiteral("A1"), "11", "01099998888"))),
             4);
    // The first status document raises a cancel note and the rider document a rider note.
    // Repeating the status document reuses the cancel note and moves it to the top, so the list
    // ends rider, then cancel.
    QCOMPARE(db.InsertNewOrder(testing::Text(testing::StatusDoc(QStringLiteral("A1"), "2"))), 2);
    const std::vector<TFrmTrayPopup*> notes = list.Notes();
    QCOMPARE(int(notes.size()), 2);
    QCOMPARE(notes[0]->MessageType(), mtRiderAssigned);
    QCOMPARE(notes[0]->MessageText(), QStringLiteral("[A1]\r라이더가 배정되었습니다."));
    QCOMPARE(notes[1]->MessageType(), mtCancelOrder);
    QCOMPARE(notes[1]->MessageText(), QStringLiteral("[A1]\r주문이 취소되었습니다."));
}

QTEST_MAIN(TestAlertsTray)
#include "test_alerts_tray.moc"
