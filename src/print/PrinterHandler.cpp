#include "print/PrinterHandler.h"

#include "print/ReceiptFormat.h"

#include <cmath>

namespace tav {

bool TPrinterHandler::PrintLine(const QString&) {
    return true;
}
void TPrinterHandler::PrintText(const QString&) {}
void TPrinterHandler::PrintBigText(const QString&) {}
void TPrinterHandler::PrintReverseText(const QString&) {}
void TPrinterHandler::PrintBoldText(const QString&) {}

bool TPrinterHandler::PrintSingleLine() {
    PrintText(QString(kReceiptColumns, QLatin1Char('-')));
    return true;
}

bool TPrinterHandler::PrintDoubleLine() {
    PrintText(QString(kReceiptColumns, QLatin1Char('=')));
    return true;
}

bool TPrinterHandler::PrintRateTotal(int Cnt, double PriceTotal) {
    PrintLine(QStringLiteral("거래수             ") + FormatAmount(23, Cnt));
    // The line end keeps the bold amount from being dropped by the reset that follows bold text.
    PrintBoldText(QStringLiteral("금액               ") + FormatAmount(23, std::llround(PriceTotal)) +
                  kLineEnd);
    PrintLine(QStringLiteral(" "));
    return true;
}

} // namespace tav
