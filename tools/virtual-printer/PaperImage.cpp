/*
 * Paints decoded lines onto a white image at a fixed pitch. The height is summed first from the
 * margins, one kCutPx band per cut and each line's height. Lines are then painted top to bottom,
 * with a dashed band inserted whenever a line's Sheet passes the current sheet.
 */
#include "PaperImage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace tav::vprinter {

namespace {
constexpr int kColumns = 42;
constexpr int kColumnPx = 12;
constexpr int kLinePx = 26;
constexpr int kMarginPx = 16;
constexpr int kCutPx = 24;

QFont PaperFont(bool bold) {
    QFont font(QStringLiteral("NanumGothicCoding"));
    font.setPixelSize(2 * kColumnPx - 2);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

int LineHeight(const TPrintedLine& line) {
    for (const TPrintedRun& run : line.Runs)
        if (run.Style.Big)
            return 2 * kLinePx;
    return kLinePx;
}

void DrawCut(QPainter& painter, int y, int width) {
    QPen pen(Qt::gray, 2, Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(0, y + kCutPx / 2, width, y + kCutPx / 2);
}
} // namespace

QImage RenderPaper(const QList<TPrintedLine>& lines, int cuts) {
    // 16 + 42 × 12 + 16 = 536 px wide, whatever the lines hold.
    const int width = 2 * kMarginPx + kColumns * kColumnPx;
    int height = 2 * kMarginPx + cuts * kCutPx;
    for (const TPrintedLine& line : lines)
        height += LineHeight(line);
    QImage image(width, std::max(height, 2 * kMarginPx), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int y = kMarginPx;
    int sheet = 0;
    for (const TPrintedLine& line : lines) {
        while (sheet < line.Sheet) {
            DrawCut(painter, y, width);
            y += kCutPx;
            ++sheet;
        }
        const int h = LineHeight(line);
        int x = kMarginPx;
        for (const TPrintedRun& run : line.Runs) {
            int columns = 0;
            for (const QChar c : run.Text)
                columns += c.unicode() < 0x80 ? 1 : 2;
            const QRect cell(x, y, columns * kColumnPx, h);
            painter.fillRect(cell, run.Style.Reverse ? Qt::black : Qt::white);
            painter.setPen(run.Style.Reverse ? Qt::white : Qt::black);
            painter.setFont(PaperFont(run.Style.Bold));
            // Double height stretches the glyphs upwards only, as the printer does.
            painter.save();
            // Translating before scaling measures the doubling from the line's top, so the text
            // box from 0 to 26 covers 52 pixels.
            painter.translate(0, y);
            if (run.Style.Big)
                painter.scale(1.0, 2.0);
            // Each character in its own cell, so the picture keeps the printer's fixed pitch.
            int cx = x;
            for (const QChar c : run.Text) {
                const int w = (c.unicode() < 0x80 ? 1 : 2) * kColumnPx;
                painter.drawText(QRect(cx, 0, w, kLinePx), Qt::AlignCenter, QString(c));
                cx += w;
            }
            painter.restore();
            x += cell.width();
        }
        y += h;
    }
    // Cuts after the last line still get their bands, filling the height reserved for them above.
    while (sheet < cuts) {
        DrawCut(painter, y, width);
        y += kCutPx;
        ++sheet;
    }
    return image;
}

} // namespace tav::vprinter
