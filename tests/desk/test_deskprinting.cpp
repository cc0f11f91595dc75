// Printing in the desk as main() assembles it: the settings tab's printer row opens the printer
// setup, a serial printer (a pseudo-terminal) is saved and switched on, an accepted order is
// printed from its card, and after a restart of the whole desk the stored set-up prints again
// without the setup being opened.

#include "DeskTestSupport.h"
#include "OrderDocs.h"
#include "OrderWindowSteps.h"
#include "PseudoTerminalPrinter.h"
#include "controls/QvCombo.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderDetailWindow.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "print/CurrentPrinter.h"
#include "print/EucKr.h"
#include "print/PortList.h"
#include "print/PrinterSetup.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;

namespace {

QString PrinterRowText(Main& main) {
    auto* label = main.findChild<QLabel*>(u"lbPrinterPort"_s);
    return label ? label->text() : u"(no row)"_s;
}

void ClickFrame(Main& main, const QString& name) {
    auto* frame = main.findChild<QWidget*>(name);
    QVERIFY2(frame, qPrintable(name));
    QTest::mouseClick(frame, Qt::LeftButton, {}, frame->rect().center());
}

// Chooses `port` in the printer setup as soon as it shows, and saves.
void SaveWhenShown(const QString& port) {
    auto* poll = new QTimer(frmPrinterTest);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, frmPrinterTest, [poll, port] {
        if (!frmPrinterTest->isVisible())
            return;
        poll->deleteLater();
        poll->stop();
        frmPrinterTest->cbComPort->SetText(port);
        frmPrinterTest->btnSave->click();
    });
    poll->start();
}

// The customer and store copies of the order arrived on the printer.
bool BothCopiesPrinted(const vprinter::TPseudoTerminalPrinter& pty, const QString& tranId) {
    const QString printed = FromEucKr(pty.Received());
    return printed.contains(u"[고객용]"_s) && printed.contains(u"[매장용]"_s) &&
           printed.contains(u"주문번호 : "_s + tranId);
}

} // namespace

class TestDeskPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanupTestCase() { SetExtraSerialPortSource({}); }

    void setUpAcceptPrintAndRestart() {
        vprinter::TPseudoTerminalPrinter pty;
        QString error;
        if (!pty.Start(&error))
            QSKIP(qPrintable(u"no pseudo-terminal here: "_s + error));
        SetExtraSerialPortSource([&pty] { return QStringList{pty.DevicePath()}; });

        DeskSession s;
        QVERIFY(s.started);
        s.Open();
        QVERIFY(s.Login());
        s.main().PollTimer().stop();
        s.main().AutoCommitTimer().stop();
        QVERIFY(!CurrentPrinter());
        s.main().SelectTab(Main::ConfigTab);
        QCOMPARE(PrinterRowText(s.main()), u"미설정"_s);

        // "켜짐" without a printer asks first; cancelled, printing stays off.
        QString question;
        AnswerWhenShown(
            *desk::FrmBConfirmMessage, [] { desk::FrmBConfirmMessage->reject(); }, &question);
        ClickFrame(s.main(), u"pnPrinterOn"_s);
        QCOMPARE(question, kMsgAskPrinterSetup);
        QVERIFY(!AppInfo->UsePrinter());

        // "설정하기": the pseudo-terminal is offered, chosen and saved; the row shows it.
        SaveWhenShown(pty.DevicePath());
        ClickFrame(s.main(), u"btnPrinterSetting"_s);
        QVERIFY(CurrentPrinter());
        QCOMPARE(CurrentPrinter()->PortName(), pty.DevicePath());
        QCOMPARE(PrinterRowText(s.main()), pty.DevicePath());
        ClickFrame(s.main(), u"pnPrinterOn"_s);
        QVERIFY(AppInfo->UsePrinter());

        // An order arrives and is accepted with 30 minutes.
        const QString tranId = u"78"_s + QDateTime::currentDateTime().toString(u"MMddHHmmss"_s);
        nlohmann::ordered_json document =
            testing::NewOrderDoc(tranId, QDateTime::currentDateTime().addSecs(-60));
        document["mediaid"] = SimulatorFixture::kBunsikShop;
        QCOMPARE(s.sim.EnqueueOrderDocument(document), tranId.toStdString());
        const int cycles = s.main().CyclesRun();
        for (int tick = 0; tick <= 600 && s.main().CyclesRun() == cycles; ++tick)
            Tick(s.main());
        AcceptWithThirtyMinutes(s.main(), tranId);
        if (QTest::currentTestFailed())
            return;

        // Printed from its card on the saved printer.
        s.main().SelectList(Main::ListProcessing);
        QTRY_VERIFY(CardFor(s.main(), tranId));
        orders::TFrOrderItem* card = CardFor(s.main(), tranId);
        const int printsBefore = s.main().OrderLink().PrintClicksEnded();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->PrintBoxRect().center());
        QTRY_COMPARE_WITH_TIMEOUT(s.main().OrderLink().PrintClicksEnded(), printsBefore + 1, 10000);
        QCOMPARE(int(s.main().OrderLink().LastPrintResult()), int(TOrderPrintResult::Printed));
        QTRY_VERIFY2_WITH_TIMEOUT(BothCopiesPrinted(pty, tranId), qPrintable(FromEucKr(pty.Received())),
                                  10000);

        // The desk ends (its printer goes with it) and starts again with the same settings.
        s.windows.reset();
        QVERIFY(!CurrentPrinter());
        pty.TakeReceived();
        s.Open();
        QVERIFY(CurrentPrinter());
        QCOMPARE(CurrentPrinter()->PortName(), pty.DevicePath());
        QVERIFY(s.Login());
        s.main().PollTimer().stop();
        s.main().AutoCommitTimer().stop();
        s.main().SelectTab(Main::ConfigTab);
        QCOMPARE(PrinterRowText(s.main()), pty.DevicePath());
        s.main().SelectTab(Main::OrdersTab);
        s.main().SelectList(Main::ListProcessing);
        QTRY_VERIFY(CardFor(s.main(), tranId));
        card = CardFor(s.main(), tranId);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->PrintBoxRect().center());
        QTRY_COMPARE_WITH_TIMEOUT(s.main().OrderLink().PrintClicksEnded(), 1, 10000); // the new desk's first
        QCOMPARE(int(s.main().OrderLink().LastPrintResult()), int(TOrderPrintResult::Printed));
        QTRY_VERIFY2_WITH_TIMEOUT(BothCopiesPrinted(pty, tranId), qPrintable(FromEucKr(pty.Received())),
                                  10000);
        QVERIFY(!frmPrinterTest->isVisible());
        s.windows.reset();
    }
};

QTEST_MAIN(TestDeskPrinting)
#include "test_deskprinting.moc"
