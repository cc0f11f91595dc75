/*
 * The printer set-up dialog and its test print. Each show lists serial and device-file ports at
 * once, then adds spooler print queues when the spooler answers within a limit, and preselects the
 * stored port with its serial line and blank-line settings. FLoading keeps change handlers quiet
 * while lists are filled by code, FListRound drops answers of an earlier show, and QPointer guards
 * let coroutines end safely after the dialog is gone. Save writes the setting and accepts; the
 * test print runs PrintTestPage on the host's printer thread or the dialog's own; automatic
 * detection runs a TComPortMon that fills the serial lists from what it reads.
 */
#include "print/PrinterSetup.h"

#include "controls/ControlResources.h"
#include "controls/QvCombo.h"
#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "print/ComPortMon.h"
#include "print/CurrentPrinter.h"
#include "print/EscPosHandler.h"
#include "print/PortList.h"
#include "print/ReceiptBytes.h"
#include "print/ReceiptFormat.h"
#include "print/StandardPosHandler.h"

#include <QCoroFuture>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <array>

namespace tav {

// Set by the first dialog constructed and cleared only by that dialog's destructor.
TfrmPrinterTest* frmPrinterTest = nullptr;

const QString TfrmPrinterTest::kMsgNoPortToSave = QStringLiteral("포트를 먼저 선택해 주세요.");
const QString TfrmPrinterTest::kMsgCannotTestPrint =
    QStringLiteral("연결된 프린터가 없어\r테스트 인쇄를 할 수 없습니다.");
const QString TfrmPrinterTest::kMsgDetectNoPort = QStringLiteral("POS 인쇄설정 실패\r포트정보 확인불가");
const QString TfrmPrinterTest::kMsgDetected = QStringLiteral("인쇄설정 확인 완료");
const QString TfrmPrinterTest::kMsgDetectFailed =
    QStringLiteral("자동설정 실패\r자동설정 버튼을 클릭하신 뒤 POS에서\r영수증 또는 주문표 재출력 해주세요.");
const QString TfrmPrinterTest::kCaptionAutoTest = QStringLiteral("자동설정");
const QString TfrmPrinterTest::kCaptionDetecting = QStringLiteral("설정 확인중...");
const QString TfrmPrinterTest::kMsgNoStatusSupport = QStringLiteral("이 프린터는 상태를 알려 주지 않습니다.");
const QString TfrmPrinterTest::kMsgQueuesNotListed =
    QStringLiteral("시스템 프린터 목록을 불러오지 못했습니다.");

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 540;
constexpr int kTitleHeight = 50;
// Passed as the timeout argument of the host's status callback.
constexpr int kStatusTimeOut = 5;
const QColor kTitleColor(0x33, 0x33, 0x33);

// Stored value of each list item, in item order.
constexpr std::array<quint32, 16> kBaudRates = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                                14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Index 3 (8 bits) is the default and the fallback for a size missing here.
constexpr std::array<int, 4> kByteSizes = {5, 6, 7, 8};
// The stored parity and stop bit values are these lists' indexes.
const QStringList kParityCaptions = {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                                     QStringLiteral("Mark"), QStringLiteral("Space")};
const QStringList kStopCaptions = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
// The index is the number of blank lines fed before the cut, 0 to 5; 3 is the default.
const QStringList kLineFeedCaptions = {QStringLiteral("줄바꿈 없음"), QStringLiteral("1칸"),
                                       QStringLiteral("2칸"),         QStringLiteral("3칸"),
                                       QStringLiteral("4칸"),         QStringLiteral("5칸")};

// Linear search for `value`; `fallback` when it is absent.
template <typename T, size_t N>
int IndexOrDefault(const std::array<T, N>& table, T value, int fallback) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value)
            return static_cast<int>(i);
    return fallback;
}

// Out-of-range values map to the first item.
int IndexInRange(int value, int count) {
    return value >= 0 && value < count ? value : 0;
}

// Rows start 20 px below the title band and are 50 px apart; the caption's name swaps the list
// name's first two letters for "lb", e.g. "cbBaudRate" gives "lbBaudRate".
controls::TFrQvCombo* AddList(QWidget* parent, const char* name, const QString& label, int row) {
    const int top = kTitleHeight + 20 + row * 50;
    auto* caption = new QLabel(label, parent);
    caption->setObjectName(QStringLiteral("lb") + QLatin1String(name).mid(2));
    caption->setGeometry(30, top, 110, 34);
    caption->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
    auto* list = new controls::TFrQvCombo(parent);
    list->setObjectName(QLatin1String(name));
    list->SetArrowType(controls::TArrowType::atBlack);
    list->setGeometry(150, top, 220, 34);
    return list;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// No selection (-1) counts as the first item, so table lookups in ShownLine stay in bounds.
int SelectedIndex(const controls::TFrQvCombo* list) {
    return std::max(0, list->ItemIndex());
}

} // namespace

TfrmPrinterTest::TfrmPrinterTest(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      FDetectionDeadlineMs(TComPortMon::kDefaultDeadlineMs) {
    setObjectName(QStringLiteral("TfrmPrinterTest"));
    setWindowTitle(QStringLiteral("Printer Test"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    if (!frmPrinterTest)
        frmPrinterTest = this;

    auto* title = new QLabel(QStringLiteral("POS 인쇄설정"), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    title->setGeometry(20, 0, 250, kTitleHeight);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: bold;"));
    imgClose = new QLabel(this);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setGeometry(kWidth - 45, 8, 34, 34);
    imgClose->setAlignment(Qt::AlignCenter);
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->installEventFilter(this);
    SetCloseImage(false);

    cbComPort = AddList(this, "cbComPort", QStringLiteral("Port"), 0);
    lbKernelName = new QLabel(this);
    lbKernelName->setObjectName(QStringLiteral("lbKernelName"));
    lbKernelName->setGeometry(30, kTitleHeight + 2, kWidth - 60, 16);
    lbKernelName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbKernelName->setStyleSheet(QStringLiteral("color: #888888; font-size: 11px;"));
    lbPrinterStatus = new QLabel(this);
    lbPrinterStatus->setObjectName(QStringLiteral("lbPrinterStatus"));
    lbPrinterStatus->setGeometry(150, kTitleHeight + 20 + 34, 220, 16);
    lbPrinterStatus->setStyleSheet(QStringLiteral("color: #C0392B; font-size: 11px;"));
    cbBaudRate = AddList(this, "cbBaudRate", QStringLiteral("BaudRate"), 1);
    cbByteSize = AddList(this, "cbByteSize", QStringLiteral("Byte Size"), 2);
    cbParityBit = AddList(this, "cbParityBit", QStringLiteral("Parity Bit"), 3);
    cbStopBit = AddList(this, "cbStopBit", QStringLiteral("Stop Bit"), 4);
    cbLineFeed = AddList(this, "cbLineFeed", QStringLiteral("인쇄영역"), 5);

    // Below the six list rows: 50 + 20 + 300 + 4 = 374.
    const int buttonsTop = kTitleHeight + 20 + 6 * 50 + 4;
    btnAutoTest = AddButton(this, "btnAutoTest", kCaptionAutoTest, QRect(30, buttonsTop, kWidth - 60, 40));
    btnAutoTest->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #333333; border: 1px solid #999999; font-size: 14px; }"
        "QPushButton:disabled { color: #BBBBBB; border-color: #DDDDDD; }"));
    auto* hint =
        new QLabel(QStringLiteral("[자동설정] 버튼을 클릭 하신 뒤, 사용하시는 POS에서 영수증 재출력, "
                                  "주문표 재출력을 진행해주세요."),
                   this);
    hint->setObjectName(QStringLiteral("lbAutoTestHint"));
    hint->setWordWrap(true);
    hint->setGeometry(30, buttonsTop + 44, kWidth - 60, 44);
    hint->setStyleSheet(QStringLiteral("color: #888888; font-size: 12px;"));
    // Two buttons of (400 - 70) / 2 = 165 px each: from 30 and from 205, with a 10 px gap.
    const int bottom = kHeight - 60;
    btnTestPrint = AddButton(this, "btnTestPrint", QStringLiteral("테스트 인쇄"),
                             QRect(30, bottom, (kWidth - 70) / 2, 42));
    btnTestPrint->setStyleSheet(
        QStringLiteral("QPushButton { background: #555555; color: white; border: none; font-size: 15px; }"));
    btnSave = AddButton(this, "btnSave", QStringLiteral("저장"),
                        QRect(40 + (kWidth - 70) / 2, bottom, (kWidth - 70) / 2, 42));
    btnSave->setStyleSheet(
        QStringLiteral("QPushButton { background: #00A99D; color: white; border: none; font-size: 15px; }"
                       "QPushButton:disabled { background: #CCCCCC; color: white; }"));

    // FormCreate: the port list's change event.
    connect(cbComPort, &controls::TFrQvCombo::Changed, this, [this] { cbComPortChange(); });
    // Changing any serial or line-feed list only enables Save.
    for (controls::TFrQvCombo* list : {cbBaudRate, cbByteSize, cbParityBit, cbStopBit, cbLineFeed})
        connect(list, &controls::TFrQvCombo::Changed, this, [this] { ComboBoxChanged(); });
    connect(btnAutoTest, &QPushButton::clicked, this, [this] { btnAutoTestClick(); });
    connect(btnTestPrint, &QPushButton::clicked, this, [this] { btnTestPrintClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

TfrmPrinterTest::~TfrmPrinterTest() {
    if (frmPrinterTest == this)
        frmPrinterTest = nullptr;
    // The detection reports to this window only through queued calls, so waiting here cannot block it.
    if (TComPortMon* monitor = FMonitor.data()) {
        // The detection is stopped and joined before it is deleted, so it is never destroyed while
        // running.
        monitor->RequestStop();
        monitor->wait();
        delete monitor;
    }
}

// Centres over the window of `over`; true only when Save closed the dialog through accept.
bool TfrmPrinterTest::ShowSetup(QWidget* over) {
    if (QWidget* owner = over ? over->window() : nullptr) {
        const QRect area = owner->geometry();
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
    return exec() == QDialog::Accepted;
}

void TfrmPrinterTest::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown again by the system (the desk restored from minimized): the choices not saved yet and
    // a detection's result stay.
    if (!event->spontaneous())
        FormShow();
}

// White body, dark title band and a light one-pixel border.
void TfrmPrinterTest::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(0, 0, width(), kTitleHeight, kTitleColor);
    painter.setPen(QColor(0xCC, 0xCC, 0xCC));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Rebuilds every list from scratch: defaults are 9600 baud, 8 bits, no parity, one stop bit and 3
// blank lines, and Save stays disabled until something changes.
void TfrmPrinterTest::FormShow() {
    FLoading = true;
    lbPrinterStatus->clear();
    cbComPort->ClearItem();
    cbComPort->SetText(QString());
    // Each port's tag is its TPrintType number; ShownSetting stores it as the PrintType and
    // ApplyPortKind reads it.
    for (const QString& port : SerialPortNames())
        cbComPort->AddItem(port, static_cast<qintptr>(TPrintType::ptComPort));
    for (const QString& port : DeviceFilePrinters())
        cbComPort->AddItem(port, static_cast<qintptr>(TPrintType::ptLPT));

    const auto fill = [](controls::TFrQvCombo* list, const QStringList& captions, int chosen) {
        list->ClearItem();
        for (int i = 0; i < captions.size(); ++i)
            list->AddItem(captions[i], i);
        list->SetItemIndex(chosen);
    };
    // Captions line up with kBaudRates indexes: "Custom" for 0, then each rate as a number.
    QStringList bauds{QStringLiteral("Custom")};
    for (size_t i = 1; i < kBaudRates.size(); ++i)
        bauds.append(QString::number(kBaudRates[i]));
    QStringList sizes;
    for (const int size : kByteSizes)
        sizes.append(QString::number(size));
    fill(cbBaudRate, bauds, IndexOrDefault(kBaudRates, quint32{9600}, 0));
    fill(cbByteSize, sizes, 3);
    fill(cbParityBit, kParityCaptions, 0);
    fill(cbStopBit, kStopCaptions, 0);
    fill(cbLineFeed, kLineFeedCaptions, 3);
    SetSaveEnabled(false);

    FStored.reset();
    TPrintSetting stored;
    // The stored values replace the defaults; stored ints are clamped to 0..255 before ShowLine,
    // which maps values missing from its tables to defaults.
    if (AppInfo && AppInfo->IsPrinterSetted() && AppInfo->GetPrintSetting(stored)) {
        FStored = stored;
        ShowLine({stored.BaudRate, static_cast<quint8>(std::clamp(stored.ByteSize, 0, 255)),
                  static_cast<quint8>(std::clamp(stored.ParityBit, 0, 255)),
                  static_cast<quint8>(std::clamp(stored.StopBit, 0, 255))});
        cbLineFeed->SetItemIndex(IndexInRange(stored.LineFeed, static_cast<int>(kLineFeedCaptions.size())));
    }
    // A stored print queue is shown by name and chosen when the spooler lists it; until then it
    // can be neither saved nor test printed.
    FStoredQueueAwaited = FStored && FStored->PrintType == static_cast<int>(TPrintType::ptDriver) &&
                          cbComPort->IndexOf(FStored->Port) < 0;
    // The stored queue's name is shown as plain text; FLoading is cleared without ChoosePort, so
    // no change handler runs.
    if (FStoredQueueAwaited) {
        cbComPort->SetText(FStored->Port);
        btnAutoTest->setEnabled(false);
        btnTestPrint->setEnabled(false);
        FLoading = false;
    } else {
        FLoading = false;
        ChoosePort();
    }
    // The text shown when listing starts, so that ListSpoolerQueues can tell whether the owner
    // chose something else meanwhile.
    FShownWhileListing = cbComPort->Text();
    // Each show starts a new round; an answer to an earlier round is dropped.
    ListSpoolerQueues(++FListRound);
}

// Chooses the stored port if it is listed, else the first item, with change handlers held off
// during the selection.
void TfrmPrinterTest::ChoosePort() {
    FLoading = true;
    const int portIndex = FStored ? cbComPort->IndexOf(FStored->Port) : -1;
    const bool portFound = portIndex >= 0;
    if (portFound)
        cbComPort->SetItemIndex(portIndex);
    else if (cbComPort->ItemCount() > 0)
        cbComPort->SetItemIndex(0);
    ApplyPortKind();
    btnTestPrint->setEnabled(!FTestPrinting);
    FLoading = false;
    // A stored port that is gone (or nothing stored) leaves a choice that differs from the store.
    if (!portFound && cbComPort->ItemCount() > 0)
        cbComPortChange();
}

// Asks the spooler for its queues on the printer thread, waiting at most FQueueListLimitMs; a
// timeout leaves `answer` empty and an exception is logged and treated the same.
QCoro::Task<> TfrmPrinterTest::ListSpoolerQueues(int round) {
    const QPointer<TfrmPrinterTest> self(this);
    FListingQueues = true;
    std::optional<TSpoolerQueues> answer;
    try {
        QFuture<TSpoolerQueues> asked = PrinterThread().Spooler().ListQueues();
        QCoro::Task<std::optional<TSpoolerQueues>> within =
            AwaitWithin(asked, std::chrono::milliseconds(FQueueListLimitMs));
        answer = co_await std::move(within);
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("PrinterSetup.ListSpoolerQueues: ") + QString::fromLocal8Bit(e.what()));
    }
    // Closed meanwhile, or shown again (that show asked afresh).
    if (!self || round != FListRound)
        co_return;
    FListingQueues = false;
    // Only an answered list adds items, and only those ReceiptSpoolerPrinters keeps, tagged as
    // spooler printers.
    if (answer && answer->Answered) {
        const auto log = [](const QString& line) {
            if (AppInfo)
                AppInfo->PrintLog(1, line);
        };
        for (const QString& queue : ReceiptSpoolerPrinters(answer->Queues, log))
            cbComPort->AddItem(queue, static_cast<qintptr>(TPrintType::ptDriver));
    }
    // The owner's choice made meanwhile stands.
    if (FStoredQueueAwaited && cbComPort->Text() == FShownWhileListing)
        ChoosePort();
    // Cleared in every case, so later choices no longer wait for the listing.
    FStoredQueueAwaited = false;
    // No spooler on this machine at all is no fault: there are just no print queues to offer.
    if (!answer || (answer->Reached && !answer->Answered)) {
        // The log names the time limit only when no answer came at all.
        PrintLog(1, QStringLiteral("PrinterSetup: the spooler did not list its print queues%1")
                        .arg(answer ? QString() : QStringLiteral(" within %1 ms").arg(FQueueListLimitMs)));
        lbPrinterStatus->setText(kMsgQueuesNotListed);
    }
}

// Maps a serial line onto list indexes: baud 19200 gives 9, byte size 9 falls back to 3 (8 bits),
// and parity 7 maps to 0.
void TfrmPrinterTest::ShowLine(const TSerialLine& line) {
    cbBaudRate->SetItemIndex(IndexOrDefault(kBaudRates, line.BaudRate, 0));
    cbByteSize->SetItemIndex(IndexOrDefault(kByteSizes, int{line.ByteSize}, 3));
    cbParityBit->SetItemIndex(IndexInRange(line.Parity, static_cast<int>(kParityCaptions.size())));
    cbStopBit->SetItemIndex(IndexInRange(line.StopBits, static_cast<int>(kStopCaptions.size())));
}

TSerialLine TfrmPrinterTest::ShownLine() const {
    TSerialLine line;
    // The "Custom" item reads back as baud 0.
    line.BaudRate = kBaudRates[static_cast<size_t>(SelectedIndex(cbBaudRate))];
    line.ByteSize = static_cast<quint8>(kByteSizes[static_cast<size_t>(SelectedIndex(cbByteSize))]);
    line.Parity = static_cast<quint8>(SelectedIndex(cbParityBit));
    line.StopBits = static_cast<quint8>(SelectedIndex(cbStopBit));
    return line;
}

int TfrmPrinterTest::ShownLineFeed() const {
    return SelectedIndex(cbLineFeed);
}

// The port is the shown text, so an awaited queue shown only by name has a negative tag unless it
// was chosen from the list.
TPrintSetting TfrmPrinterTest::ShownSetting() const {
    TPrintSetting setting;
    setting.Port = cbComPort->Text().trimmed();
    setting.PrintType = static_cast<int>(cbComPort->CurrentTag());
    const TSerialLine line = ShownLine();
    setting.BaudRate = line.BaudRate;
    setting.ByteSize = line.ByteSize;
    setting.ParityBit = line.Parity;
    setting.StopBit = line.StopBits;
    setting.LineFeed = ShownLineFeed();
    return setting;
}

// Ports of serial kind enable the serial lists; spooler printers disable the line-feed list and
// detection; any other tag, such as no item chosen, leaves the enables as they were.
void TfrmPrinterTest::ApplyPortKind() {
    lbKernelName->setText(KernelPortName(cbComPort->Text().trimmed()));
    const qintptr tag = cbComPort->CurrentTag();
    const bool serial = tag == static_cast<qintptr>(TPrintType::ptComPort);
    const bool parallel = tag == static_cast<qintptr>(TPrintType::ptLPT);
    const bool spooler = tag == static_cast<qintptr>(TPrintType::ptDriver);
    if (!serial && !parallel && !spooler)
        return;
    for (controls::TFrQvCombo* list : {cbBaudRate, cbByteSize, cbParityBit, cbStopBit})
        list->setEnabled(serial);
    cbLineFeed->setEnabled(!spooler);
    btnAutoTest->setEnabled(!spooler);
}

// A port chosen by the owner: the old status is cleared, test printing is allowed again unless a
// test print runs, and Save is enabled.
void TfrmPrinterTest::cbComPortChange() {
    if (FLoading)
        return;
    lbPrinterStatus->clear();
    ApplyPortKind();
    btnTestPrint->setEnabled(!FTestPrinting);
    SetSaveEnabled(true);
}

void TfrmPrinterTest::ComboBoxChanged() {
    if (!FLoading)
        SetSaveEnabled(true);
}

void TfrmPrinterTest::SetSaveEnabled(bool enabled) {
    btnSave->setEnabled(enabled);
}

// Nothing is shown when the host gave no status callback.
void TfrmPrinterTest::ShowStatus(const QString& text) {
    if (FHost.ShowStatus)
        FHost.ShowStatus(this, text, kStatusTimeOut);
}

// An empty port keeps the dialog open with a message; otherwise the setting is stored, made the
// current printer, logged by kind, handed to the host and the dialog accepted.
void TfrmPrinterTest::btnSaveClick() {
    TPrintSetting setting = ShownSetting();
    const QString& port = setting.Port;
    if (port.isEmpty()) {
        ShowStatus(kMsgNoPortToSave);
        return;
    }
    // A name without a listed kind (negative tag) is stored as a serial port printer.
    setting.PrintType = std::max(0, setting.PrintType);
    if (AppInfo)
        AppInfo->SetPrintSetting(port, static_cast<quint8>(setting.PrintType), setting.BaudRate,
                                 static_cast<quint8>(setting.ByteSize),
                                 static_cast<quint8>(setting.ParityBit), static_cast<quint8>(setting.StopBit),
                                 static_cast<quint8>(setting.LineFeed));
    ReplaceCurrentPrinter(setting);

    QString logLine;
    switch (static_cast<TPrintType>(setting.PrintType)) {
    case TPrintType::ptComPort:
        logLine = QStringLiteral("Printer Configuration is Changed - %1, %2, %3, %4, %5, %6")
                      .arg(port)
                      .arg(setting.BaudRate)
                      .arg(setting.ByteSize)
                      .arg(setting.ParityBit)
                      .arg(setting.StopBit)
                      .arg(setting.LineFeed);
        break;
    case TPrintType::ptLPT:
        logLine = QStringLiteral("Printer Configuration is Changed - %1, %2").arg(port).arg(setting.LineFeed);
        break;
    default:
        logLine = QStringLiteral("Printer Configuration is Changed - %1").arg(port);
        break;
    }
    if (AppInfo)
        AppInfo->PrintLog(7, logLine);
    if (FHost.Saved)
        FHost.Saved(setting);
    accept();
}

void TfrmPrinterTest::btnTestPrintClick() {
    // The kind of printer is the kind of the listed port whose name is shown.
    const TPrintSetting setting = ShownSetting();
    // A negative kind means the shown name is not a listed item.
    if (setting.Port.isEmpty() || setting.PrintType < 0) {
        ShowStatus(kMsgCannotTestPrint);
        return;
    }
    // A second click during a test print does nothing.
    if (FTestPrinting)
        return;
    RunTestPrint(setting);
}

// The host's printer thread when it gave one, else one the dialog creates on first use and keeps.
TPrinterThread& TfrmPrinterTest::PrinterThread() {
    if (FHost.Printer)
        return *FHost.Printer;
    if (!FOwnThread)
        FOwnThread = std::make_unique<TPrinterThread>();
    return *FOwnThread;
}

// Both buttons stay disabled until the page is done; a thrown error becomes the generic message,
// and a dialog closed meanwhile is not touched again.
QCoro::Task<> TfrmPrinterTest::RunTestPrint(TPrintSetting setting) {
    const QPointer<TfrmPrinterTest> self(this);
    // While the printer takes the page, nothing else may open its port from here.
    FTestPrinting = true;
    btnTestPrint->setEnabled(false);
    btnAutoTest->setEnabled(false);
    QString failure;
    try {
        QCoro::Task<QString> print = PrintTestPage(setting, PrinterThread());
        failure = co_await std::move(print);
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("PrinterSetup.TestPrint: ") + QString::fromLocal8Bit(e.what()));
        failure = kMsgCannotTestPrint;
    }
    if (!self)
        co_return;
    FTestPrinting = false;
    btnTestPrint->setEnabled(true);
    btnAutoTest->setEnabled(true);
    if (!failure.isEmpty()) {
        ShowStatus(failure);
        co_return;
    }
    // Only after a successful print is the port asked whether it reports status.
    AskStatusOfShownPort();
}

void TfrmPrinterTest::AskStatusOfShownPort() {
    // Only port printers are asked, and only when the host can ask a port.
    const std::optional<TPortTarget> target = PortTargetOf(ShownSetting());
    if (target && FHost.AskPortState)
        AskStatusSupport(*target);
}

// FStatusQuestions counts pending questions; the label shows the no-status note, a fault's text,
// or nothing.
QCoro::Task<> TfrmPrinterTest::AskStatusSupport(TPortTarget target) {
    const QPointer<TfrmPrinterTest> self(this);
    try {
        ++FStatusQuestions;
        QFuture<EPrinterState> asked = FHost.AskPortState(target);
        const EPrinterState state = co_await asked;
        if (!self)
            co_return;
        --FStatusQuestions;
        // Only while the same port is shown: a later choice has its own question.
        if (cbComPort->Text().trimmed() != target.Port)
            co_return;
        lbPrinterStatus->setText(state == EPrinterState::NoStatusSupport ? kMsgNoStatusSupport
                                 : IsPrinterFault(state)                 ? PrinterStateText(state)
                                                                         : QString());
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("PrinterSetup.AskStatusSupport: ") + QString::fromLocal8Bit(e.what()));
        // The count belongs to the dialog, so it is lowered only while the dialog still exists.
        if (self)
            --FStatusQuestions;
    }
}

namespace {

// Port printers get `lineFeed` blank lines and a cut; spooler printers get the blank lines but no
// cut.
void ComposeTestPage(TPrinterHandler& printer, int lineFeed) {
    printer.InitPrinter();
    printer.PrintDoubleLine();
    printer.PrintBoldText(QStringLiteral("Bold Text Test - 굵은 글자 테스트") + kLineEnd);
    printer.PrintText(QStringLiteral("Normal Size Text - 일반 글자 테스트"));
    printer.PrintText(QStringLiteral("CP949 Test - 똠쐥뀈뷹샾"));
    printer.PrintText(QStringLiteral("테스트를 완료했습니다."));
    printer.PrintSingleLine();
    for (int i = 0; i < lineFeed; ++i)
        printer.PrintText(QString());
    if (printer.PrintType() != TPrintType::ptDriver)
        printer.Cut();
}

// Permission and fault states have their own text; any other state gives the generic message.
QString FailureText(EPrinterState state) {
    return state == EPrinterState::NoPermission || IsPrinterFault(state)
               ? PrinterStateText(state)
               : TfrmPrinterTest::kMsgCannotTestPrint;
}

} // namespace

// Returns an empty string on success, else a message to show. A port printer gets composed bytes
// written once; a spooler printer gets documents rendered for its paper and printed one by one,
// stopping at the first failure.
QCoro::Task<QString> PrintTestPage(TPrintSetting setting, TPrinterThread& thread) {
    const int lineFeed = setting.LineFeed;
    const auto compose = [lineFeed](TPrinterHandler& printer) { ComposeTestPage(printer, lineFeed); };
    const std::optional<TPortTarget> target = PortTargetOf(setting);
    if (target) {
        // The line feed is clamped into 0..255 before it is narrowed to a byte.
        const QByteArray bytes = PortPrinterBytes(static_cast<quint8>(std::clamp(lineFeed, 0, 255)), compose);
        QFuture<TPortJobResult> written = thread.WriteOnce(*target, bytes);
        const TPortJobResult result = co_await written;
        // A port that opened but took no bytes says only that nothing could be printed.
        if (result.Written)
            co_return QString();
        co_return result.After == EPrinterState::NoPermission ? PrinterStateText(EPrinterState::NoPermission)
                                                              : TfrmPrinterTest::kMsgCannotTestPrint;
    }
    // Neither a port nor a spooler printer: nothing can be printed.
    if (setting.PrintType != static_cast<int>(TPrintType::ptDriver))
        co_return TfrmPrinterTest::kMsgCannotTestPrint;
    const QString printer = setting.Port.trimmed();
    // The paper is the spooler's answer, asked on its own thread; the page is drawn here.
    QFuture<QSizeF> asked = thread.Spooler().AskPaper(printer);
    const QSizeF paper = co_await asked;
    const std::vector<QByteArray> documents = SpoolerDocuments(printer, paper, compose);
    // Nothing rendered counts as a failed test print.
    if (documents.empty())
        co_return TfrmPrinterTest::kMsgCannotTestPrint;
    for (const QByteArray& document : documents) {
        QFuture<TSpoolerJobResult> job = thread.Spooler().Print(printer, document);
        const TSpoolerJobResult result = co_await job;
        if (!result.Printed)
            co_return FailureText(result.State);
    }
    co_return QString();
}

// The button's caption is its state: while detecting it shows kCaptionDetecting, so a click stops
// the detection. Starting locks the port list and disables Save, then runs a TComPortMon on the
// port's device path until FDetectionDeadlineMs; each line it reads is shown in the lists and its
// end is handled by DetectionEnded.
void TfrmPrinterTest::btnAutoTestClick() {
    if (btnAutoTest->text() != kCaptionAutoTest) {
        if (AppInfo)
            AppInfo->PrintLog(1, QStringLiteral("btnAutoTestClick Off"));
        StopDetection();
        return;
    }
    if (AppInfo)
        AppInfo->PrintLog(1, QStringLiteral("btnAutoTestClick On"));
    const QString port = cbComPort->Text().trimmed();
    if (port.isEmpty()) {
        ShowStatus(kMsgDetectNoPort);
        return;
    }
    cbComPort->setEnabled(false);
    btnAutoTest->setText(kCaptionDetecting);
    SetSaveEnabled(false);
    TComPortMon::TEvents events;
    events.LineRead = [this](const TSerialLine& line) { ShowLine(line); };
    events.Ended = [this](bool detected) { DetectionEnded(detected); };
    FMonitor = new TComPortMon(TPortIo().DevicePath(port), FDetectionDeadlineMs, this, std::move(events));
    FMonitor->start();
}

// Unlocks the port list and restores the caption whether or not detection succeeded.
void TfrmPrinterTest::DetectionEnded(bool detected) {
    ShowStatus(detected ? kMsgDetected : kMsgDetectFailed);
    cbComPort->setEnabled(true);
    btnAutoTest->setText(kCaptionAutoTest);
    // The detected values may equal those shown (no list changed): they can be saved all the same.
    if (detected) {
        SetSaveEnabled(true);
        AskStatusOfShownPort();
    }
}

// Only asks the detection to stop; it reports through Ended when it does.
void TfrmPrinterTest::StopDetection() {
    if (TComPortMon* monitor = FMonitor.data())
        monitor->RequestStop();
}

void TfrmPrinterTest::imgCloseClick() {
    reject();
}

// Every way of closing, Save and the close image alike, passes here.
void TfrmPrinterTest::done(int result) {
    // FormClose: a running detection is asked to stop; it reports and ends by itself.
    StopDetection();
    QDialog::done(result);
}

// The text glyph is used only when no picture has been set yet, so a missing pressed picture
// leaves the normal one showing.
void TfrmPrinterTest::SetCloseImage(bool pressed) {
    const QString file = controls::ResourcePath(pressed ? QStringLiteral("btnClose_press.png")
                                                        : QStringLiteral("btnClose_normal.png"));
    if (QFile::exists(file)) {
        imgClose->setPixmap(controls::ReadPicture(file));
    } else if (imgClose->pixmap().isNull()) {
        imgClose->setText(QStringLiteral("✕"));
        imgClose->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
    }
}

// Press shows the pressed picture; release restores it and closes only when released inside the
// image. Both events are consumed.
bool TfrmPrinterTest::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgClose) {
        if (event->type() == QEvent::MouseButtonPress) {
            SetCloseImage(true);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            SetCloseImage(false);
            if (imgClose->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                imgCloseClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Turning printing off, or on with a printer already set up, is stored at once. Turning it on
// without a set-up first asks, then shows the set-up, and stores it only when both are confirmed;
// otherwise the setting is left unchanged.
void SetUsePrinterAsking(bool on, const std::function<bool(const QString& text, const QString& title)>& ask,
                         const std::function<bool()>& showSetup) {
    if (!AppInfo)
        return;
    if (!on || AppInfo->IsPrinterSetted()) {
        AppInfo->SetUsePrinter(on);
        return;
    }
    if (ask && ask(kMsgAskPrinterSetup, QStringLiteral("PC 접수")) && showSetup && showSetup())
        AppInfo->SetUsePrinter(true);
}

} // namespace tav
