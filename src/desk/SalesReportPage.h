#pragma once

#include "desk/orders/SearchOrderFrame.h"
#include "print/OrderPrint.h"
#include "print/PrintService.h"
#include "store/DayReport.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QDateEdit;
class QFileDialog;
class QPushButton;

namespace tav::controls {
class TFrQvCombo;
}

namespace tav::desk {

// The day's takings at a glance ("매출 요약"), shown by the orders tab's fifth list button in place
// of the order list: a day (today by default, back to 90 days) and a shop or all shops, the
// summary figures, a bar chart of orders per hour; printed as a receipt of its own or saved as a
// spreadsheet (CSV) where the owner chooses.
class TFrSalesReport : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kBarHeight = 56;
    static constexpr int kCalendarDays = orders::TFrSearchOrder::kCalendarDays; // as far back as the search

    // `statusPopup` shows the owner a short message (printing off, printer unavailable, file saved).
    using StatusPopup = std::function<void(const QString& text, int timeout)>;
    explicit TFrSalesReport(StatusPopup statusPopup, QWidget* parent = nullptr);

    // Reads the report of the chosen day and shop again and shows it.
    void btnShowClick();
    // "요약 인쇄": the report on the current printer; on a port printer it is queued in the print
    // journal as a report (Queued: its end comes from the queue).
    TOrderPrintResult btnPrintClick();
    void SetPrintService(TPrintService* service) { FPrintService = service; }
    // "엑셀로 저장": asks where to save (a file dialog starting in the Documents folder); the file is
    // written when the owner has chosen.
    void btnExportClick();
    // Writes the report as CSV to `path`; false (and a message for the owner) when it fails.
    bool SaveCsv(const QString& path);

    const TDayReport& Report() const { return FReport; }
    QString ShopName() const;
    QDateEdit* DateBox() const { return edDate; }
    controls::TFrQvCombo* ShopList() const { return cbShop; }
    QPushButton* PrintButton() const { return btnPrint; }
    QPushButton* ExportButton() const { return btnExport; }
    // The open file dialog of "엑셀로 저장"; null when none is open.
    QFileDialog* ExportDialog() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillShops();
    void PaintSummary(QPainter& painter, const QRect& area) const;
    void PaintHours(QPainter& painter, const QRect& area) const;
    QCoro::Task<> PrintThroughJournal();

    StatusPopup FStatusPopup;
    QPointer<TPrintService> FPrintService;
    TDayReport FReport;
    QStringList FShopIds; // by item of the shop list; empty text for all shops
    QDateEdit* edDate = nullptr;
    controls::TFrQvCombo* cbShop = nullptr;
    QPushButton* btnShow = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnExport = nullptr;
    QPointer<QFileDialog> FExportDialog;
};

} // namespace tav::desk
