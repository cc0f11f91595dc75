/*
 * Lays out the day report for a 42-column receipt and sends it through the printer handler. Figure
 * lines right-align the count and the amount in fixed fields, using display columns. The hourly
 * chart scales each bar against the busiest hour.
 */
#include "print/DayReportReceipt.h"

#include "print/ReceiptComposer.h"
#include "print/ReceiptFormat.h"

#include <algorithm>

namespace tav {

namespace {

// Field widths in columns: count 8, amount 13, and 30 for the longest hourly bar.
constexpr int kCountColumns = 8;
constexpr int kAmountColumns = 13;
constexpr int kBarColumns = 30;

// Spaces in front up to `width` columns; a wider text stays whole.
QString PadLeft(const QString& text, int width) {
    // Widths come from TextColumns, not character counts; a text already at or over the width gets
    // no padding.
    return QString(std::max(0, width - TextColumns(text)), QLatin1Char(' ')) + text;
}

} // namespace

QStringList DayReportFigureLines(const TReportLine& line) {
    const QString label = PrintableText(line.Label);
    QString figures = PadLeft(PrintableText(line.Count), kCountColumns);
    if (!line.Amount.isEmpty())
        figures += PadLeft(PrintableText(line.Amount), kAmountColumns);
    // With 42 columns, a 20-column label and a count and amount padded to 8 + 13 = 21 leave a gap
    // of 1, so everything fits on one line.
    const int gap = kReceiptColumns - TextColumns(label) - TextColumns(figures);
    if (gap >= 1)
        return {label + QString(gap, QLatin1Char(' ')) + figures};
    // A 30-column label gives 42 - 30 - 21 = -9, so the label prints alone and the figures sit
    // right-aligned on the next line.
    return {label, PadLeft(figures, kReceiptColumns)};
}

void PrintDayReport(TPrinterHandler& printer, const TDayReport& report, const QString& shopName,
                    const QDateTime& printedAt) {
    printer.InitPrinter();
    printer.PrintBigText(QStringLiteral("매출 요약"));
    printer.PrintDoubleLine();
    for (const TReportLine& line : DayReportLines(report, shopName)) {
        switch (line.Kind) {
        case TReportLine::Heading:
            printer.PrintSingleLine();
            printer.PrintBoldText(PrintableText(line.Label) + kLineEnd);
            break;
        case TReportLine::Note:
            printer.PrintText(PrintableText(line.Label));
            break;
        case TReportLine::Figure:
            for (const QString& text : DayReportFigureLines(line))
                printer.PrintText(text);
            break;
        }
    }
    printer.PrintSingleLine();
    printer.PrintBoldText(QStringLiteral("시간대별 주문") + kLineEnd);
    const int most = *std::max_element(report.PerHour.begin(), report.PerHour.end());
    for (int hour = 0; hour < 24; ++hour) {
        const int count = report.PerHour[size_t(hour)];
        if (count == 0)
            continue;
        // Bars scale against the busiest hour: with most 12, a count of 3 gives 90 / 12 = 7 marks,
        // and a count of 1 gives at least one mark.
        const int bar = std::max(1, count * kBarColumns / std::max(1, most));
        // The hour is zero-padded to two digits, so 9 prints as "09".
        printer.PrintText(QStringLiteral("%1시 ").arg(hour, 2, 10, QLatin1Char('0')) +
                          QString(bar, QLatin1Char('#')) + QLatin1Char(' ') + QString::number(count));
    }
    // This prints only when no hour has a count above zero, in which case the loop printed
    // nothing.
    if (most == 0)
        printer.PrintText(QStringLiteral("주문 없음"));
    printer.PrintDoubleLine();
    printer.PrintText(QStringLiteral("출력일시 : ") + FormatOrderDate(printedAt));
    printer.PrintLogo();
    printer.Cut();
}

} // namespace tav
