/*
 * Tests the status popup (its countdown, restart, placement and click to close), the confirm box
 * (its answers to clicks and keys, and its placement) and the dim layer's cover over a window.
 * Popup ticks are made by calling tmCloseTimer directly instead of waiting for the 500 ms timer,
 * so tick counts are exact. Modal questions are answered by a polling timer that AnswerWhenShown
 * sets up before the question is asked.
 */
#include "TestEnvironment.h"
#include "desk/BlackLayer.h"
#include "desk/ConfirmMessage.h"
#include "desk/StatusPopup.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace tav;
using namespace tav::desk;
using namespace Qt::StringLiterals;

class TestMessageBoxes : public QObject {
    Q_OBJECT

    // Answers the next modal question with `answer` once it is shown.
    static void AnswerWhenShown(TFrmBConfirmMessage& box, std::function<void()> answer) {
        // The timer is a child of the box, so Qt deletes it with the box if it never fires. Its 10
        // ms timeouts are handled inside the modal loop of ShowAlert or ShowConfirm.
        auto* poll = new QTimer(&box);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, &box, [&box, poll, answer] {
            if (!box.isVisible())
                return;
            poll->stop();
            // deleteLater is used rather than delete because the timer is the sender of the slot
            // now running.
            poll->deleteLater();
            answer();
        });
        poll->start();
    }

private Q_SLOTS:
    // timeOut is in seconds and each tick is 500 ms. So 4 becomes 8 ticks and 30 becomes 60, but 5
    // becomes 5 ticks, and 0 or a negative value never closes the popup.
    void countdownTicks_data() {
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<int>("ticks"); // -1: never closes by itself
        QTest::newRow("5 is 2.5 s") << 5 << 5;
        QTest::newRow("4 is 4 s") << 4 << 8;
        QTest::newRow("6 is 6 s") << 6 << 12;
        QTest::newRow("30 is 30 s") << 30 << 60;
        QTest::newRow("0 stays") << 0 << -1;
        QTest::newRow("negative stays") << -2 << -1;
    }
    void countdownTicks() {
        QFETCH(int, timeOut);
        QFETCH(int, ticks);
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        QWidget owner;
        TFrmStatusPopup popup(&owner);
        // The \r in the message is shown as \n, as the Text check below confirms.
        popup.ShowStatus(&owner, u"데이터 디스크가 거의 찼습니다.\r데이터 디스크에서 파일을 지워"_s, timeOut);
        QVERIFY(popup.isVisible());
        QVERIFY(popup.CloseTimer().isActive());
        QCOMPARE(popup.CloseTimer().interval(), 500);
        QCOMPARE(popup.Text(), u"데이터 디스크가 거의 찼습니다.\n데이터 디스크에서 파일을 지워"_s);
        // A popup that should never close is ticked 200 times, to show that no count ends it.
        const int limit = ticks < 0 ? 200 : ticks;
        // Ticks 1 to limit-1 must leave the popup up, and tick number limit closes it. For timeOut
        // 4, ticks 1 to 7 keep it up and the 8th closes it.
        for (int i = 1; i < limit; ++i) {
            popup.tmCloseTimer();
            QVERIFY2(popup.isVisible(), qPrintable(u"closed early at tick %1"_s.arg(i)));
        }
        popup.tmCloseTimer();
        QCOMPARE(popup.isVisible(), ticks < 0);
        QCOMPARE(popup.CloseTimer().isActive(), ticks < 0);
    }

    void secondShowRestartsCount() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        TFrmStatusPopup popup;
        popup.ShowStatus(nullptr, u"first"_s, 5);
        popup.tmCloseTimer();
        popup.tmCloseTimer(); // one second later
        // Showing again restarts the count at 5 ticks and ignores the two earlier ones. Four more
        // ticks leave it up, and the fifth closes it.
        popup.ShowStatus(nullptr, u"second"_s, 5);
        QCOMPARE(popup.Text(), u"second"_s);
        for (int i = 0; i < 4; ++i)
            popup.tmCloseTimer();
        QVERIFY(popup.isVisible());
        popup.tmCloseTimer();
        QVERIFY(!popup.isVisible());
    }

    void centredOverSenderAndClosedByClick() {
        test::TestEnvironment env;
        auto info = env.makeAppInfo();
        QWidget owner;
        owner.setGeometry(100, 200, 1000, 700);
        TFrmStatusPopup popup(&owner);
        QCOMPARE(popup.size(), QSize(321, 89));
        popup.ShowStatus(&owner, u"네트워크 연결을 확인해주세요."_s, 5);
        // Centred on the owner using halves rounded down. Horizontally 1000/2 = 500 and 321/2 =
        // 160; vertically 700/2 = 350 and 89/2 = 44.
        QCOMPARE(popup.pos(), QPoint(100 + 500 - 160, 200 + 350 - 44));
        QTest::mouseClick(&popup, Qt::LeftButton);
        // A click hides the popup and also stops its close timer.
        QVERIFY(!popup.isVisible());
        QVERIFY(!popup.CloseTimer().isActive());
    }

    void alertAndConfirmAnswers_data() {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        // In every row only a click on OK gives 1. Escape, Enter, Space and a Cancel click all
        // give 2.
        QTest::newRow("alert ok click") << false << u"ok"_s << 1;
        QTest::newRow("alert escape") << false << u"escape"_s << 2;
        QTest::newRow("alert enter") << false << u"enter"_s << 2;
        QTest::newRow("alert space") << false << u"space"_s << 2;
        QTest::newRow("confirm ok click") << true << u"ok"_s << 1;
        QTest::newRow("confirm cancel click") << true << u"cancel"_s << 2;
        QTest::newRow("confirm enter") << true << u"enter"_s << 2;
    }
    void alertAndConfirmAnswers() {
        QFETCH(bool, question);
        QFETCH(QString, action);
        QFETCH(int, result);
        QWidget owner;
        owner.setGeometry(0, 0, 1000, 800);
        TFrmBConfirmMessage box(&owner);
        QCOMPARE(box.size(), QSize(348, 262));
        // This starts at the opposite of the expected value, so the final check fails unless the
        // answer callback actually ran.
        bool cancelShown = !question;
        AnswerWhenShown(box, [&] {
            cancelShown = box.CancelShown();
            if (action == u"ok"_s)
                QTest::mouseClick(box.OkButton(), Qt::LeftButton);
            else if (action == u"cancel"_s)
                QTest::mouseClick(box.CancelButton(), Qt::LeftButton);
            else
                QTest::keyClick(&box, action == u"escape"_s  ? Qt::Key_Escape
                                      : action == u"enter"_s ? Qt::Key_Return
                                                             : Qt::Key_Space);
        });
        // Both calls block until AnswerWhenShown's timer answers from inside the modal loop.
        const int answer = question ? box.ShowConfirm(u"PC 접수를 종료하시겠습니까?"_s)
                                    : box.ShowAlert(u"PC접수는 바로결제 승인 후\r이용이 가능합니다."_s);
        QCOMPARE(answer, result);
        QCOMPARE(cancelShown, question);
        QCOMPARE(box.Title(), u"PC 접수"_s);
        // Centred on the 1000×800 owner: 348/2 = 174 and 262/2 = 131.
        QCOMPARE(box.pos(), QPoint(500 - 174, 400 - 131));
    }

    void blackLayerCoversClientArea() {
        QWidget window;
        window.setGeometry(40, 60, 800, 600);
        window.show();
        TfrmBlackLayer layer(&window);
        layer.ShowOver(&window);
        QVERIFY(layer.isVisible());
        // The layer covers the client area exactly: the window's origin mapped to screen
        // coordinates, with the window's 800×600 size.
        QCOMPARE(layer.geometry(), QRect(window.mapToGlobal(QPoint(0, 0)), QSize(800, 600)));
        QCOMPARE(qRound(layer.windowOpacity() * 255), 154);
        QCOMPARE(layer.palette().color(QPalette::Window), QColor(0xA6, 0xA6, 0xA6));
        // After ShowOver, the global frmBlackLayer handle points at this layer.
        QCOMPARE(frmBlackLayer.get(), &layer);
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "test_messageboxes.moc"
