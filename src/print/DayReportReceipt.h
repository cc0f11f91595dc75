#pragma once

#include "print/PrinterHandler.h"
#include "store/DayReport.h"

#include <QDateTime>
#include <QString>

namespace tav {

// A figure line of 42 columns: the label at the left, the count and the amount at the right; a
// label too long for both goes on a line of its own above them.
QStringList DayReportFigureLines(const TReportLine& line);

// The day report as a receipt of its own, on an open printer; the caller closes it. Title in big
// text, the summary lines between the receipt's rules, a bar of '#' per hour that had orders.
void PrintDayReport(TPrinterHandler& printer, const TDayReport& report, const QString& shopName,
                    const QDateTime& printedAt);

} // namespace tav
