// The print journal in the desk as main() assembles it, on the virtual printer (a pseudo-terminal
// that answers status questions): a copy that fails at paper end is marked on its card and in a
// tray note and printed once when the paper is back; copies left by an earlier run are asked
// about; a printer without status support prints as before; accepting prints by itself when the
// owner switched automatic printing on; on a spooler printer (the tests' private CUPS) the job is
// followed to its end, and a stopped queue fails the copy with its reason.

#include "DeskTestSupport.h"
#include "OrderDocs.h"
#include "OrderWindowSteps.h"
#include "PrivateCups.h"
#include "PseudoTerminalPrinter.h"
#include "SilentServer.h"
#include "alerts/TrayPopup.h"
#include "alerts/TrayPopupList.h"
#include "desk/DeskPrinting.h"
#include "desk/DeskWatch.h"
#include "desk/SalesReportPage.h"
#include "desk/StatusLine.h"
#include "desk/orders/OrderDeskLink.h"
#include "desk/orders/OrderItemFrame.h"
#include "desk/orders/OrdersTab.h"
#include "print/CurrentPrinter.h"
#include "print/EucKr.h"
#include "print/PrintService.h"
#include "store/DBHandler.h"
#include "store/PrintJournal.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace tav;
using namespace tav::test;
using namespace Qt::StringLiterals;
using Main = desk::TFrmTavdeskMain;
using TMode = vprinter::TPseudoTerminalPrinter::TMode;

namespace {

// The stored set-up points at the pseudo-terminal, printing switched on.
void UsePseudoTerminal(const vprinter::TPseudoTerminalPrinter& pty) {
    AppInfo->SetPrintSetting(pty.DevicePath(), 0, 9600, 8, 0, 0, 0);
    TPrintSetting setting;
    QVERIFY(AppInfo->GetPrintSetting(setting));
    ReplaceCurrentPrinter(setting);
    AppInfo->SetUsePrinter(true);
}

// A new order from the simulator, taken by a poll, accepted with 30 minutes.
QString AcceptNewOrder(DeskSession& s, const char* prefix) {
    const QString tranId =
        QString::fromLatin1(prefix) + QDateTime::currentDateTime().toString(u"MMddHHmmss"_s);
    nlohmann::ordered_json document = testing::NewOrderDoc(tranId, QDateTime::currentDateTime().addSecs(-60));
    document["mediaid"] = SimulatorFixture::kBunsikShop;
    if (s.sim.EnqueueOrderDocument(document) != tranId.toStdString())
        return {};
    if (!PollOnce(s.main()))
        return {};
    AcceptWithThirtyMinutes(s.main(), tranId);
    return QTest::currentTestFailed() ? QString() : tranId;
}

int Count(const QString& text, const QString& part) {
    return static_cast<int>(text.count(part));
}

void ClickPrint(Main& main, const QString& tranId) {
    main.SelectTab(Main::OrdersTab);
    main.SelectList(Main::ListProcessing);
    QTRY_VERIFY(CardFor(main, tranId));
    orders::TFrOrderItem* card = CardFor(main, tranId);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->PrintBoxRect().center());
}

// The card of the order, shown with (1) or without (0) its "인쇄 실패" mark; -1 when it is not shown.
int CardMark(Main& main, const QString& tranId) {
    const orders::TFrOrderItem* card = CardFor(main, tranId);
    if (!card)
        return -1;
    return card->IsPrintFailedShown() ? 1 : 0;
}

QString PrinterStateRow(Main& main) {
    auto* label = main.findChild<QLabel*>(u"lbPrinterState"_s);
    return label ? label->text() : u"(no row)"_s;
}

struct PrintDesk {
    vprinter::TPseudoTerminalPrinter pty;
    DeskSession s;
    bool ready = false;
    PrintDesk() {
        QString error;
        if (!pty.Start(&error) || !s.started)
            return;
        ready = true;
    }
    bool Open() {
        s.Open();
        UsePseudoTerminal(pty);
        if (!s.Login())
            return false;
        StopTimers(s.main());
        s.windows->printService().Queue().SetRetryInterval(200);
        return true;
    }
};

// The desk printing on a queue of the test's own CUPS scheduler.
struct SpoolerDesk {
    static inline const QString kQueue = u"POS80"_s;
    test::TPrivateCups cups;
    DeskSession s;
    QString skip;
    SpoolerDesk() {
        if (!s.started)
            skip = u"no simulator"_s;
        else if (cups.Start(skip))
            cups.AddPdfQueue(kQueue, 80, skip);
    }
    bool Open() {
        s.Open();
        AppInfo->SetPrintSetting(kQueue, 2, 9600, 8, 0, 0, 0);
        TPrintSetting setting;
        if (!AppInfo->GetPrintSetting(setting))
            return false;
        ReplaceCurrentPrinter(setting);
        AppInfo->SetUsePrinter(true);
        if (!s.Login())
            return false;
        StopTimers(s.main());
        s.windows->printService().Queue().SetRetryInterval(200);
        return true;
    }
    // Jobs the scheduler lists as `which` ("completed", "not-completed") on the queue.
    int Jobs(const QString& which) const {
        const QString listed = cups.Tool(u"lpstat"_s, {u"-W"_s, which, u"-o"_s, kQueue});
        return static_cast<int>(listed.count(kQueue + u"-"_s));
    }
};

std::vector<int> States(TPrintJournal* journal, const QString& tranId) {
    std::vector<int> states;
    for (const TPrintJob& job : journal->LastOfOrder(tranId))
        states.push_back(job.State);
    return states;
}

} // namespace

class TestDeskPrintJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void paperEndMarkedThenPrintedOnce() {
        PrintDesk d;
        if (!d.ready)
            QSKIP("no pseudo-terminal or simulator");
        QVERIFY(d.Open());
        const QString tranId = AcceptNewOrder(d.s, "81");
        QVERIFY(!tranId.isEmpty());

        d.pty.SetMode(TMode::PaperEnd);
        const int before = d.s.main().OrderLink().PrintClicksEnded();
        ClickPrint(d.s.main(), tranId);
        QTRY_COMPARE_WITH_TIMEOUT(d.s.main().OrderLink().PrintClicksEnded(), before + 1, 20000);
        QCOMPARE(int(d.s.main().OrderLink().LastPrintResult()), int(TOrderPrintResult::Failed));
        QTRY_COMPARE(CardMark(d.s.main(), tranId), 1);
        bool noted = false;
        for (alerts::TFrmTrayPopup* note : d.s.windows->trayPopups().Notes())
            noted = noted || note->MessageText().contains(u"프린터 용지가 없습니다."_s);
        QVERIFY(noted);
        QCOMPARE(PrinterStateRow(d.s.main()), u"프린터 용지가 없습니다."_s);
        QVERIFY(d.pty.Received().isEmpty());

        // Paper back: printed by itself, once, and the mark goes.
        d.pty.SetMode(TMode::Ready);
        QTRY_COMPARE_WITH_TIMEOUT(CardMark(d.s.main(), tranId), 0, 20000);
        QVERIFY(d.pty.WaitForQuiet(600, 10000));
        const QString printed = FromEucKr(d.pty.Received());
        QCOMPARE(Count(printed, u"[고객용]"_s), 1);
        QCOMPARE(Count(printed, u"[매장용]"_s), 1);
        QCOMPARE(Count(printed, u"[재출력]"_s), 0);
        QCOMPARE(PrinterStateRow(d.s.main()), u"정상"_s);

        // A later click is a reprint and says so on both copies.
        ClickPrint(d.s.main(), tranId);
        QTRY_COMPARE_WITH_TIMEOUT(Count(FromEucKr(d.pty.Received()), u"[재출력]"_s), 2, 20000);
        // Both reprints confirmed before the desk ends: none is left "sent" for the next login.
        QTRY_COMPARE_WITH_TIMEOUT(States(d.s.windows->printService().Journal(), tranId),
                                  (std::vector<int>{TPrintJob::Printed, TPrintJob::Printed}), 10000);
        d.s.windows.reset();
    }

    // What a desk killed between a job's write and its confirmation leaves ("sent"), and a copy
    // queued 45 minutes ago, are not printed without the owner: one question for both.
    void leftoversAskedAfterRestart() {
        PrintDesk d;
        if (!d.ready)
            QSKIP("no pseudo-terminal or simulator");
        QVERIFY(d.Open());
        const QString tranId = AcceptNewOrder(d.s, "82");
        QVERIFY(!tranId.isEmpty());
        TPrintJournal* journal = d.s.windows->printService().Journal();
        QVERIFY(journal);
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 sent = journal->Queue(tranId, {TPrintJob::Customer}, TPrintJob::CardPrint, now)[0];
        journal->MarkSent(sent, now);
        const qint64 old =
            journal->Queue(tranId, {TPrintJob::Store}, TPrintJob::Automatic, now.addSecs(-45 * 60))[0];
        d.s.windows.reset();

        QString question;
        d.s.Open();
        AnswerWhenShown(
            *desk::FrmBConfirmMessage, [] { desk::FrmBConfirmMessage->reject(); }, &question);
        QVERIFY(d.s.Login());
        QTRY_COMPARE_WITH_TIMEOUT(question, QString::fromUtf16(desk::kAskLeftoverPrints).arg(2), 10000);
        journal = d.s.windows->printService().Journal();
        QTRY_COMPARE(journal->Job(sent)->State, int(TPrintJob::Dropped));
        QCOMPARE(journal->Job(old)->State, int(TPrintJob::Dropped));
        QTest::qWait(300);
        QVERIFY(d.pty.Received().isEmpty());
        d.s.windows.reset();
    }

    // "요약 인쇄" goes through the journal as a report.
    void dayReportIsJournaled() {
        PrintDesk d;
        if (!d.ready)
            QSKIP("no pseudo-terminal or simulator");
        QVERIFY(d.Open());
        d.s.main().SelectTab(Main::OrdersTab);
        d.s.main().SelectList(Main::ListReport);
        auto* report = qobject_cast<desk::TFrSalesReport*>(d.s.main().OrdersFrame()->ReportPage());
        QVERIFY(report);
        QCOMPARE(int(report->btnPrintClick()), int(TOrderPrintResult::Queued));
        TPrintJournal* journal = d.s.windows->printService().Journal();
        QTRY_VERIFY_WITH_TIMEOUT(!journal->LastOfOrder(QString()).empty() &&
                                     journal->LastOfOrder(QString()).back().State == TPrintJob::Printed,
                                 10000);
        QCOMPARE(journal->LastOfOrder(QString()).back().Reason, int(TPrintJob::Report));
        QVERIFY(d.pty.WaitForQuiet(300, 5000));
        QCOMPARE(Count(FromEucKr(d.pty.Received()), u"매출 요약"_s), 1);
        d.s.windows.reset();
    }

    void noStatusSupportPrintsAsBefore() {
        PrintDesk d;
        if (!d.ready)
            QSKIP("no pseudo-terminal or simulator");
        d.pty.SetMode(TMode::NoStatus);
        QVERIFY(d.Open());
        const QString tranId = AcceptNewOrder(d.s, "83");
        QVERIFY(!tranId.isEmpty());
        const int before = d.s.main().OrderLink().PrintClicksEnded();
        ClickPrint(d.s.main(), tranId);
        QTRY_COMPARE_WITH_TIMEOUT(d.s.main().OrderLink().PrintClicksEnded(), before + 1, 20000);
        QCOMPARE(int(d.s.main().OrderLink().LastPrintResult()), int(TOrderPrintResult::Printed));
        QCOMPARE(PrinterStateRow(d.s.main()), PrinterStateText(EPrinterState::NoStatusSupport));
        QVERIFY(d.pty.WaitForQuiet(300, 5000));
        QCOMPARE(Count(FromEucKr(d.pty.Received()), u"[고객용]"_s), 1);
        d.s.windows.reset();
    }

    // A card print on a spooler printer: both copies go to the spooler as PDF jobs, each followed
    // until the spooler says it completed, and the journal says printed.
    void spoolerJobCompletes() {
        SpoolerDesk d;
        if (!d.skip.isEmpty())
            QSKIP(qPrintable(d.skip));
        QVERIFY(d.Open());
        const QString tranId = AcceptNewOrder(d.s, "85");
        QVERIFY(!tranId.isEmpty());
        const int before = d.s.main().OrderLink().PrintClicksEnded();
        ClickPrint(d.s.main(), tranId);
        QTRY_COMPARE_WITH_TIMEOUT(d.s.main().OrderLink().PrintClicksEnded(), before + 1, 60000);
        QVERIFY2(d.s.main().OrderLink().LastPrintResult() == TOrderPrintResult::Printed,
                 qPrintable(d.cups.ErrorLog()));
        TPrintJournal* journal = d.s.windows->printService().Journal();
        QCOMPARE(States(journal, tranId), (std::vector<int>{TPrintJob::Printed, TPrintJob::Printed}));
        QCOMPARE(d.Jobs(u"completed"_s), 2);
        QCOMPARE(CardMark(d.s.main(), tranId), 0);
        QCOMPARE(PrinterStateRow(d.s.main()), u"정상"_s);
        d.s.windows.reset();
    }

    // The status line's printer item for a print queue is the spooler's answer, asked on the
    // spooler's thread: the running queue is "정상"; a spooler that takes the connection and never
    // answers leaves the window running (its timers fire while the answer is awaited) and the item
    // red once the exchange is given up.
    void spoolerQueueLineAskedOffTheWindowThread() {
        SpoolerDesk d;
        if (!d.skip.isEmpty())
            QSKIP(qPrintable(d.skip));
        QVERIFY(d.Open());
        desk::TDeskWatch& watch = d.s.windows->watch();
        auto* line = d.s.main().findChild<desk::TFrDeskStatusLine*>(u"pnDeskStatus"_s);
        QVERIFY(line);
        QSignalSpy checked(&watch, &desk::TDeskWatch::PrinterChecked);
        watch.CheckPrinter();
        QTRY_VERIFY(checked.count() > 0);
        QTRY_VERIFY(!watch.PrinterCheckRunning()); // the login's check may have asked for one more
        QCOMPARE(line->Item(desk::TFrDeskStatusLine::Printer).Text, u"프린터 정상"_s);
        QCOMPARE(line->Item(desk::TFrDeskStatusLine::Printer).Light, desk::TLight::Green);

        test::TSilentServer silent;
        QVERIFY2(silent.Listening(), "no loopback socket to listen on");
        const QByteArray server = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", silent.Address());
        const auto restore = qScopeGuard([&] { qputenv("CUPS_SERVER", server); });
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);
        checked.clear();
        watch.CheckPrinter();
        QTRY_VERIFY(ticks >= 25);
        QCOMPARE(checked.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(checked.count() > 0, TSpoolerJobs::kAnswerLimitMs * 3);
        QCOMPARE(line->Item(desk::TFrDeskStatusLine::Printer).Light, desk::TLight::Red);
        QCOMPARE(line->Item(desk::TFrDeskStatusLine::Printer).Text, PrinterStateText(EPrinterState::Offline));
        d.s.windows.reset();
    }

    // A stopped queue: the job waits until the limit, is cancelled and the copy fails with the
    // printer's reason; the card shows it. When the queue runs again, each copy is printed once.
    void stoppedSpoolerQueueFails() {
        SpoolerDesk d;
        if (!d.skip.isEmpty())
            QSKIP(qPrintable(d.skip));
        QVERIFY(d.Open());
        const QString tranId = AcceptNewOrder(d.s, "86");
        QVERIFY(!tranId.isEmpty());
        bool ok = false;
        d.cups.Tool(u"cupsdisable"_s, {SpoolerDesk::kQueue}, &ok);
        QVERIFY(ok);
        TSpoolerJobs& spooler = d.s.windows->printService().Thread().Spooler();
        spooler.SetJobLimit(2000);
        const int before = d.s.main().OrderLink().PrintClicksEnded();
        ClickPrint(d.s.main(), tranId);
        QTRY_COMPARE_WITH_TIMEOUT(d.s.main().OrderLink().PrintClicksEnded(), before + 1, 60000);
        QCOMPARE(int(d.s.main().OrderLink().LastPrintResult()), int(TOrderPrintResult::Failed));
        QTRY_COMPARE(CardMark(d.s.main(), tranId), 1);
        const QString offline = PrinterStateText(EPrinterState::Offline);
        bool noted = false;
        for (alerts::TFrmTrayPopup* note : d.s.windows->trayPopups().Notes())
            noted = noted || note->MessageText().contains(offline);
        QVERIFY(noted);
        QCOMPARE(PrinterStateRow(d.s.main()), offline);
        TPrintJournal* journal = d.s.windows->printService().Journal();
        const std::vector<TPrintJob> failed = journal->LastOfOrder(tranId);
        QCOMPARE(failed.size(), size_t(2));
        for (const TPrintJob& job : failed) {
            QCOMPARE(job.State, int(TPrintJob::Failed));
            QCOMPARE(job.FailReason, PrinterStateKey(EPrinterState::Offline));
        }
        // The cancelled jobs are not left in the queue to print a second time beside the retry.
        QCOMPARE(d.Jobs(u"not-completed"_s), 0);

        // A running queue has the full limit to print each copy.
        spooler.SetJobLimit(TSpoolerJobs::kJobLimitMs);
        d.cups.Tool(u"cupsenable"_s, {SpoolerDesk::kQueue}, &ok);
        QVERIFY(ok);
        QTRY_COMPARE_WITH_TIMEOUT(CardMark(d.s.main(), tranId), 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(States(journal, tranId),
                                  (std::vector<int>{TPrintJob::Printed, TPrintJob::Printed}), 30000);
        QCOMPARE(d.Jobs(u"not-completed"_s), 0);
        // Two cancelled at the limit, two printed by the retry: nothing else reached the queue.
        QCOMPARE(d.Jobs(u"completed"_s), 4);
        d.s.windows.reset();
    }

    void autoPrintOnAccept_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void autoPrintOnAccept() {
        QFETCH(bool, on);
        PrintDesk d;
        if (!d.ready)
            QSKIP("no pseudo-terminal or simulator");
        QVERIFY(d.Open());
        d.s.main().SelectTab(Main::ConfigTab);
        QCOMPARE(AppInfo->AutoPrintOnAccept(), false); // off until the owner switches it on
        auto* side = d.s.main().findChild<QWidget*>(on ? u"pnAutoPrintOn"_s : u"pnAutoPrintOff"_s);
        QVERIFY(side);
        QTest::mouseClick(side, Qt::LeftButton, {}, side->rect().center());
        QCOMPARE(AppInfo->AutoPrintOnAccept(), on);
        const QString tranId = AcceptNewOrder(d.s, "84");
        QVERIFY(!tranId.isEmpty());
        if (on)
            QTRY_COMPARE_WITH_TIMEOUT(d.s.main().OrderLink().AutoPrintsEnded(), 1, 20000);
        else
            QTest::qWait(1500);
        QVERIFY(d.pty.WaitForQuiet(300, 5000));
        const QString printed = FromEucKr(d.pty.Received());
        QCOMPARE(Count(printed, u"[고객용]"_s), on ? 1 : 0);
        QCOMPARE(Count(printed, u"[매장용]"_s), on ? 1 : 0);
        QCOMPARE(Count(printed, u"주문번호 : "_s + tranId), on ? 1 : 0);
        d.s.windows.reset();
    }
};

QTEST_MAIN(TestDeskPrintJournal)
#include "test_deskprintjournal.moc"
