#pragma once

#include "core/AppInfo.h"
#include "print/PortIo.h"
#include "print/PrinterThread.h"

#include <QCoroTask>
#include <QDialog>
#include <QFuture>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tav::controls {
class TFrQvCombo;
}

namespace tav {

class TComPortMon;

// The set-up's test print (both text sizes, Korean, a cut) on the printer of `setting`: a port
// printer is written on `thread`, a spooler printer gets a PDF document through the spooler's job
// path and is followed to the job's end. Empty when printed (or written); otherwise why not, in
// Korean.
QCoro::Task<QString> PrintTestPage(TPrintSetting setting, TPrinterThread& thread);

// What the printer setup asks of the desk: the status popup over a window.
struct TPrinterSetupHost {
    std::function<void(QWidget* over, const QString& text, int timeOut)> ShowStatus;
    // Asks a port printer's status afresh, off the user-interface thread (after a test print or a
    // detection: the setup then says whether the printer answers status questions at all).
    std::function<QFuture<EPrinterState>(const TPortTarget& target)> AskPortState;
    // A set-up was saved: what was known of the printer on that port is forgotten.
    std::function<void(const TPrintSetting& saved)> Saved;
    // The thread the test print goes through (unset: one of the setup's own).
    TPrinterThread* Printer = nullptr;
};

// "POS 인쇄설정": the choice of the receipt printer (serial port, device-file printer or print
// queue), the serial line settings and the paper feed before the cut, with a test print and the
// automatic detection of the serial settings. Saving stores the set-up and replaces the current
// printer. Created once; shown modally.
class TfrmPrinterTest : public QDialog {
    Q_OBJECT
public:
    static const QString kMsgNoPortToSave;
    static const QString kMsgCannotTestPrint;
    static const QString kMsgDetectNoPort;
    static const QString kMsgDetected;
    static const QString kMsgDetectFailed;
    static const QString kCaptionAutoTest;
    static const QString kCaptionDetecting;
    static const QString kMsgNoStatusSupport;
    static const QString kMsgQueuesNotListed;
    // How long the spooler has to list its print queues.
    static constexpr int kQueueListLimitMs = 10000;

    explicit TfrmPrinterTest(QWidget* parent = nullptr);
    ~TfrmPrinterTest() override;

    void SetHost(TPrinterSetupHost host) { FHost = std::move(host); }
    // Shows the dialog modally, centred over `over`; true when it ended with a save.
    bool ShowSetup(QWidget* over = nullptr);

    // Fills the lists and selects the stored set-up (done on every show). The port printers are
    // there at once; the spooler's print queues are asked on the spooler's thread and added when
    // it answers (a stored print queue is chosen then).
    void FormShow();
    void btnAutoTestClick();
    void btnTestPrintClick();
    void btnSaveClick();
    void imgCloseClick();
    // Deadline of the automatic detection (3 minutes unless a test shortens it).
    void SetDetectionDeadlineMs(int ms) { FDetectionDeadlineMs = ms; }
    bool IsDetecting() const { return !FMonitor.isNull(); }
    // The spooler's print queues were asked and have not come yet.
    bool IsListingQueues() const { return FListingQueues; }
    void SetQueueListLimitMs(int ms) { FQueueListLimitMs = ms; }

    controls::TFrQvCombo* cbComPort = nullptr;
    controls::TFrQvCombo* cbBaudRate = nullptr;
    controls::TFrQvCombo* cbByteSize = nullptr;
    controls::TFrQvCombo* cbParityBit = nullptr;
    controls::TFrQvCombo* cbStopBit = nullptr;
    controls::TFrQvCombo* cbLineFeed = nullptr;
    QPushButton* btnAutoTest = nullptr;
    QPushButton* btnTestPrint = nullptr;
    QPushButton* btnSave = nullptr;
    QLabel* imgClose = nullptr;
    // The kernel's short name beside a port chosen under its stable name ("ttyUSB0").
    QLabel* lbKernelName = nullptr;
    // What the last status question to the shown port printer found out (empty: nothing to say).
    QLabel* lbPrinterStatus = nullptr;
    // Status questions asked by the setup and not answered yet.
    int StatusQuestionsWaiting() const { return FStatusQuestions; }
    // A test print was started and has not ended yet.
    bool IsTestPrinting() const { return FTestPrinting; }

    // The line settings the lists show, in the stored codings.
    TSerialLine ShownLine() const;
    int ShownLineFeed() const;
    void ShowLine(const TSerialLine& line);
    // Everything shown, as a stored set-up; the type is -1 when the port is not a listed one.
    TPrintSetting ShownSetting() const;

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cbComPortChange();
    // Chooses the stored port when listed, else the first one (a choice that differs from the store).
    void ChoosePort();
    QCoro::Task<> ListSpoolerQueues(int round);
    void ComboBoxChanged();
    void ApplyPortKind();
    void SetSaveEnabled(bool enabled);
    void ShowStatus(const QString& text);
    void StopDetection();
    void DetectionEnded(bool detected);
    void SetCloseImage(bool pressed);
    QCoro::Task<> AskStatusSupport(TPortTarget target);
    void AskStatusOfShownPort();
    QCoro::Task<> RunTestPrint(TPrintSetting setting);
    TPrinterThread& PrinterThread();

    TPrinterSetupHost FHost;
    QPointer<TComPortMon> FMonitor;
    int FDetectionDeadlineMs;
    bool FLoading = false;
    int FStatusQuestions = 0;
    bool FTestPrinting = false;
    // The stored set-up as the last show read it.
    std::optional<TPrintSetting> FStored;
    // The print queue list asked by the latest show (earlier answers are dropped).
    int FListRound = 0;
    bool FListingQueues = false;
    int FQueueListLimitMs = kQueueListLimitMs;
    // The stored printer is a print queue not listed yet; the port shown when the list was asked.
    bool FStoredQueueAwaited = false;
    QString FShownWhileListing;
    std::unique_ptr<TPrinterThread> FOwnThread;
};

// The program's one printer setup, set by its first creation.
extern TfrmPrinterTest* frmPrinterTest;

// Switching printing on or off from the settings tab: off, or on with a printer set up, is stored
// at once; on without a printer asks `askSetUp` first and, when the owner agrees, opens the setup
// through `showSetup`; printing is switched on only when that ends with a save.
void SetUsePrinterAsking(bool on, const std::function<bool(const QString& text, const QString& title)>& ask,
                         const std::function<bool()>& showSetup);
inline const QString kMsgAskPrinterSetup =
    QStringLiteral("POS 프린터가 설정되지 않았습니다. 지금 설정하시겠습니까?");

} // namespace tav
