// The delivery-agency tab through the desk as main() builds it, against the order server simulator:
// the owner login confirms the business number and the tab shows the frame; "메세지" dims the tab
// around the chat dialog, or only leaves a note when the desk has no chat.

#include "DeskTestSupport.h"
#include "controls/AwaitDialog.h"
#include "delivery/DeliveryListPages.h"
#include "delivery/RiderMain.h"
#include "desk/BlackLayer.h"
#include "desk/StatusPopup.h"

#include <QDialog>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;

namespace {

// Logs in the demo owner and opens the delivery-agency tab with its button.
delivery::TFrRiderMain* OpenDeliveryTab(DeskSession& s) {
    s.Open();
    if (!s.Login())
        return nullptr;
    QTest::qWait(100); // the tutorial message the login posts
    QWidget* button = s.main().findChild<QWidget*>(u"pnTabDelivery"_s);
    if (!button || !button->isVisible())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    return s.main().DeliveryFrame();
}

} // namespace

class TestDeskDelivery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabShowsTheFrame() {
        DeskSession s;
        QVERIFY(s.started);
        delivery::TFrRiderMain* frame = OpenDeliveryTab(s);
        QVERIFY2(frame, "the delivery-agency tab button shows after the owner login");
        QCOMPARE(s.main().CurrentTab(), int(Main::DeliveryTab));
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->geometry(), frame->parentWidget()->rect());
        QCOMPARE(frame->ActivePage(), int(delivery::TFrRiderMain::rpDelivering));
        QVERIFY(frame->DeliveringPage()->isVisible());
        QVERIFY(frame->DeliveringPage()->RowCount() > 0);
        QCOMPARE(frame->NoticeText(), u"지점의 사정으로\n배달 대행 배정이 불가능합니다."_s);
        QTest::mouseClick(frame->PageButton(delivery::TFrRiderMain::rpHisCard), Qt::LeftButton);
        QVERIFY(frame->HisCardPage()->isVisible());
    }

    void messageOpensChatOverDimLayer() {
        DeskSession s;
        QVERIFY(s.started);
        delivery::TFrRiderMain* frame = OpenDeliveryTab(s);
        QVERIFY(frame);
        QRect dimmed;
        QDialog* chat = nullptr;
        frame->SetChatOpener([&](QWidget* owner) -> QCoro::Task<bool> {
            chat = new QDialog(owner);
            chat->setAttribute(Qt::WA_DeleteOnClose);
            co_await controls::AwaitDialog(chat);
            co_return true;
        });
        QTest::mouseClick(frame->MessageButton(), Qt::LeftButton, {}, QPoint(10, 10));
        // The tab stays dimmed while the dialog is open, and the desk runs on meanwhile.
        QTRY_VERIFY(chat);
        QVERIFY(chat->isVisible());
        QTest::qWait(50);
        QVERIFY(desk::frmBlackLayer->isVisible());
        dimmed = desk::frmBlackLayer->geometry();
        chat->accept();
        QWidget* tab = frame->parentWidget();
        QCOMPARE(dimmed, QRect(tab->mapToGlobal(QPoint(0, 0)), tab->size()));
        QTRY_VERIFY(!desk::frmBlackLayer->isVisible());
        QVERIFY(!desk::FrmStatusPopup->isVisible());
    }

    void messageWithoutChatLeavesANote() {
        DeskSession s;
        QVERIFY(s.started);
        delivery::TFrRiderMain* frame = OpenDeliveryTab(s);
        QVERIFY(frame);
        bool dimmed = false;
        auto* watch = new QTimer(frame);
        QObject::connect(watch, &QTimer::timeout, frame, [&] { dimmed |= desk::frmBlackLayer->isVisible(); });
        watch->start(1);
        QTest::mouseClick(frame->MessageCounter(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::qWait(20);
        watch->stop();
        QVERIFY(!dimmed);
        QVERIFY(desk::FrmStatusPopup->isVisible());
        QVERIFY(!desk::FrmStatusPopup->Text().isEmpty());
        desk::FrmStatusPopup->hide();
    }
};

QTEST_MAIN(TestDeskDelivery)
#include "test_deskdelivery.moc"
