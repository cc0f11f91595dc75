// The printer setup dialog: its port list and setting lists, saving, the test print on a
// pseudo-terminal and on a CUPS receipt queue, the automatic detection against another program
// holding the pseudo-terminal, and switching printing on.
#include "../desk/LogLines.h"
#include "EscPosDecoder.h"
#include "PrivateCups.h"
#include "PseudoTerminalPrinter.h"
#include "SilentServer.h"
#include "controls/QvCombo.h"
#include "core/AppInfo.h"
#include "platform/UserSettings.h"
#include "print/CurrentPrinter.h"
#include "print/EucKr.h"
#include "print/PortList.h"
#include "print/PortProbe.h"
#include "print/PrinterSetup.h"
#include "print/PrinterThread.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace tav;
using namespace Qt::StringLiterals;

namespace {
// Tag 1 in ShowWithPortOfKind: a device-file printer path that the test adds to the port list
// itself, because the machine may list none.
const QString kParallel = u"/dev/usb/lp9"_s;
// The private CUPS queue that initTestCase creates 80 mm wide: the one receipt-width queue, beside
// the 210 mm OFFICEA4 queue that must be left out.
const QString kQueue = u"POS80"_s;

// The log line of a queue whose default page is `widthMm` wide: its width in 203-dpi pixels.
QString HandleLine(const QString& queue, double widthMm) {
    // Millimetres to inches, then to dots at 203 per inch, rounded. 80 mm gives 80 / 25.4 * 203 =
    // 639.37, so 639, which is 0x27F and is logged as "0000027F". 210 mm gives 1678.35, so 1678,
    // logged as "0000068E".
    const long pixels = std::lround(widthMm / 25.4 * 203);
    return queue + u" handle: "_s + QString::number(pixels, 16).toUpper().rightJustified(8, u'0');
}

// Counts the show events the window system sends (a restore from minimized).
struct TSpontaneousShows : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // Only shows the window system sends count. A show() from code is not spontaneous, so
        // hide/show in noStatusSaidAndChoicesKept leaves the count alone.
        if (event->type() == QEvent::Show && event->spontaneous())
            ++count;
        // Returning false lets the event go on to the dialog, so counting never changes its
        // behaviour.
        return false;
    }
};

// The real port, recording the thread of every write; while `gate` is held by the test, a write
// waits for it (at most 5 s).
struct TWriterThreadPort : TPortIo {
    std::atomic<QThread*>& writer;
    QSemaphore& gate;
    TWriterThreadPort(std::atomic<QThread*>& w, QSemaphore& g) : writer(w), gate(g) {}
    bool Write(int handle, const QByteArray& bytes) override {
        // The thread is recorded before any wait, so the test can read it while the write is still
        // held at the gate.
        writer = QThread::currentThread();
        // The gate has one permit. While the test holds it, this waits up to 5 s; once it is free,
        // the permit is handed straight back so later writes pass at once. After 5 s without it,
        // the write goes on without taking or returning a permit.
        if (gate.tryAcquire(1, 5000))
            gate.release();
        // The base class does the real write, so the pseudo-terminal still receives the bytes.
        return TPortIo::Write(handle, bytes);
    }
};

// A row of a picture with ink on it.
bool RowHasInk(const QImage& image, int y) {
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    // A row counts as inked when more than one pixel in 500 is darker than mid-grey. For a row 500
    // pixels wide, one dark pixel gives 500 > 500, which is false, so it takes two.
    return dark * 500 > image.width();
}
} // namespace

// One CUPS server, one pseudo-terminal printer and one printer thread serve every test. init()
// gives each test a fresh settings store and a fresh dialog, and cleanup() drops them again.
class TestPrinterSetup : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    test::TPrivateCups cups;
    QString cupsSkip;
    vprinter::TPseudoTerminalPrinter pty;
    std::unique_ptr<TAppInfo> settings;
    // Shared with every TWriterThreadPort the printer thread makes (see initTestCase). It holds
    // the thread of the most recent write.
    std::atomic<QThread*> writer{nullptr};
    // Free unless a test acquires it to hold port writes back.
    QSemaphore gate{1};
    TPrinterThread printerThread;
    std::unique_ptr<TfrmPrinterTest> dialog;
    // Every text the dialog reports through the host's ShowStatus, in order; emptied in init().
    QStringList statuses;

    QString Port() const { return pty.DevicePath(); }

    void NewDialog() {
        dialog = std::make_unique<TfrmPrinterTest>();
        TPrinterSetupHost host;
        host.ShowStatus = [this](QWidget* over, const QString& text, int timeOut) {
            // Every status must be shown over this dialog with a timeout of 5; a wrong call fails
            // the running test.
            QCOMPARE(over, dialog.get());
            QCOMPARE(timeOut, 5);
            statuses << text;
        };
        // The shared printer thread, so test prints from the dialog go through TWriterThreadPort.
        host.Printer = &printerThread;
        dialog->SetHost(std::move(host));
    }

    // A fresh settings object over a fresh user store, optionally with a stored printer.
    void NewSettings() {
        // Counts across tests, so each call points the user store at a file never used before and
        // no stored printer carries over.
        static int n = 0;
        settings.reset();
        // Drops the current printer before the new store exists, so CurrentPrinter() is null until
        // a save in this test.
        FreeCurrentPrinter();
        platform::SetUserSettingsFileOverride(dir.filePath(u"user%1.ini"_s.arg(++n)));
        settings = std::make_unique<TAppInfo>(dir.filePath(u"Pref.ini"_s));
    }

    // Shows the dialog's lists and chooses a port of the kind: the pseudo-terminal, or a listed
    // device-file printer or print queue (this machine may have none of them).
    QString ShowWithPortOfKind(int tag) {
        dialog->FormShow();
        // Tag 0 is the pseudo-terminal, 1 the device-file printer, 2 a print queue. Only the last
        // two are added by hand, each with its tag, so CurrentTag() reports the kind.
        const QString caption = tag == 0 ? Port() : tag == 1 ? kParallel : u"RECEIPT58"_s;
        if (tag != 0)
            dialog->cbComPort->AddItem(caption, tag);
        dialog->cbComPort->SetText(caption);
        return caption;
    }

    // Another program (the restaurant's POS) takes the port, sets the line (stty's words), writes
    // and lets go; what stty then says of the port, empty when the program failed.
    QString PosProgramPrints(const QString& line) const {
        QProcess pos;
        // The shell opens the port read-write on descriptor 3, giving up with exit code 1 if it
        // cannot. It sets the line with stty ($2 unquoted, so each word is its own argument),
        // writes "POS", holds the port for a second, closes it, and prints stty -a.
        pos.start(u"sh"_s, {u"-c"_s,
                            u"exec 3<>\"$1\" || exit 1; stty -F \"$1\" $2; printf 'POS' >&3; sleep 1; "
                            "exec 3>&-; stty -F \"$1\" -a"_s,
                            u"pos"_s, Port(), line});
        // A timeout or a non-zero exit, which includes a failed open, yields the empty string that
        // callers check for.
        if (!pos.waitForFinished(10000) || pos.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(pos.readAllStandardOutput());
    }

    QByteArray TestPrintBytes() {
        // Throws away what earlier tests sent, so only this test print's bytes are returned.
        pty.TakeReceived();
        dialog->btnTestPrint->click();
        pty.WaitForQuiet(300, 5000);
        return pty.TakeReceived();
    }

private Q_SLOTS:
    void initTestCase() {
        // The CUPS client library keeps the first server it talks to: the private one starts first.
        if (cups.Start(cupsSkip) && cups.AddPdfQueue(kQueue, 80, cupsSkip) &&
            cups.AddPdfQueue(u"OFFICEA4"_s, 210, cupsSkip) && QPrinterInfo::printerInfo(kQueue).isNull())
            cupsSkip = u"the private CUPS queue is not visible to Qt PrintSupport"_s;
        QString error;
        QVERIFY2(pty.Start(&error), qPrintable(error));
        // Puts the pseudo-terminal into the dialog's port list.
        SetExtraSerialPortSource([this] { return QStringList{Port()}; });
        InstallPrinterLoader();
        // Every port the shared printer thread opens is wrapped so writes record their thread and
        // obey the gate.
        printerThread.SetPortIoMaker([this] { return std::make_unique<TWriterThreadPort>(writer, gate); });
    }
    void init() {
        statuses.clear();
        NewSettings();
        NewDialog();
    }
    void cleanup() {
        // The dialog goes first, while the settings and current printer it may still refer to
        // exist.
        dialog.reset();
        FreeCurrentPrinter();
        settings.reset();
    }
    void cleanupTestCase() {
        // Undoes the overrides from initTestCase and the per-test user file.
        SetExtraSerialPortSource({});
        platform::SetUserSettingsFileOverride({});
        cups.Stop();
    }

    void listsAndDefaults() {
        dialog->FormShow();
        QVERIFY(dialog->cbComPort->IndexOf(Port()) >= 0);
        // Nothing is stored, so the first listed port is chosen.
        QCOMPARE(dialog->cbComPort->Text(), dialog->cbComPort->ItemCaption(0));
        // The print queues come from the spooler's thread after the port printers.
        QTRY_VERIFY(!dialog->IsListingQueues());
        QStringList serial;
        for (int i = 0; i < dialog->cbComPort->ItemCount(); ++i)
            serial << dialog->cbComPort->ItemCaption(i);
        // Expected order: serial ports, then device-file printers, then the receipt-width spooler
        // queues.
        QCOMPARE(serial,
                 SerialPortNames() + DeviceFilePrinters() +
                     ReceiptSpoolerPrinters(printerThread.Spooler().ListQueues().result().Queues, {}));
        QCOMPARE(dialog->lbPrinterStatus->text(), QString());
        // Sixteen rates, the first being "Custom" for a rate that is not listed.
        QCOMPARE(dialog->cbBaudRate->ItemCount(), 16);
        QCOMPARE(dialog->cbBaudRate->ItemCaption(0), u"Custom"_s);
        QCOMPARE(dialog->cbBaudRate->Text(), u"9600"_s);
        QCOMPARE(dialog->cbByteSize->Text(), u"8"_s);
        QCOMPARE(dialog->cbParityBit->Text(), u"None"_s);
        QCOMPARE(dialog->cbStopBit->Text(), u"1"_s);
        QCOMPARE(dialog->cbLineFeed->Text(), u"3칸"_s);
        // Nothing stored: the first port is chosen, which differs from the store.
        QVERIFY(dialog->btnSave->isEnabled());
    }

    void enableRulesPerKind_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("serialLists");
        QTest::addColumn<bool>("lineFeed");
        QTest::addColumn<bool>("autoTest");
        // Serial lists are enabled only for a serial port; line feed and detection for port kinds
        // only, not for a print queue. Save stays enabled in every case because the chosen port
        // differs from the empty store.
        QTest::newRow("serial port") << 0 << true << true << true;
        QTest::newRow("device-file printer") << 1 << false << true << true;
        QTest::newRow("print queue") << 2 << false << false << false;
    }
    void enableRulesPerKind() {
        QFETCH(int, tag);
        QFETCH(bool, serialLists);
        QFETCH(bool, lineFeed);
        QFETCH(bool, autoTest);
        const QString caption = ShowWithPortOfKind(tag);
        QCOMPARE(int(dialog->cbComPort->CurrentTag()), tag);
        for (const auto* list :
             {dialog->cbBaudRate, dialog->cbByteSize, dialog->cbParityBit, dialog->cbStopBit})
            QCOMPARE(list->isEnabled(), serialLists);
        QCOMPARE(dialog->cbLineFeed->isEnabled(), lineFeed);
        QCOMPARE(dialog->btnAutoTest->isEnabled(), autoTest);
        QVERIFY(dialog->btnSave->isEnabled());
    }

    void saveStoresAllSevenValues_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("logLine");
        // Only the serial log line carries baud, bits, parity, stop bits and line feed. 19200, 7,
        // 2, 2 come from ShowLine below and the final 1 from line-feed index 1; the device-file
        // line keeps the line feed only, the queue line the port only.
        QTest::newRow("serial") << 0 << u"Printer Configuration is Changed - %1, 19200, 7, 2, 2, 1"_s;
        QTest::newRow("parallel") << 1 << u"Printer Configuration is Changed - %1, 1"_s;
        QTest::newRow("spooler") << 2 << u"Printer Configuration is Changed - %1"_s;
    }
    void saveStoresAllSevenValues() {
        QFETCH(int, tag);
        QFETCH(QString, logLine);
        const QString caption = ShowWithPortOfKind(tag);
        // The serial values shown are stored whatever the kind, even from disabled lists.
        dialog->ShowLine({19200, 7, 2, 2});
        dialog->cbLineFeed->SetItemIndex(1);
        dialog->btnSave->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));

        TPrintSetting stored;
        QVERIFY(settings->GetPrintSetting(stored));
        QCOMPARE(stored.Port, caption);
        QCOMPARE(stored.PrintType, tag);
        QCOMPARE(stored.BaudRate, 19200u);
        QCOMPARE(stored.ByteSize, 7);
        QCOMPARE(stored.ParityBit, 2);
        QCOMPARE(stored.StopBit, 2);
        QCOMPARE(stored.LineFeed, 1);
        QVERIFY(CurrentPrinter());
        QCOMPARE(int(CurrentPrinter()->PrintType()), tag);
        QCOMPARE(CurrentPrinter()->PortName(), caption);
        QVERIFY(test::TodayLogLines().contains(logLine.arg(caption)));
    }

    void storedValuesAreShown_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<quint32>("baud");
        QTest::addColumn<QString>("shownPort");
        QTest::addColumn<QString>("shownBaud");
        QTest::addColumn<quint32>("savedBaud");
        QTest::addColumn<bool>("saveEnabled");
        // Columns are the stored port and baud, then the port and baud shown, the baud saved back,
        // and whether Save starts enabled. 12345 is not listed: it is shown as "Custom" and saved
        // back as 0. A gone port falls back to the first listed one, which differs from the store,
        // so Save is enabled.
        QTest::newRow("stored as listed") << Port() << 9600u << Port() << u"9600"_s << 9600u << false;
        QTest::newRow("baud rate not in the list")
            << Port() << 12345u << Port() << u"Custom"_s << 0u << false;
        QTest::newRow("port that is gone")
            << u"/dev/ttyGONE7"_s << 38400u << QString() << u"38400"_s << 38400u << true;
    }
    void storedValuesAreShown() {
        QFETCH(QString, port);
        QFETCH(quint32, baud);
        QFETCH(QString, shownPort);
        QFETCH(QString, shownBaud);
        QFETCH(quint32, savedBaud);
        QFETCH(bool, saveEnabled);
        // Stored codes and how the lists show them: type 0, 6 bits, parity 1 as "Odd", stop bits 1
        // as "1.5", line feed 5 as "5칸".
        settings->SetPrintSetting(port, 0, baud, 6, 1, 1, 5);
        dialog->FormShow();
        QCOMPARE(dialog->cbComPort->Text(),
                 shownPort.isEmpty() ? dialog->cbComPort->ItemCaption(0) : shownPort);
        QCOMPARE(dialog->cbBaudRate->Text(), shownBaud);
        QCOMPARE(dialog->cbByteSize->Text(), u"6"_s);
        QCOMPARE(dialog->cbParityBit->Text(), u"Odd"_s);
        QCOMPARE(dialog->cbStopBit->Text(), u"1.5"_s);
        QCOMPARE(dialog->cbLineFeed->Text(), u"5칸"_s);
        QCOMPARE(dialog->btnSave->isEnabled(), saveEnabled);
        // Calls the handler directly, so the save happens even in the rows where the button is
        // disabled.
        dialog->btnSaveClick();
        TPrintSetting stored;
        QVERIFY(settings->GetPrintSetting(stored));
        QCOMPARE(stored.BaudRate, savedBaud);
        QCOMPARE(stored.Port, dialog->cbComPort->Text());
    }

    void emptyPortIsReported() {
        dialog->FormShow();
        dialog->cbComPort->ClearItem();
        dialog->cbComPort->SetText(QString());
        dialog->btnSaveClick();
        dialog->btnTestPrintClick();
        dialog->btnAutoTestClick();
        // Each of the three actions reports its own message, in click order, and none of them
        // stores anything or starts a detection.
        QCOMPARE(statuses,
                 (QStringList{TfrmPrinterTest::kMsgNoPortToSave, TfrmPrinterTest::kMsgCannotTestPrint,
                              TfrmPrinterTest::kMsgDetectNoPort}));
        QVERIFY(!settings->IsPrinterSetted());
        QVERIFY(dialog->result() != int(QDialog::Accepted));
        QVERIFY(!dialog->IsDetecting());
    }

    void testPrintOnSerialPort() {
        dialog->FormShow();
        dialog->cbComPort->SetText(Port());
        // Two line feeds, which appear as the two empty printed lines after the dashed rule.
        dialog->cbLineFeed->SetText(u"2칸"_s);
        const QByteArray bytes = TestPrintBytes();
        vprinter::TEscPosDecoder paper;
        paper.Feed(bytes);
        QStringList lines;
        for (const vprinter::TPrintedLine& line : paper.Lines())
            lines << line.Markup();
        QCOMPARE(lines, (QStringList{QString(42, u'='), u"<b>Bold Text Test - 굵은 글자 테스트</b>"_s,
                                     u"Normal Size Text - 일반 글자 테스트"_s, u"CP949 Test - 똠쐥뀈뷹샾"_s,
                                     u"테스트를 완료했습니다."_s, QString(42, u'-'), QString(), QString()}));
        QCOMPARE(paper.Cuts(), 1);
        // The page ends with a line feed, a carriage return and ESC i, the single cut the decoder
        // counts.
        QVERIFY(bytes.endsWith(QByteArray("\x0A\x0D\x1B\x69")));
        QVERIFY(bytes.contains(QByteArray::fromHex("8c639c8a8584956698de")));
        QVERIFY(!bytes.contains('?'));
        QVERIFY(statuses.isEmpty());
        // The test print changes nothing stored.
        QVERIFY(!settings->IsPrinterSetted());
        QVERIFY(!CurrentPrinter());
    }

    void testPrintOnMissingPort() {
        dialog->FormShow();
        dialog->cbComPort->AddItem(u"/dev/ttyGONE7"_s, 0);
        dialog->cbComPort->SetText(u"/dev/ttyGONE7"_s);
        dialog->btnTestPrintClick();
        // QTRY because the failure comes back from the printer thread. The button is enabled again
        // afterwards, ready for another try.
        QTRY_COMPARE(statuses, QStringList{TfrmPrinterTest::kMsgCannotTestPrint});
        QVERIFY(dialog->btnTestPrint->isEnabled());
    }

    // The page is written on the printer thread; the window keeps running, its test print and
    // detection disabled, while the port has not taken the bytes.
    void testPrintWaitsOffTheWindowThread() {
        dialog->FormShow();
        dialog->cbComPort->SetText(Port());
        writer = nullptr;
        pty.TakeReceived();
        // Takes the only permit, so the dialog's write blocks inside TWriterThreadPort::Write.
        gate.acquire();
        // Frees the gate if a check returns early, so the printer thread is never left waiting.
        auto open = qScopeGuard([this] { gate.release(); });
        dialog->btnTestPrint->click();
        // These states are captured before the gate opens, because once it opens the print may
        // finish. The checks run afterwards, so a failing check never leaves the gate held.
        const bool waiting = dialog->IsTestPrinting();
        const bool buttonsOff = !dialog->btnTestPrint->isEnabled() && !dialog->btnAutoTest->isEnabled();
        QTRY_VERIFY(writer.load() != nullptr);
        const bool stillWaiting = dialog->IsTestPrinting();
        open.dismiss();
        gate.release();
        QVERIFY(waiting);
        QVERIFY(buttonsOff);
        QVERIFY(stillWaiting);
        // The write ran on the printer thread, not on the window's thread.
        QVERIFY(writer.load() != QThread::currentThread());
        QTRY_VERIFY(!dialog->IsTestPrinting());
        QVERIFY(dialog->btnTestPrint->isEnabled());
        QVERIFY(dialog->btnAutoTest->isEnabled());
        pty.WaitForQuiet(300, 5000);
        QVERIFY(pty.TakeReceived().contains(ToEucKr(u"테스트를 완료했습니다."_s)));
        QVERIFY(statuses.isEmpty());
    }

    void detectionReadsTheOtherProgramsSettings() {
        dialog->FormShow();
        dialog->cbComPort->SetText(Port());
        // Long enough that detection is still waiting when the other program uses the port.
        dialog->SetDetectionDeadlineMs(30000);
        dialog->btnAutoTest->click();
        // While detecting, the button caption changes and the port list and Save are locked.
        QCOMPARE(dialog->btnAutoTest->text(), TfrmPrinterTest::kCaptionDetecting);
        QVERIFY(!dialog->cbComPort->isEnabled());
        QVERIFY(!dialog->btnSave->isEnabled());
        // Another program takes the port, sets 19200 baud, 7 bits, even parity and 2 stop bits,
        // writes and lets go. A pseudo-terminal keeps the rate and the stop bits but always has 8
        // bits without parity (its driver forces them; stty says so), so those two are expected
        // as the port holds them; the mapping of 7 bits and parity is checked on terminal
        // attributes in lineSettingsOfTerminalAttributes.
        const QString held = PosProgramPrints(u"19200 cs7 parenb -parodd cstopb"_s);
        QVERIFY2(held.contains(u"speed 19200 baud"_s) && held.contains(u" cstopb"_s), qPrintable(held));
        QTRY_COMPARE_WITH_TIMEOUT(statuses, QStringList{TfrmPrinterTest::kMsgDetected}, 10000);
        QCOMPARE(dialog->cbBaudRate->Text(), u"19200"_s);
        // Bits and parity are expected as stty reported them, since a pseudo-terminal may not keep
        // cs7 or parenb.
        QCOMPARE(dialog->cbByteSize->Text(), held.contains(u" cs7"_s) ? u"7"_s : u"8"_s);
        QCOMPARE(dialog->cbParityBit->Text(), held.contains(u" parenb"_s) ? u"Even"_s : u"None"_s);
        QCOMPARE(dialog->cbStopBit->Text(), u"2"_s);
        QCOMPARE(dialog->btnAutoTest->text(), TfrmPrinterTest::kCaptionAutoTest);
        QVERIFY(dialog->cbComPort->isEnabled());
        QVERIFY(dialog->btnSave->isEnabled());
        QTRY_VERIFY(!dialog->IsDetecting());
        QVERIFY(test::TodayLogLines().contains(u"btnAutoTestClick On"_s));
    }

    // The first set-up: the other program's settings equal those shown, so no list changes; what
    // the detection found can be saved all the same.
    void detectionOfShownValuesCanBeSaved() {
        dialog->FormShow();
        dialog->cbComPort->SetText(Port());
        QCOMPARE(dialog->cbBaudRate->Text(), u"9600"_s);
        dialog->SetDetectionDeadlineMs(30000);
        dialog->btnAutoTest->click();
        QVERIFY(!dialog->btnSave->isEnabled());
        QVERIFY(!PosProgramPrints(u"9600 cs8 -parenb -cstopb"_s).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(statuses, QStringList{TfrmPrinterTest::kMsgDetected}, 10000);
        QCOMPARE(dialog->cbBaudRate->Text(), u"9600"_s);
        QVERIFY(dialog->btnSave->isEnabled());
        QTRY_VERIFY(!dialog->IsDetecting());
    }

    // A port with a stable name in the by-id folder is offered and stored under it, its short name
    // shown beside.
    void stableNameOffered() {
        QTemporaryDir byId;
        const QString stable = byId.filePath(u"usb-Receipt_Printer_0001-if00-port0"_s);
        // A symbolic link in a temporary folder stands in for a by-id entry pointing at the
        // pseudo-terminal.
        QVERIFY(QFile::link(Port(), stable));
        SetSerialByIdFolder(byId.path());
        // The folder is switched only for the listing, then put back. The list must hold the
        // stable name and not the short device name.
        const QStringList ports = SerialPortNames();
        SetSerialByIdFolder(u"/dev/serial/by-id"_s);
        QVERIFY2(ports.contains(stable) && !ports.contains(Port()), qPrintable(ports.join(u' ')));
        SetSerialByIdFolder(byId.path());
        dialog->FormShow();
        dialog->cbComPort->SetText(stable);
        // The short device name of the link's target is shown beside the stable name.
        QCOMPARE(dialog->lbKernelName->text(), QFileInfo(Port()).fileName());
        dialog->btnSave->click();
        // Restores the system by-id folder for the tests that follow.
        SetSerialByIdFolder(u"/dev/serial/by-id"_s);
        TPrintSetting saved;
        QVERIFY(settings->GetPrintSetting(saved));
        QCOMPARE(saved.Port, stable);
    }

    void lineSettingsOfTerminalAttributes_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("shown"); // baud, bits, parity, stop bits as the lists show them
        // CMSPAR with PARODD reads as Mark parity, without it as Space. CSTOPB reads as 2 stop
        // bits with 7 data bits but 1.5 with CS5. B230400 is not listed, so it shows as "Custom".
        QTest::newRow("19200 7E2") << int(B19200) << int(CS7 | PARENB | CSTOPB) << u"19200 7 Even 2"_s;
        QTest::newRow("9600 8N1") << int(B9600) << int(CS8) << u"9600 8 None 1"_s;
        QTest::newRow("115200 8O1") << int(B115200) << int(CS8 | PARENB | PARODD) << u"115200 8 Odd 1"_s;
        QTest::newRow("mark parity") << int(B2400) << int(CS8 | PARENB | PARODD | CMSPAR)
                                     << u"2400 8 Mark 1"_s;
        QTest::newRow("space parity") << int(B4800) << int(CS6 | PARENB | CMSPAR) << u"4800 6 Space 1"_s;
        QTest::newRow("1.5 stop bits") << int(B1200) << int(CS5 | CSTOPB) << u"1200 5 None 1.5"_s;
        QTest::newRow("rate not in the list") << int(B230400) << int(CS8) << u"Custom 8 None 1"_s;
    }
    void lineSettingsOfTerminalAttributes() {
        QFETCH(int, speed);
        QFETCH(int, flags);
        QFETCH(QString, shown);
        // Zero-initialised, so only the speed and flags of the row are set.
        termios tio{};
        ::cfsetospeed(&tio, static_cast<speed_t>(speed));
        tio.c_cflag |= static_cast<tcflag_t>(flags);
        dialog->FormShow();
        dialog->ShowLine(LineOfTermios(tio));
        QCOMPARE(QStringList({dialog->cbBaudRate->Text(), dialog->cbByteSize->Text(),
                              dialog->cbParityBit->Text(), dialog->cbStopBit->Text()})
                     .join(u' '),
                 shown);
    }

    // A pseudo-terminal served by another process (the virtual printer holds both of its sides)
    // is free until a program opens it.
    void servedPseudoTerminalIsFreeUntilOpened() {
        QProcess printer;
        // The virtual printer writes the device path of its pseudo-terminal as its first output
        // line.
        printer.start(qEnvironmentVariable("TAV_PROGRAM_DIR") + u"/virtual-printer"_s, {u"--pty"_s});
        QVERIFY(printer.waitForReadyRead(10000));
        const QString device = QString::fromLocal8Bit(printer.readLine()).trimmed();
        QVERIFY2(device.startsWith(u"/dev/pts/"_s), qPrintable(device));
        TSerialLine line;
        // The virtual printer itself holds the device open, yet it is not reported as a holder and
        // the probe says Free.
        QVERIFY(PortHolders(device).isEmpty());
        QCOMPARE(ProbePort(device, &line), TPortState::Free);
        QProcess user;
        // exec keeps descriptor 3 open while sleep runs, so the shell's process holds the port for
        // about two seconds after echoing.
        user.start(u"sh"_s, {u"-c"_s, u"exec 3<>\"$1\"; echo held; exec sleep 2"_s, u"user"_s, device});
        QVERIFY(user.waitForReadyRead(5000));
        QCOMPARE(PortHolders(device), QList<qint64>{user.processId()});
        QCOMPARE(ProbePort(device, &line), TPortState::Busy);
        QVERIFY(user.waitForFinished(5000));
        QCOMPARE(ProbePort(device, &line), TPortState::Free);
        // A path that does not exist is Missing, not Busy or Free.
        QCOMPARE(ProbePort(u"/dev/ttyGONE7"_s, &line), TPortState::Missing);
        printer.terminate();
        QVERIFY(printer.waitForFinished(5000));
    }

    // A port printer that never answers status questions, found by a test print or by the
    // detection: the setup says so. Shown again by the system (the desk restored from minimized),
    // the dialog keeps the choices not saved yet, the detection's result and that note; opened
    // again, it starts from the stored set-up.
    void noStatusSaidAndChoicesKept_data() {
        QTest::addColumn<bool>("detect");
        QTest::newRow("test print") << false;
        QTest::newRow("detection") << true;
    }
    void noStatusSaidAndChoicesKept() {
        QFETCH(bool, detect);
        TPrinterThread thread;
        TPrinterSetupHost host;
        host.ShowStatus = [this](QWidget*, const QString& text, int) { statuses << text; };
        host.AskPortState = [&thread](const TPortTarget& target) {
            // Each question starts with the printer forgotten, so the thread asks again instead of
            // reusing an earlier answer.
            thread.ForgetPrinter(target.Port);
            return thread.AskState(target);
        };
        dialog->SetHost(std::move(host));
        TSpontaneousShows shows;
        dialog->installEventFilter(&shows);
        pty.SetMode(vprinter::TPseudoTerminalPrinter::TMode::NoStatus);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->cbComPort->SetText(Port());
        if (detect) {
            dialog->SetDetectionDeadlineMs(30000);
            dialog->btnAutoTest->click();
            // Only the rate is set, so the detection is expected to fill in 19200.
            QVERIFY(!PosProgramPrints(u"19200"_s).isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(statuses, QStringList{TfrmPrinterTest::kMsgDetected}, 10000);
        } else {
            dialog->cbBaudRate->SetText(u"19200"_s);
            QVERIFY(!TestPrintBytes().isEmpty());
        }
        QCOMPARE(dialog->cbBaudRate->Text(), u"19200"_s);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->lbPrinterStatus->text(), TfrmPrinterTest::kMsgNoStatusSupport,
                                  5000);
        // No status question is still pending once the note is shown.
        QCOMPARE(dialog->StatusQuestionsWaiting(), 0);
        QVERIFY(dialog->btnSave->isEnabled());

        // A minimize and restore brings one spontaneous show, which must leave the unsaved port,
        // rate and note in place.
        dialog->setWindowState(Qt::WindowMinimized);
        dialog->setWindowState(Qt::WindowNoState);
        QCOMPARE(shows.count, 1);
        QCOMPARE(dialog->cbComPort->Text(), Port());
        QCOMPARE(dialog->cbBaudRate->Text(), u"19200"_s);
        QCOMPARE(dialog->lbPrinterStatus->text(), TfrmPrinterTest::kMsgNoStatusSupport);
        QVERIFY(dialog->btnSave->isEnabled());

        dialog->hide();
        // A show from code starts from the stored set-up; nothing is stored, so the default 9600
        // and an empty note return.
        dialog->show();
        QCOMPARE(dialog->cbBaudRate->Text(), u"9600"_s);
        QCOMPARE(dialog->lbPrinterStatus->text(), QString());
        dialog->hide();
        QTRY_VERIFY(!dialog->IsDetecting());
        pty.SetMode(vprinter::TPseudoTerminalPrinter::TMode::Ready);
    }

    void detectionFails_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("port stays free until the deadline") << u"deadline"_s;
        QTest::newRow("stop from the button") << u"button"_s;
        QTest::newRow("dialog closed") << u"close"_s;
    }
    void detectionFails() {
        QFETCH(QString, how);
        dialog->FormShow();
        dialog->cbComPort->SetText(Port());
        // Only the deadline row can end by time; the other rows use 120 s, so the button or the
        // close must end them.
        const int deadline = how == u"deadline"_s ? 1000 : 120000;
        dialog->SetDetectionDeadlineMs(deadline);
        QElapsedTimer clock;
        clock.start();
        dialog->btnAutoTest->click();
        // No result is reported while detection is still waiting.
        QTest::qWait(300);
        QVERIFY(statuses.isEmpty());
        if (how == u"button"_s)
            dialog->btnAutoTest->click();
        else if (how == u"close"_s)
            dialog->imgCloseClick();
        QTRY_COMPARE_WITH_TIMEOUT(statuses, QStringList{TfrmPrinterTest::kMsgDetectFailed}, 5000);
        // Every way of ending reports failure within 5 s, and the deadline row no sooner than its
        // 1000 ms.
        QVERIFY(clock.elapsed() < 5000);
        if (how == u"deadline"_s)
            QVERIFY(clock.elapsed() >= deadline);
        QCOMPARE(dialog->btnAutoTest->text(), TfrmPrinterTest::kCaptionAutoTest);
        QVERIFY(dialog->cbComPort->isEnabled());
        QTRY_VERIFY(!dialog->IsDetecting());
    }

    void setUsePrinterAsking_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("printerSet");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("saveInSetup");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("after");
        // Columns: the setting asked for, a printer stored beforehand, the stored flag before, the
        // answer to the question, save or close in the setup, whether asked, the flag after.
        // Turning off never asks; turning on with a printer stored needs no question; without one,
        // only yes followed by a save turns printing on.
        QTest::newRow("off is always off") << false << false << true << true << true << false << false;
        QTest::newRow("off with a printer") << false << true << true << true << true << false << false;
        QTest::newRow("on with a printer") << true << true << false << false << false << false << true;
        QTest::newRow("on without printer, cancel")
            << true << false << false << false << true << true << false;
        QTest::newRow("on without printer, setup closed")
            << true << false << false << true << false << true << false;
        QTest::newRow("on without printer, setup saved")
            << true << false << false << true << true << true << true;
    }
    void setUsePrinterAsking() {
        QFETCH(bool, on);
        QFETCH(bool, printerSet);
        QFETCH(bool, before);
        QFETCH(bool, answer);
        QFETCH(bool, saveInSetup);
        QFETCH(bool, asked);
        QFETCH(bool, after);
        if (printerSet)
            settings->SetPrintSetting(Port(), 0, 9600, 8, 0, 0, 3);
        settings->SetUsePrinter(before);
        QStringList questions;
        const auto ask = [&](const QString& text, const QString& title) {
            questions << text + u'|' + title;
            return answer;
        };
        const auto showSetup = [&] {
            // Fires 100 ms later while ShowSetup is waiting, then saves or closes the setup
            // dialog.
            QTimer::singleShot(100, dialog.get(), [&] {
                if (saveInSetup)
                    dialog->btnSave->click();
                else
                    dialog->imgCloseClick();
            });
            return dialog->ShowSetup();
        };
        SetUsePrinterAsking(on, ask, showSetup);
        QCOMPARE(settings->UsePrinter(), after);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions.first(), kMsgAskPrinterSetup + u"|PC 접수"_s);
        // A printer is stored only if one was there before or the setup was saved after a yes.
        QCOMPARE(settings->IsPrinterSetted(), printerSet || (asked && answer && saveInSetup));
    }

    // A spooler that takes the connection and never answers (restarting, or stuck on a network
    // queue): the window shows its port printers, keeps running its own timers and the owner's
    // choice while the list is asked, says after the bound that the system printers could not be
    // listed, and a port printer can still be saved.
    void silentSpoolerKeepsTheWindowResponsive() {
        test::TSilentServer silent;
        QVERIFY2(silent.Listening(), "no loopback socket to listen on");
        const QByteArray server = qgetenv("CUPS_SERVER");
        // Points the CUPS client at the silent server; the guard puts the old value back however
        // the test ends.
        qputenv("CUPS_SERVER", silent.Address());
        const auto restore = qScopeGuard([&] { qputenv("CUPS_SERVER", server); });
        // A stored print queue (type 2), which can only be resolved from the queue list that never
        // arrives.
        settings->SetPrintSetting(kQueue, 2, 9600, 8, 0, 0, 3);
        dialog->SetQueueListLimitMs(2000);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        // A 20 ms timer whose ticks prove the window's event loop keeps running while the list is
        // asked for.
        ticker.start(20);

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(dialog->IsListingQueues());
        QVERIFY(dialog->cbComPort->IndexOf(Port()) >= 0);
        QCOMPARE(dialog->cbComPort->Text(), kQueue);
        // Save stays locked while the stored queue is waiting on the list.
        QVERIFY(!dialog->btnSave->isEnabled());
        // At least ten ticks, about 200 ms of a running loop, while the list is still being asked
        // for.
        QTRY_VERIFY(ticks >= 10);
        QVERIFY(dialog->IsListingQueues());
        dialog->cbComPort->SetText(Port());
        // Choosing a port printer unlocks Save and test print without waiting for the list.
        QVERIFY(dialog->btnSave->isEnabled());
        QVERIFY(dialog->btnTestPrint->isEnabled());

        // The 2 s bound set above ends the listing; the owner's choice of port survives it.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->IsListingQueues(), 5000);
        QCOMPARE(dialog->lbPrinterStatus->text(), TfrmPrinterTest::kMsgQueuesNotListed);
        QCOMPARE(dialog->cbComPort->Text(), Port());
        QTest::mouseClick(dialog->btnSave, Qt::LeftButton);
        TPrintSetting stored;
        QVERIFY(settings->GetPrintSetting(stored));
        QCOMPARE(stored.Port, Port());
        QCOMPARE(stored.PrintType, 0);
    }

    void receiptWidth_data() {
        QTest::addColumn<QPageSize>("page");
        QTest::addColumn<bool>("receipt");
        // Roll widths of 58 and 80 mm count as receipts; A5 (148 mm wide) and wider pages do not.
        QTest::newRow("58 mm roll") << QPageSize(QSizeF(58, 200), QPageSize::Millimeter) << true;
        QTest::newRow("80 mm roll") << QPageSize(QSizeF(80, 200), QPageSize::Millimeter) << true;
        QTest::newRow("A5") << QPageSize(QPageSize::A5) << false;
        QTest::newRow("A4") << QPageSize(QPageSize::A4) << false;
        QTest::newRow("Letter") << QPageSize(QPageSize::Letter) << false;
    }
    void receiptWidth() {
        QFETCH(QPageSize, page);
        QFETCH(bool, receipt);
        QCOMPARE(IsReceiptWidth(page), receipt);
    }

    void printQueues() {
        if (!cupsSkip.isEmpty())
            QSKIP(qPrintable(u"CUPS cannot run here: "_s + cupsSkip));

        // Only the receipt-width queue is offered; every queue is logged with its width.
        QStringList logged;
        // result() blocks until the spooler thread has listed its queues.
        const TSpoolerQueues listed = printerThread.Spooler().ListQueues().result();
        QCOMPARE(ReceiptSpoolerPrinters(listed.Queues, [&](const QString& line) { logged << line; }),
                 QStringList{kQueue});
        QVERIFY2(logged.contains(HandleLine(kQueue, 80)), qPrintable(logged.join(u'\n')));
        // A4 as the spooler reports it: 210 mm, far beyond the limit.
        QVERIFY2(logged.contains(HandleLine(u"OFFICEA4"_s, 210)), qPrintable(logged.join(u'\n')));

        // A stored print queue is shown by name at once and chosen when the list comes; until then
        // it can be neither saved nor test printed.
        settings->SetPrintSetting(kQueue, 2, 9600, 8, 0, 0, 2);
        dialog->FormShow();
        QCOMPARE(dialog->cbComPort->Text(), kQueue);
        QVERIFY(dialog->IsListingQueues());
        QVERIFY(!dialog->btnSave->isEnabled());
        QVERIFY(!dialog->btnTestPrint->isEnabled());
        QTRY_VERIFY(!dialog->IsListingQueues());
        // The A4 queue never enters the list.
        QCOMPARE(int(dialog->cbComPort->IndexOf(u"OFFICEA4"_s)), -1);
        QCOMPARE(dialog->cbComPort->ItemIndex(), dialog->cbComPort->IndexOf(kQueue));
        QCOMPARE(int(dialog->cbComPort->CurrentTag()), 2);
        QVERIFY(dialog->btnTestPrint->isEnabled());
        // Detection is off for a print queue, and Save is off because the chosen queue equals the
        // stored one.
        QVERIFY(!dialog->btnAutoTest->isEnabled());
        QVERIFY(!dialog->btnSave->isEnabled());
        QVERIFY(test::TodayLogLines().contains(HandleLine(kQueue, 80)));

        // The test print makes one page with the six printed lines and two empty ones.
        const QString folder = test::TPrivateCups::PdfOutputFolder();
        // Any PDF modified from a second before the print counts as its output.
        const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
        dialog->cbComPort->SetText(kQueue);
        dialog->cbLineFeed->SetText(u"2칸"_s);
        dialog->btnTestPrintClick();
        QVERIFY(statuses.isEmpty());
        QString pdf;
        // Polls every 100 ms for up to 600 rounds, about a minute, until a new PDF appears.
        for (int i = 0; i < 600 && pdf.isEmpty(); ++i) {
            QDirIterator it(folder, {u"*.pdf"_s}, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                if (QFileInfo(path).lastModified() >= since)
                    pdf = path;
            }
            QTest::qWait(100);
        }
        QVERIFY2(!pdf.isEmpty(), qPrintable(cups.ErrorLog()));
        QTest::qWait(1000); // written completely
        QProcess convert;
        const QString base = dir.filePath(u"testprint"_s);
        // Converts the page to one grayscale PNG at 100 dpi, written as base plus ".png".
        convert.start(u"pdftoppm"_s, {u"-r"_s, u"100"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf, base});
        QVERIFY(convert.waitForFinished(60000));
        QCOMPARE(convert.exitCode(), 0);
        QFile::remove(pdf);
        const QImage page(base + u".png"_s);
        QVERIFY(!page.isNull());
        int bands = 0;
        bool inBand = false;
        // Counts bands, each a run of inked rows, which starts when an inked row follows a blank
        // one.
        for (int y = 0; y < page.height(); ++y) {
            const bool ink = RowHasInk(page, y);
            bands += ink && !inBand ? 1 : 0;
            inBand = ink;
        }
        // The six printed lines give at least six bands; the two empty lines add no ink.
        QVERIFY2(bands >= 6 && bands <= 8, qPrintable(QString::number(bands)));
    }
};

int main(int argc, char** argv) {
    // A full QApplication, since the tests show real windows and use printer support.
    QApplication app(argc, argv);
    TestPrinterSetup test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_printer_setup.moc"
