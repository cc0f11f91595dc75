/*
 * Renders a receipt as text and rules into an off-screen white image at 72 dots per inch. On Close
 * it takes the drawn top part of that image, turns it into black and white, and scales it onto one
 * page. The page goes either to a QPrinter on the named system printer or, when a PDF sink is set,
 * to a QPdfWriter over an in-memory buffer whose bytes are then handed to the sink. Open must come
 * before any drawing and Close after it, and Cut ends one document and opens the next. FTop and
 * FLeft are the pen position in image pixels, which every text and rule call moves, and SetStyle
 * sets the font and colours the next draw uses.
 */
#include "print/StandardPosHandler.h"

#include "core/DiagnosticLog.h"
#include "print/PortList.h"
#include "print/SpoolerJobs.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

namespace tav {

namespace {
// 72 dots per inch: a point of the font sizes is one image pixel.
constexpr int kImageDotsPerMeter = 2835;
// The family for both normal and big text unless a FontTable fragment matches the printer name.
const QString kCodingFont = QStringLiteral("NanumGothicCoding");

// A 1 x 1 image with the same dot density as the receipt image, so font metrics measured on it
// match what DrawText later draws.
QImage MeasureSurface() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(kImageDotsPerMeter);
    image.setDotsPerMeterY(kImageDotsPerMeter);
    return image;
}

// A printer job on the named printer with that printer's own default paper (Qt would otherwise
// keep its locale's default, A4 or Letter, whenever the printer also offers that size).
std::unique_ptr<QPrinter> PrinterFor(const QPrinterInfo& info) {
    // High resolution makes the page width in device pixels large, which Close and GetMaxCharCnt
    // both measure against.
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    const QPageSize paper = info.defaultPageSize();
    if (paper.isValid())
        printer->setPageSize(paper);
    return printer;
}

// The paper of a PDF receipt whose printer the system does not list (the spooler then refuses
// the job and says so).
const QPageSize kReceiptPaper(QSizeF(80, 200), QPageSize::Millimeter);

// DrawText draws one line at most, so "Total\n\r" draws as "Total" and the caller alone decides
// whether to move down.
QString WithoutLineEnds(QString text) {
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}
} // namespace

const QString TStandardPosHandler::kDocumentTitle = kSpoolerDocumentTitle;

// A function-local static exists on first use, whatever order other statics are initialised in.
std::map<QString, TFontInfo>& TStandardPosHandler::FontTable() {
    static std::map<QString, TFontInfo> table;
    return table;
}

TStandardPosHandler::TStandardPosHandler(const QString& APrinterName)
    : TPrinterHandler(TPrintType::ptDriver), FPrinterName(APrinterName), FNormalFont(kCodingFont),
      FBigFont(kCodingFont) {
    // The first fragment in the map's sorted key order that the name contains wins; an empty
    // fragment would match every name, so it is skipped.
    for (const auto& [fragment, fonts] : FontTable()) {
        if (!fragment.isEmpty() && FPrinterName.contains(fragment)) {
            FNormalFont = fonts.Normal;
            FBigFont = fonts.Big;
            break;
        }
    }
    SetStyle(FNormalFont, FDefaultFontSize, false, Qt::black, Qt::white);
}

// Only ends a page left open so the painter is not destroyed while active; the receipt image is
// drawn onto a page only by Close.
TStandardPosHandler::~TStandardPosHandler() {
    if (FPrinterPainter && FPrinterPainter->isActive())
        FPrinterPainter->end();
}

void TStandardPosHandler::SetStyle(const QString& family, int pointSize, bool bold, const QColor& text,
                                   const QColor& back) {
    FFont = QFont(family);
    FFont.setPointSize(pointSize);
    FFont.setBold(bold);
    // Plain black and white pixels, as a one-bit image holds them.
    FFont.setStyleStrategy(QFont::NoAntialias);
    FTextColor = text;
    FBackColor = back;
}

// At least 1, so a degenerate font can never give Open a zero-width image.
int TStandardPosHandler::SpaceWidth() const {
    const QImage surface = MeasureSurface();
    return std::max(1, QFontMetrics(FFont, &surface).horizontalAdvance(QLatin1Char(' ')));
}

int TStandardPosHandler::SpaceHeight() const {
    const QImage surface = MeasureSurface();
    return std::max(1, QFontMetrics(FFont, &surface).height());
}

// The line pitch is 1.2 font heights, rounded: a 40-pixel font height moves FTop down 48 pixels.
void TStandardPosHandler::NextLine() {
    FTop += static_cast<int>(std::lround(SpaceHeight() * 1.2));
    FLeft = 0;
}

void TStandardPosHandler::DrawText(const QString& msg) {
    // Before Open has sized the image there is nothing to draw on.
    if (FImg.isNull())
        return;
    const QString text = WithoutLineEnds(msg);
    QPainter painter(&FImg);
    painter.setFont(FFont);
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    // The cell is filled in the back colour first, so reverse text gets its black band exactly as
    // wide and high as the text.
    const QRect cell(FLeft, FTop, width, metrics.height());
    painter.fillRect(cell, FBackColor);
    painter.setPen(FTextColor);
    // Wider text than the image is clipped at the right edge, never wrapped.
    painter.drawText(FLeft, FTop + metrics.ascent(), text);
    FLeft += width;
    // Whitespace-only text leaves FDrawn as it was, so a PDF of only blank lines is never handed
    // to the sink.
    FDrawn = FDrawn || !text.trimmed().isEmpty();
}

bool TStandardPosHandler::PrintLine(const QString& msg) {
    DrawText(msg);
    NextLine();
    return true;
}

void TStandardPosHandler::InitPrinter() {
    SetStyle(FNormalFont, FDefaultFontSize, false, Qt::black, Qt::white);
}

void TStandardPosHandler::PrintText(const QString& msg) {
    // Each print call sets its own style because a bold, reverse or big call before it leaves its
    // style in FFont.
    SetStyle(FNormalFont, FDefaultFontSize, false, Qt::black, Qt::white);
    PrintLine(msg);
}

void TStandardPosHandler::PrintBoldText(const QString& msg) {
    SetStyle(FNormalFont, FDefaultFontSize, true, Qt::black, Qt::white);
    DrawText(msg);
    // Bold text stays on the current line so the next text continues to its right; only the
    // sequence "\n\r" in that order moves down, a lone "\n" does not.
    if (msg.contains(QStringLiteral("\n\r")))
        NextLine();
}

void TStandardPosHandler::PrintReverseText(const QString& msg) {
    SetStyle(FNormalFont, FDefaultFontSize, true, Qt::white, Qt::black);
    DrawText(msg);
    if (msg.contains(QStringLiteral("\n\r")))
        NextLine();
}

void TStandardPosHandler::PrintBigText(const QString& msg) {
    // Big text is 1.5 times the default size, rounded: 28 points become 42.
    SetStyle(FBigFont, static_cast<int>(std::lround(FDefaultFontSize * 1.5)), true, Qt::black, Qt::white);
    DrawText(msg);
    NextLine();
}

void TStandardPosHandler::DrawRule(int penWidth) {
    // Recorded even before an image exists; the rule itself spans the full image width at FTop and
    // counts as drawn content.
    FLastRuleWidth = penWidth;
    if (FImg.isNull())
        return;
    FDrawn = true;
    QPainter painter(&FImg);
    painter.setPen(QPen(Qt::black, penWidth));
    painter.drawLine(0, FTop, FImg.width(), FTop);
}

bool TStandardPosHandler::PrintSingleLine() {
    // With a 40-pixel font height: 10 pixels down, a rule 4 pixels wide, then 19 more, 29 in all.
    const int h = SpaceHeight();
    FTop += h / 4;
    DrawRule(std::max(1, h / 10));
    FTop += h / 2 - 1;
    return true;
}

bool TStandardPosHandler::PrintDoubleLine() {
    // With a 40-pixel font height: 5 down, a 4-pixel rule, 10 down, a 5-pixel rule, then 17 more.
    const int h = SpaceHeight();
    FTop += h / 8;
    DrawRule(std::max(1, h / 10));
    FTop += h / 4;
    DrawRule(std::max(1, h / 7));
    FTop += h / 2 - 3;
    return true;
}

void TStandardPosHandler::SetPdfPaper(const QSizeF& paperMm) {
    FPdfPaper = PaperPage(paperMm);
}

QPageSize TStandardPosHandler::PdfPaper() const {
    // An invalid paper, as when none was set, falls back to the 80 x 200 mm receipt.
    return FPdfPaper.isValid() ? FPdfPaper : kReceiptPaper;
}

int TStandardPosHandler::GetMaxCharCnt() const {
    // Columns are the page width over the width of a space in the default QFont, not the receipt
    // font, clamped to 1..kReceiptColumns: an 80 mm page is about 227 points, and with a 6-point
    // space that gives 37.
    if (FPdfSink) {
        // The paper's width in points over a space's width at 72 dots per inch.
        const QImage surface = MeasureSurface();
        const int pageWidth = static_cast<int>(std::lround(PdfPaper().size(QPageSize::Point).width()));
        const int space = std::max(1, QFontMetrics(QFont(), &surface).horizontalAdvance(QLatin1Char(' ')));
        return std::clamp(pageWidth / space, 1, kReceiptColumns);
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(FPrinterName);
    // An unknown printer is given the full column count.
    if (info.isNull())
        return kReceiptColumns;
    const auto printer = PrinterFor(info);
    const int pageWidth = printer->pageLayout().fullRectPixels(printer->resolution()).width();
    // Measured on the printer device, so the space is in the same printer pixels as pageWidth.
    const int space = std::max(1, QFontMetrics(QFont(), printer.get()).horizontalAdvance(QLatin1Char(' ')));
    return std::clamp(pageWidth / space, 1, kReceiptColumns);
}

bool TStandardPosHandler::BeginDocument() {
    // On either failure path every object created here is released and false returned, so a later
    // Close finds no painter and does nothing.
    FPrinterPainter = std::make_unique<QPainter>();
    if (FPdfSink) {
        FPdfBuffer = std::make_unique<QBuffer>();
        FPdfBuffer->open(QIODevice::WriteOnly);
        FPdfWriter = std::make_unique<QPdfWriter>(FPdfBuffer.get());
        FPdfWriter->setTitle(kDocumentTitle);
        FPdfWriter->setCreator(kDocumentTitle);
        FPdfWriter->setPageLayout(QPageLayout(PdfPaper(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        // With zero margins this is the full page width in the writer's pixels, the width Close
        // scales the image to.
        FPageWidth = FPdfWriter->pageLayout().fullRectPixels(FPdfWriter->resolution()).width();
        if (FPrinterPainter->begin(FPdfWriter.get()))
            return true;
        FPdfWriter.reset();
        FPdfBuffer.reset();
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(FPrinterName);
        if (info.isNull()) {
            PrintLog(1, QStringLiteral("TStandardPosHandler.Open: no printer named %1").arg(FPrinterName));
            FPrinterPainter.reset();
            return false;
        }
        FPrinter = PrinterFor(info);
        FPrinter->setDocName(kDocumentTitle);
        // Full-page mode puts the origin at the paper edge, matching the full-rect width taken
        // just below.
        FPrinter->setFullPage(true);
        FPageWidth = FPrinter->pageLayout().fullRectPixels(FPrinter->resolution()).width();
        if (FPrinterPainter->begin(FPrinter.get()))
            return true;
        FPrinter.reset();
    }
    PrintLog(
        1,
        QStringLiteral("TStandardPosHandler.Open: the spooler refused a document on %1").arg(FPrinterName));
    FPrinterPainter.reset();
    return false;
}

bool TStandardPosHandler::Open() {
    // When the document cannot begin, the image and pen position are left untouched.
    if (!BeginDocument())
        return false;
    FDrawn = false;
    FLeft = 0;
    FTop = 3;
    InitPrinter();
    const int width = kReceiptColumns * SpaceWidth();
    // The image is kReceiptColumns spaces of the normal style wide and ten widths tall; it is only
    // re-created when that size changed, but it is cleared for every document.
    if (FImg.width() != width || FImg.height() != 10 * width) {
        FImg = QImage(width, 10 * width, QImage::Format_RGB32);
        FImg.setDotsPerMeterX(kImageDotsPerMeter);
        FImg.setDotsPerMeterY(kImageDotsPerMeter);
    }
    FImg.fill(Qt::white);
    return true;
}

void TStandardPosHandler::Close() {
    if (!FPrinterPainter || !FPrinterPainter->isActive())
        return;
    const int pageWidth = FPageWidth;
    // Only the drawn part of the image goes to the page; the blank rest would add nothing but
    // a larger picture to scale.
    const int used = std::clamp(FTop + SpaceHeight(), 1, FImg.height());
    const QImage copy =
        FImg.copy(0, 0, FImg.width(), used).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Keeps the aspect ratio: 540 used rows of a 1000-pixel-wide image on a 4800-pixel page become
    // 2592 pixels high.
    const int height = static_cast<int>(std::lround(static_cast<double>(pageWidth) * used / FImg.width()));
    FPrinterPainter->drawImage(QRect(0, 0, pageWidth, height), copy);
    if (FPdfWriter) {
        // The painter must end before the writer is released and the buffer read, so the finished
        // page is in the bytes the sink receives.
        FPrinterPainter->end();
        FPrinterPainter.reset();
        FPdfWriter.reset();
        if (FDrawn) {
            FPdfSink(FPdfBuffer->data());
            ++FDocuments;
        }
        FPdfBuffer.reset();
        return;
    }
    // A document is counted only when ending the painter succeeded.
    if (!FPrinterPainter->end())
        PrintLog(1, QStringLiteral("TStandardPosHandler.Close: the spooler did not take the page on %1")
                        .arg(FPrinterName));
    else
        ++FDocuments;
    FPrinterPainter.reset();
    FPrinter.reset();
}

void TStandardPosHandler::Cut() {
    // If Open fails here, later Close calls find no active painter and put nothing on paper.
    Close();
    Open();
}

std::vector<QByteArray> SpoolerDocuments(const QString& printerName, const QSizeF& paperMm,
                                         const std::function<void(TPrinterHandler&)>& compose) {
    std::vector<QByteArray> documents;
    TStandardPosHandler printer(printerName);
    printer.SetPdfSink([&documents](QByteArray pdf) { documents.push_back(std::move(pdf)); });
    printer.SetPdfPaper(paperMm);
    if (printer.Open()) {
        compose(printer);
        printer.Close();
    }
    return documents;
}

} // namespace tav
