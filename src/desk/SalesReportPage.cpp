/*
 * Shows one day's sales summary for one shop or for all shops: a top bar with the day box, shop
 * box and buttons, a list of figures on the left and a 24-hour bar chart on the right. showEvent
 * resets the day range and shop list, then calls btnShowClick, which rebuilds FReport from the
 * store through MakeDayReport. Painting, printing and CSV export all read FReport and ShopName(),
 * so they use the report last loaded. Printing goes through the print service's journal when it
 * prints that way, else straight to the current printer. Messages reach the owner through the
 * status callback given at construction, when one was given.
 */
#include "desk/SalesReportPage.h"

#include "controls/ControlResources.h"
#include "controls/QvCombo.h"
#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/Messages.h"
#include "platform/Clock.h"
#include "print/CurrentPrinter.h"
#include "print/DayReportReceipt.h"
#include "print/PrintService.h"
#include "store/DBHandler.h"
#include "store/OrderTime.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace tav::desk {

namespace {
const QColor kTextDark(0x33, 0x33, 0x33);
const QColor kTextGrey(0x8A, 0x89, 0x8F);
const QColor kWarning(0xE8, 0x55, 0x55);
const QColor kBarBack(0xF5, 0xF5, 0xF5);
const QColor kRule(0xEB, 0xEB, 0xEB);
const QColor kBar(0x49, 0xBA, 0xB2);
const QColor kBusiestBar(0xF0, 0x8C, 0x2E);
constexpr int kBoxTop = 10;
constexpr int kBoxHeight = 36;
constexpr int kLineHeight = 24;
constexpr int kPopupTimeout = 5;
const QString kMsgUnreadable = QStringLiteral("매출 요약을 읽지 못했습니다.");

QFont PageFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("NanumBarunGothic"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
                        const char* colour) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(PageFont(13, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:0px;}"
                                         "QPushButton:pressed{background:#3A9A93;}")
                              .arg(QLatin1String(colour)));
    button->setGeometry(geometry);
    return button;
}
} // namespace

// statusPopup may be empty; every use checks it first.
TFrSalesReport::TFrSalesReport(StatusPopup statusPopup, QWidget* parent)
    : QWidget(parent), FStatusPopup(std::move(statusPopup)) {
    setObjectName(QStringLiteral("SalesReport"));
    controls::SetBackgroundColor(this, Qt::white);
    resize(kWidth, 600);

    edDate = new QDateEdit(this);
    edDate->setObjectName(QStringLiteral("edReportDate"));
    edDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edDate->setCalendarPopup(true);
    edDate->setFont(PageFont(13));
    edDate->setGeometry(10, kBoxTop, 128, kBoxHeight);
    edDate->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    edDate->calendarWidget()->setGridVisible(true);
    // A typed day is read once it is complete (Enter or leaving the box), not at every digit.
    edDate->setKeyboardTracking(false);
    // Any accepted change of day reloads the report at once.
    connect(edDate, &QDateEdit::dateChanged, this, &TFrSalesReport::btnShowClick);

    cbShop = new controls::TFrQvCombo(this);
    cbShop->setObjectName(QStringLiteral("cbReportShop"));
    cbShop->SetArrowType(controls::TArrowType::atBlack);
    cbShop->setGeometry(146, kBoxTop, 200, kBoxHeight);
    // Choosing another shop reloads the report in the same way.
    connect(cbShop, &controls::TFrQvCombo::Changed, this, [this](QObject*) { btnShowClick(); });

    btnShow = MakeButton(this, QStringLiteral("btnReportShow"), QStringLiteral("조회"),
                         QRect(354, kBoxTop, 64, kBoxHeight), "#49BAB2");
    connect(btnShow, &QPushButton::clicked, this, &TFrSalesReport::btnShowClick);
    btnPrint = MakeButton(this, QStringLiteral("btnReportPrint"), QStringLiteral("요약 인쇄"),
                          QRect(kWidth - 212, kBoxTop, 96, kBoxHeight), "#555555");
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    btnExport = MakeButton(this, QStringLiteral("btnReportExport"), QStringLiteral("엑셀로 저장"),
                           QRect(kWidth - 108, kBoxTop, 98, kBoxHeight), "#217346");
    connect(btnExport, &QPushButton::clicked, this, &TFrSalesReport::btnExportClick);
}

void TFrSalesReport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The day box reaches back 90 days from today, as the order search does; the shops are the
    // logged-in owner's.
    const QDate today = platform::Now().date();
    // Signals stay blocked while the range and date are set, so the clamping does not reload the
    // report halfway. The single reload comes from btnShowClick at the end.
    const QSignalBlocker quiet(edDate);
    const QDate shown = edDate->date();
    edDate->setDateRange(today.addDays(-kCalendarDays), today);
    // The shown day is kept if a report was loaded before and the day is still inside the new
    // range. On first show FReport.Day is invalid, so the box moves to today. A day from more than
    // kCalendarDays ago also moves to today.
    if (!FReport.Day.isValid() || shown < edDate->minimumDate() || shown > today)
        edDate->setDate(today);
    FillShops();
    btnShowClick();
}

void TFrSalesReport::FillShops() {
    const QSignalBlocker quiet(cbShop);
    // The chosen shop is remembered by id, not position, so the same shop is reselected after the
    // list is refilled. An out-of-range index reads as an empty id, meaning all shops.
    const QString chosen = FShopIds.value(cbShop->ItemIndex());
    cbShop->ClearItem();
    FShopIds.clear();
    cbShop->AddItem(QStringLiteral("전체 매장"), 0);
    // Position 0 is always "all shops" with an empty id. Each item's data is its position in
    // FShopIds.
    FShopIds << QString();
    QStringList ids;
    if (AppInfo)
        AppInfo->UserInfo().GetAllMediaIds(ids);
    for (const QString& id : ids) {
        cbShop->AddItem(MediaIdToName(id), FShopIds.size());
        FShopIds << id;
    }
    // If the remembered id is gone, indexOf gives -1 and max turns it into 0, which is all shops.
    // For example, with ids {"", a, b} and chosen b, the index is 2.
    cbShop->SetItemIndex(std::max<int>(0, int(FShopIds.indexOf(chosen))));
}

QString TFrSalesReport::ShopName() const {
    return FReport.MediaId.isEmpty() ? QStringLiteral("전체 매장") : MediaIdToName(FReport.MediaId);
}

void TFrSalesReport::btnShowClick() {
    const QString mediaId = FShopIds.value(cbShop->ItemIndex());
    // The report is reset to an empty one for the chosen day and shop first. Without a store, or
    // when MakeDayReport throws, the page shows that empty report under the right heading instead
    // of the previous day's figures.
    FReport = TDayReport{};
    FReport.Day = edDate->date();
    FReport.MediaId = mediaId;
    if (DBHandler) {
        try {
            FReport = MakeDayReport(*DBHandler, edDate->date(), mediaId, platform::Now());
        } catch (const std::exception& error) {
            PrintLog(1, QStringLiteral("SalesReport: ") + QString::fromLocal8Bit(error.what()));
            if (FStatusPopup)
                FStatusPopup(kMsgUnreadable, kPopupTimeout);
        }
    }
    update();
}

TOrderPrintResult TFrSalesReport::btnPrintClick() {
    const auto popup = [this](const QString& text, int timeout) {
        if (FStatusPopup)
            FStatusPopup(text, timeout);
    };
    // The journal path needs a print service that prints through the journal, the printer in use
    // and a current printer. The coroutine is started and not awaited, so Queued means handed
    // over, not printed.
    if (FPrintService && AppInfo && AppInfo->UsePrinter() && CurrentPrinter() &&
        FPrintService->PrintsThroughJournal()) {
        PrintThroughJournal();
        return TOrderPrintResult::Queued;
    }
    // Otherwise the report is printed directly. PrintOnPrinter is given whether the printer is in
    // use, the printer, the popup and the drawing callback, and its result is logged with the
    // report's day.
    const TOrderPrintResult result = PrintOnPrinter(
        AppInfo && AppInfo->UsePrinter(), CurrentPrinter(), popup,
        [this](TPrinterHandler& printer) { PrintDayReport(printer, FReport, ShopName(), platform::Now()); });
    PrintLog(
        3,
        QStringLiteral("SalesReport: print %1, result %2").arg(OrderDateText(FReport.Day)).arg(int(result)));
    return result;
}

QCoro::Task<> TFrSalesReport::PrintThroughJournal() {
    const QPointer<TFrSalesReport> self(this);
    try {
        // Everything the job and the log need is copied before the await. The print callback
        // therefore holds none of the page, and the report printed is the one shown at the click.
        const TDayReport report = FReport;
        const QString shop = ShopName();
        const QDateTime at = platform::Now();
        const StatusPopup popup = FStatusPopup;
        QCoro::Task<TPrintOutcome> print =
            FPrintService->PrintWhole(TPrintJob::Report, [report, shop, at](TPrinterHandler& printer) {
                PrintDayReport(printer, report, shop, at);
            });
        const TPrintOutcome outcome = co_await std::move(print);
        PrintLog(3, QStringLiteral("SalesReport: print %1 through the journal, %2")
                        .arg(OrderDateText(report.Day), PrinterStateKey(outcome.Reason)));
        // The popup shows over the desk only while this page is still there.
        if (!self.isNull() && !outcome.Printed && popup)
            popup(PrinterStateText(outcome.Reason), kPopupTimeout);
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("SalesReport.PrintThroughJournal: ") + QString::fromLocal8Bit(e.what()));
    }
}

QFileDialog* TFrSalesReport::ExportDialog() const {
    return FExportDialog.data();
}

void TFrSalesReport::btnExportClick() {
    // Only one export dialog exists at a time; another click while it is open just raises it.
    if (FExportDialog) {
        FExportDialog->raise();
        return;
    }
    // The Documents folder, made when the desktop has none yet; the home folder when it cannot be.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists. The home folder is used only when there
    // is no Documents path or it cannot be made.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::homePath();
    auto* dialog = new QFileDialog(this, QStringLiteral("엑셀로 저장"), folder);
    dialog->setObjectName(QStringLiteral("dlgReportExport"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The default suffix adds ".csv" when the owner types a name without one.
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setNameFilter(QStringLiteral("CSV (*.csv)"));
    // The desk's own dialog: the same on every desktop, and one a test can answer.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("위치"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("파일 이름"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("파일 형식"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("저장"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("취소"));
    // The suggested name carries the loaded report's day, which may differ from the date box if it
    // changed without a reload.
    dialog->selectFile(QStringLiteral("매출요약_%1.csv").arg(OrderDateText(FReport.Day)));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { SaveCsv(path); });
    FExportDialog = dialog;
    // open() returns at once; the save happens later, in SaveCsv, when fileSelected arrives with
    // the chosen path.
    dialog->open();
}

bool TFrSalesReport::SaveCsv(const QString& path) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was. The && chain stops at the first failing step, and
    // write returns -1 on error.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.write(DayReportCsv(FReport, ShopName()).toUtf8()) >= 0 && file.commit();
    PrintLog(3, QStringLiteral("SalesReport: CSV %1 %2")
                    .arg(path, saved ? QStringLiteral("saved") : file.errorString()));
    if (FStatusPopup)
        FStatusPopup(saved ? QStringLiteral("저장했습니다.") : QStringLiteral("파일을 저장하지 못했습니다."),
                     kPopupTimeout);
    return saved;
}

void TFrSalesReport::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(0, 0, width(), kBarHeight, kBarBack);
    // The content starts below the top bar with 20 px side and 16 px top and bottom margins. The
    // summary takes the left 360 px, and the chart starts 390 px in and is 260 px tall.
    const QRect content = rect().adjusted(20, kBarHeight + 16, -20, -16);
    PaintSummary(painter, QRect(content.left(), content.top(), 360, content.height()));
    PaintHours(painter, QRect(content.left() + 390, content.top(), content.width() - 390, 260));
}

void TFrSalesReport::PaintSummary(QPainter& painter, const QRect& area) const {
    int y = area.top();
    // y moves down by row. A heading adds 6 px before its rule, then kLineHeight + 4, and skips
    // the common step through continue, so it takes 34 px against 24 px for other rows.
    for (const TReportLine& line : DayReportLines(FReport, ShopName())) {
        const QRect row(area.left(), y, area.width(), kLineHeight);
        switch (line.Kind) {
        case TReportLine::Heading:
            y += 6;
            painter.setPen(kRule);
            painter.drawLine(area.left(), y, area.right(), y);
            painter.setFont(PageFont(14, true));
            painter.setPen(kTextDark);
            painter.drawText(QRect(area.left(), y + 4, area.width(), kLineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, line.Label);
            y += kLineHeight + 4;
            continue;
        case TReportLine::Note: {
            // A note is shown bold and in the warning colour when its label starts with "읽을 수 없는".
            const bool warning = line.Label.startsWith(QStringLiteral("읽을 수 없는"));
            painter.setFont(PageFont(13, warning));
            painter.setPen(warning ? kWarning : kTextGrey);
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, line.Label);
            break;
        }
        case TReportLine::Figure:
            painter.setFont(PageFont(13));
            painter.setPen(kTextDark);
            painter.drawText(row.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, line.Label);
            // The count is right-aligned 120 px short of the right edge, leaving that width for
            // the amount drawn at the edge.
            painter.drawText(row.adjusted(0, 0, -120, 0), Qt::AlignRight | Qt::AlignVCenter, line.Count);
            painter.setFont(PageFont(13, true));
            painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, line.Amount);
            break;
        }
        y += kLineHeight;
    }
}

void TFrSalesReport::PaintHours(QPainter& painter, const QRect& area) const {
    painter.setFont(PageFont(14, true));
    painter.setPen(kTextDark);
    painter.drawText(QRect(area.left(), area.top(), area.width(), kLineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("시간대별 주문"));
    painter.setFont(PageFont(13));
    // A negative BusiestHour means no orders that day; otherwise it indexes PerHour.
    const QString busiest = FReport.BusiestHour < 0 ? QStringLiteral("주문 없음")
                                                    : QStringLiteral("가장 바쁜 시간: %1시 (%2건)")
                                                          .arg(FReport.BusiestHour)
                                                          .arg(FReport.PerHour[size_t(FReport.BusiestHour)]);
    painter.drawText(QRect(area.left(), area.top(), area.width(), kLineHeight),
                     Qt::AlignRight | Qt::AlignVCenter, busiest);
    // most is at least 1, so the bar heights never divide by zero when every hour is 0.
    const int most = std::max(1, *std::max_element(FReport.PerHour.begin(), FReport.PerHour.end()));
    // The plot starts below the title row and leaves 22 px at the bottom for the hour labels. For
    // a 260 px area the plot is 202 px tall.
    const QRect plot = area.adjusted(0, kLineHeight + 12, 0, -22);
    // Each hour gets width/24. For example, a 408 px plot gives a step of 17, so each bar starts 2
    // px into its slot and is int(17) - 4 = 13 px wide, never less than 2.
    const double step = plot.width() / 24.0;
    painter.setPen(kRule);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.setFont(PageFont(10));
    for (int hour = 0; hour < 24; ++hour) {
        const int count = FReport.PerHour[size_t(hour)];
        const int left = plot.left() + int(hour * step) + 2;
        const int barWidth = std::max(2, int(step) - 4);
        if (count > 0) {
            // Heights scale to the plot less 14 px kept for the count label above the bar. With a
            // 202 px plot, most 10 and count 3, the height is 3 * 188 / 10 = 56 in integer
            // division. An hour with any orders shows at least 2 px.
            const int height = std::max(2, count * (plot.height() - 14) / most);
            painter.fillRect(left, plot.bottom() - height, barWidth, height,
                             hour == FReport.BusiestHour ? kBusiestBar : kBar);
            painter.setPen(kTextDark);
            painter.drawText(QRect(left - 4, plot.bottom() - height - 14, barWidth + 8, 14), Qt::AlignCenter,
                             QString::number(count));
        }
        // Hour numbers are drawn only every third hour: 0, 3, … 21.
        if (hour % 3 == 0) {
            painter.setPen(kTextGrey);
            painter.drawText(QRect(left - 6, plot.bottom() + 4, barWidth + 12, 16), Qt::AlignCenter,
                             QString::number(hour));
        }
    }
}

} // namespace tav::desk
