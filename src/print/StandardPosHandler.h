#pragma once

#include "print/PrinterHandler.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QBuffer;
class QPainter;
class QPdfWriter;
class QPrinter;

namespace tav {

// Fonts for printers whose name holds a given fragment.
struct TFontInfo {
    QString Normal;
    QString Big;
};

// A printer of the system's print spooler. Each copy is drawn as text into a black-and-white
// image 42 spaces wide and, when the copy ends, printed as one page scaled to the paper width.
// Bold, big and reverse are font styles and colours instead of printer commands.
class TStandardPosHandler : public TPrinterHandler {
public:
    // Fonts by printer-name fragment; empty unless someone adds entries.
    static std::map<QString, TFontInfo>& FontTable();
    static const QString kDocumentTitle;
    static constexpr int kDefaultFontSize = 28;

    explicit TStandardPosHandler(const QString& APrinterName);
    ~TStandardPosHandler() override;

    // Each document (one per cut) becomes a PDF handed to `sink` instead of a spooler job, on the
    // paper SetPdfPaper names (asked of the spooler beforehand, off the user-interface thread; an
    // 80 x 200 mm receipt when it is unknown); a document in which nothing was drawn is left out.
    // Nothing here asks the spooler then.
    void SetPdfSink(std::function<void(QByteArray)> sink) { FPdfSink = std::move(sink); }
    void SetPdfPaper(const QSizeF& paperMm);

    const QString& PrinterName() const { return FPrinterName; }
    bool IsOpened() const { return FIsOpened; }
    int Top() const { return FTop; }
    int Left() const { return FLeft; }
    const QImage& Image() const { return FImg; }
    const QString& NormalFont() const { return FNormalFont; }
    const QString& BigFont() const { return FBigFont; }
    // Pen width of the last rule drawn (0 before any).
    int LastRuleWidth() const { return FLastRuleWidth; }
    // Documents ended since construction.
    int DocumentsPrinted() const { return FDocuments; }

    bool PrintLine(const QString& msg) override;
    QString GetPortName() const override { return FPrinterName; }
    int GetMaxCharCnt() const override;
    void Cut() override;
    bool PrintSingleLine() override;
    bool PrintDoubleLine() override;
    void PrintText(const QString& msg) override;
    void PrintBigText(const QString& msg) override;
    void PrintReverseText(const QString& msg) override;
    void PrintBoldText(const QString& msg) override;
    bool Open() override;
    void Close() override;
    void InitPrinter() override;

private:
    void SetStyle(const QString& family, int pointSize, bool bold, const QColor& text, const QColor& back);
    void DrawText(const QString& msg);
    void NextLine();
    int SpaceWidth() const;
    int SpaceHeight() const;
    void DrawRule(int penWidth);
    bool BeginDocument();
    QPageSize PdfPaper() const;

    QString FPrinterName;
    int FTop = 0;
    int FLeft = 0;
    bool FIsOpened = false;
    QString FNormalFont;
    QString FBigFont;
    QImage FImg;
    int FDefaultFontSize = kDefaultFontSize;
    QFont FFont;
    QColor FTextColor = Qt::black;
    QColor FBackColor = Qt::white;
    int FLastRuleWidth = 0;
    int FDocuments = 0;
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<QPainter> FPrinterPainter;
    // PDF output instead of the spooler.
    std::function<void(QByteArray)> FPdfSink;
    std::unique_ptr<QBuffer> FPdfBuffer;
    std::unique_ptr<QPdfWriter> FPdfWriter;
    QPageSize FPdfPaper;
    int FPageWidth = 0;
    bool FDrawn = false;
};

// What `compose` prints on the named spooler printer, as PDF documents (one per cut) on its default
// paper `paperMm` (TSpoolerJobs::AskPaper).
std::vector<QByteArray> SpoolerDocuments(const QString& printerName, const QSizeF& paperMm,
                                         const std::function<void(TPrinterHandler&)>& compose);

} // namespace tav
