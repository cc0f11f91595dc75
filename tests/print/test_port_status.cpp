// Status questions to a port printer on the printer thread, against the virtual printer on a
// pseudo-terminal, and the print queue with its journal in a real SQLite file.

#include "PseudoTerminalPrinter.h"
#include "TaskOutcome.h"
#include "print/PortStatus.h"
#include "print/PrintQueue.h"
#include "print/PrinterMonitor.h"
#include "print/PrinterThread.h"
#include "print/SerialSpeed.h"
#include "store/PrintJournal.h"
#include "store/Sqlite.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace tav;
using TMode = vprinter::TPseudoTerminalPrinter::TMode;
Q_DECLARE_METATYPE(TMode)

namespace {

TPortTarget TargetOf(const vprinter::TPseudoTerminalPrinter& pty) {
    return TPortTarget{TPrintType::ptComPort, pty.DevicePath(), TSerialLine{9600, 8, 0, 0}};
}

template <typename T>
T Result(QFuture<T> future) {
    future.waitForFinished();
    return future.result();
}

// A queue on one pseudo-terminal printer, with its journal in a file of its own.
struct QueueFixture {
    QTemporaryDir dir;
    vprinter::TPseudoTerminalPrinter pty;
    TPrinterThread thread;
    std::unique_ptr<TSqliteDb> db;
    std::unique_ptr<TPrintJournal> journal;
    std::unique_ptr<TPrinterMonitor> monitor;
    std::unique_ptr<TPrintQueue> queue;
    bool started = false;

    QueueFixture() {
        QString error;
        started = dir.isValid() && pty.Start(&error);
        if (!started)
            return;
        OpenDesk();
    }
    // What a desk start makes: its journal connection, the monitor and the queue.
    void OpenDesk() {
        queue.reset();
        monitor.reset();
        journal.reset();
        db = std::make_unique<TSqliteDb>(dir.filePath(QStringLiteral("OrderList.db")),
                                         TSqliteDb::TMode::ReadWriteCreate);
        journal = std::make_unique<TPrintJournal>(*db);
        const TPortTarget target = TargetOf(pty);
        monitor = std::make_unique<TPrinterMonitor>(thread, [target] {
            return TPrinterChoice{true, target};
        });
        queue = std::make_unique<TPrintQueue>(*monitor, thread);
        queue->SetJournal(journal.get());
        queue->SetRetryInterval(100);
    }
};

} // namespace

class TestPortStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersDecoded_data() {
        QTest::addColumn<TMode>("mode");
        QTest::addColumn<EPrinterState>("state");
        QTest::newRow("ready") << TMode::Ready << EPrinterState::Ready;
        QTest::newRow("near end") << TMode::NearEnd << EPrinterState::PaperNearEnd;
        QTest::newRow("paper end") << TMode::PaperEnd << EPrinterState::PaperEnd;
        QTest::newRow("cover open") << TMode::CoverOpen << EPrinterState::CoverOpen;
    }
    // The three questions go out, the answers come back on the same port, none reaches the paper.
    void answersDecoded() {
        QFETCH(TMode, mode);
        QFETCH(EPrinterState, state);
        vprinter::TPseudoTerminalPrinter pty;
        QString error;
        if (!pty.Start(&error))
            QSKIP(qPrintable(error));
        pty.SetMode(mode);
        TPrinterThread thread;
        QCOMPARE(Result(thread.AskState(TargetOf(pty))), state);
        QCOMPARE(pty.StatusQuestions(), 3);
        QVERIFY(pty.Received().isEmpty());
    }

    // A printer that never answers costs the wait once; its job counts as printed when written.
    // One that answered before and is silent now is off line, and its job fails.
    void silenceRememberedPerPrinter() {
        vprinter::TPseudoTerminalPrinter quiet;
        vprinter::TPseudoTerminalPrinter gone;
        QString error;
        if (!quiet.Start(&error) || !gone.Start(&error))
            QSKIP(qPrintable(error));
        quiet.SetMode(TMode::NoStatus);
        TPrinterThread thread;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Result(thread.AskState(TargetOf(quiet))), EPrinterState::NoStatusSupport);
        QVERIFY(clock.elapsed() >= TPrinterThread::kStatusLimitMs);
        clock.restart();
        QCOMPARE(Result(thread.Begin(TargetOf(quiet))), EPrinterState::NoStatusSupport);
        const TPortJobResult quietJob = Result(thread.Finish(QByteArrayLiteral("receipt\n\r")));
        QVERIFY(quietJob.Printed());
        QVERIFY2(clock.elapsed() < TPrinterThread::kStatusLimitMs, "asked again");
        QVERIFY(quiet.WaitForQuiet(100, 3000));
        QCOMPARE(quiet.Received(), QByteArrayLiteral("receipt\n\r"));

        QCOMPARE(Result(thread.AskState(TargetOf(gone))), EPrinterState::Ready);
        gone.SetMode(TMode::Offline);
        QCOMPARE(Result(thread.Begin(TargetOf(gone))), EPrinterState::Offline);
        QCOMPARE(Result(thread.AskState({TPrintType::ptComPort, QStringLiteral("/dev/no-such-port"), {}})),
                 EPrinterState::Offline);
    }

    // A port the user may not open (not in the dialout / lp group) is reported as such, not as off line.
    void refusedPermissionNamed() {
        class TRefusingPort : public TPortIo {
        public:
            int OpenDevice(const QString&, const TSerialLine*) override {
                FLastDenied = true;
                FLastError = QStringLiteral("Permission denied");
                return -1;
            }
            void Sleep(int) override {}
        };
        TPrinterThread thread;
        thread.SetPortIoMaker([] { return std::make_unique<TRefusingPort>(); });
        QCOMPARE(Result(thread.AskState({TPrintType::ptComPort, QStringLiteral("/dev/ttyS0"), {}})),
                 EPrinterState::NoPermission);
        QCOMPARE(PrinterStateText(EPrinterState::NoPermission),
                 QStringLiteral("프린터 포트를 열 권한이 없습니다. (dialout / lp 그룹)"));
    }

    void linePrinterStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<EPrinterState>("state");
        QTest::newRow("selected, no error") << 0x18 << EPrinterState::Ready;
        QTest::newRow("paper out") << 0x38 << EPrinterState::PaperEnd;
        QTest::newRow("not selected") << 0x08 << EPrinterState::Offline;
        QTest::newRow("error line") << 0x10 << EPrinterState::Error;
    }
    void linePrinterStatus() {
        QFETCH(int, status);
        QFETCH(EPrinterState, state);
        QCOMPARE(DecodeLinePrinterStatus(status), state);
    }
    void lineDevicesNamed() {
        QVERIFY(IsLinePrinterDevice(QStringLiteral("/dev/lp0")));
        QVERIFY(IsLinePrinterDevice(QStringLiteral("/dev/usb/lp1")));
        QVERIFY(!IsLinePrinterDevice(QStringLiteral("/dev/ttyUSB0")));
        QVERIFY(!IsLinePrinterDevice(QStringLiteral("/dev/lp0x")));
        QVERIFY(!IsStatusByte(0x13)); // bit 0 set
        QVERIFY(!IsStatusByte(0x92)); // bit 7 set
        QVERIFY(IsStatusByte(0x7E));
    }

    void oddBaudRateApplied_data() {
        QTest::addColumn<quint32>("baud");
        for (const quint32 baud : {14400u, 56000u, 128000u, 256000u, 9600u})
            QTest::newRow(qPrintable(QString::number(baud))) << baud;
    }
    // The rates the setup offers beyond <termios.h>'s constants reach the port.
    void oddBaudRateApplied() {
        QFETCH(quint32, baud);
        vprinter::TPseudoTerminalPrinter pty;
        QString error;
        if (!pty.Start(&error))
            QSKIP(qPrintable(error));
        TPortIo io;
        const TSerialLine line{baud, 8, 0, 0};
        const int fd = io.OpenDevice(pty.DevicePath(), &line);
        QVERIFY2(fd >= 0, qPrintable(io.LastError()));
        QCOMPARE(CurrentSpeed(fd), baud);
        io.CloseDevice(fd, false);
    }

    // Paper end: the copy fails with its reason and stays in the journal; paper back: it is printed
    // once, and never again.
    void failedCopyRetriedOnceWhenPaperIsBack() {
        QueueFixture f;
        if (!f.started)
            QSKIP("no pseudo-terminal");
        f.pty.SetMode(TMode::PaperEnd);
        std::vector<TPrintCopy> copies{{TPrintJob::Customer, QByteArrayLiteral("customer copy\n\r")}};
        auto print = testing::Started(f.queue->Print(QStringLiteral("T1"), TPrintJob::CardPrint, copies));
        QTRY_VERIFY_WITH_TIMEOUT(print->Done, 10000);
        QVERIFY(!print->Value->Printed);
        QCOMPARE(print->Value->Reason, EPrinterState::PaperEnd);
        std::vector<TPrintJob> rows = f.journal->LastOfOrder(QStringLiteral("T1"));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].State, int(TPrintJob::Failed));
        QCOMPARE(rows[0].FailReason, PrinterStateKey(EPrinterState::PaperEnd));
        QCOMPARE(f.queue->WaitingRetries(), 1);

        f.pty.SetMode(TMode::Ready);
        QTRY_COMPARE_WITH_TIMEOUT(f.journal->LastOfOrder(QStringLiteral("T1"))[0].State,
                                  int(TPrintJob::Printed), 10000);
        QTest::qWait(500); // several retry intervals: nothing more goes out
        QCOMPARE(f.pty.Received(), QByteArrayLiteral("customer copy\n\r"));
        QCOMPARE(f.journal->LastOfOrder(QStringLiteral("T1"))[0].Attempts, 2);
        QCOMPARE(f.queue->WaitingRetries(), 0);
    }

    // A copy's answer after its last byte stands for the next copy's first, on the port kept open:
    // a card print of two copies asks three sets of questions, not four. A port kept past its limit
    // is asked again.
    void nextCopyGoesOnFromTheLastAnswer() {
        QueueFixture f;
        if (!f.started)
            QSKIP("no pseudo-terminal");
        std::vector<TPrintCopy> copies{{TPrintJob::Customer, QByteArrayLiteral("customer copy\n\r")},
                                       {TPrintJob::Store, QByteArrayLiteral("store copy\n\r")}};
        const int before = f.pty.StatusQuestions();
        auto print = testing::Started(f.queue->Print(QStringLiteral("T1"), TPrintJob::CardPrint, copies));
        QTRY_VERIFY_WITH_TIMEOUT(print->Done, 10000);
        QVERIFY(print->Value->Printed);
        QCOMPARE(f.pty.StatusQuestions() - before, 9);
        QVERIFY(f.pty.WaitForQuiet(100, 3000));
        QCOMPARE(f.pty.Received(), QByteArrayLiteral("customer copy\n\rstore copy\n\r"));
        for (const TPrintJob& row : f.journal->LastOfOrder(QStringLiteral("T1")))
            QCOMPARE(row.State, int(TPrintJob::Printed));

        const int kept = f.pty.StatusQuestions();
        QCOMPARE(Result(f.thread.Begin(TargetOf(f.pty))), EPrinterState::Ready);
        QVERIFY(Result(f.thread.Finish(QByteArrayLiteral("a\n\r"), true)).Printed());
        QTest::qWait(TPrinterThread::kKeptOpenMs + 300);
        QCOMPARE(Result(f.thread.Begin(TargetOf(f.pty))), EPrinterState::Ready);
        QCOMPARE(f.pty.StatusQuestions() - kept, 9);
        f.thread.Abandon().waitForFinished();
    }

    void leftoversAfterRestart_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("owner says print") << true;
        QTest::newRow("owner says no") << false;
    }
    // What a desk killed between write and confirmation leaves ("sent"), and a copy queued 45
    // minutes ago, are asked about in one question; a young queued copy prints by itself.
    void leftoversAfterRestart() {
        QFETCH(bool, answer);
        QueueFixture f;
        if (!f.started)
            QSKIP("no pseudo-terminal");
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 sent =
            f.journal->Queue(QStringLiteral("S"), {TPrintJob::Customer}, 0, now.addSecs(-60))[0];
        f.journal->MarkSent(sent, now.addSecs(-60));
        const qint64 old =
            f.journal->Queue(QStringLiteral("O"), {TPrintJob::Store}, 0, now.addSecs(-45 * 60))[0];
        f.journal->Queue(QStringLiteral("Y"), {TPrintJob::Customer}, 0, now.addSecs(-5 * 60));

        f.OpenDesk();
        f.queue->SetRecompose([](const TPrintJob& job, bool reprint) -> std::optional<QByteArray> {
            return job.TranId.toLatin1() + (reprint ? QByteArrayLiteral("[R]") : QByteArray()) + ";";
        });
        int asked = -1;
        auto resume =
            testing::Started(f.queue->ResumeUnfinished([&asked, answer](int count) -> QCoro::Task<bool> {
                asked = count;
                co_return answer;
            }));
        QTRY_VERIFY_WITH_TIMEOUT(resume->Done, 5000);
        QCOMPARE(asked, 2);
        QTRY_VERIFY_WITH_TIMEOUT(f.journal->Unfinished().empty(), 10000);
        QVERIFY(f.pty.WaitForQuiet(200, 5000));
        QCOMPARE(f.pty.Received(), answer ? QByteArrayLiteral("Y;S[R];O;") : QByteArrayLiteral("Y;"));
        QCOMPARE(f.journal->Job(sent)->State, int(answer ? TPrintJob::Printed : TPrintJob::Dropped));
        QCOMPARE(f.journal->Job(old)->State, int(answer ? TPrintJob::Printed : TPrintJob::Dropped));
    }
};

QTEST_GUILESS_MAIN(TestPortStatus)
#include "test_port_status.moc"
