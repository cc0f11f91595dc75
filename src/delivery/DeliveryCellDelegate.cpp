/*
 * Turns one model cell into drawing runs and paints them. paint reads the cell back from the
 * model's roles through CellOf, hands it to Layout to get rectangles, texts, colours and an
 * optional badge for the cell's kind, and then draws the background, the badge and each run in
 * that order. Layout and CellOf are static and take no painter, so a cell's geometry can be
 * computed without drawing it.
 */
#include "delivery/DeliveryCellDelegate.h"

#include <QFontMetrics>
#include <QPainter>

namespace tav::delivery {

namespace {

// Measures with a copy of the font set to the same weight the run is drawn in, so bold text is cut
// at its real width. Text wider than `width` is shortened on the right with an ellipsis.
QString Elided(const QString& text, const QFont& font, bool bold, int width) {
    QFont f(font);
    f.setBold(bold);
    return QFontMetrics(f).elidedText(text, Qt::ElideRight, width);
}

int LineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

} // namespace

TDeliveryCellDelegate::TDeliveryCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QColor TDeliveryCellDelegate::FocusColor() {
    return QColor(0xE6, 0xF2, 0xFF);
}

TCell TDeliveryCellDelegate::CellOf(const QModelIndex& index) {
    TCell cell;
    cell.Text = index.data(Qt::DisplayRole).toString();
    cell.Kind = TCellKind(index.data(CellKindRole).toInt());
    cell.Color = index.data(CellColorRole).value<QColor>();
    cell.Align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    cell.State = TDeliverState(index.data(CellStateRole).toInt());
    return cell;
}

TCellDrawing TDeliveryCellDelegate::Layout(const TCell& cell, const QRect& area, const QFont& font) {
    TCellDrawing drawing;
    // Text runs keep 8 pixels clear on each side. The width is clamped to 0, so a cell narrower
    // than 16 pixels cuts its text to nothing instead of passing a negative width.
    const QRect inner = area.adjusted(kTextPadding, 0, -kTextPadding, 0);
    const int width = qMax(0, inner.width());
    switch (cell.Kind) {
    case ckBadge: {
        // Centres the 60 × 30 badge in the cell: an area of 100 × 70 at (0,0) gives a badge at
        // (20,20).
        drawing.Badge = QRect(area.x() + (area.width() - kBadgeWidth) / 2,
                              area.y() + (area.height() - kBadgeHeight) / 2, kBadgeWidth, kBadgeHeight);
        drawing.BadgeColor = DeliverStateColor(cell.State);
        // The state text is drawn bold and white on the badge, cut to the badge's 60 pixels, and
        // centred by the run's default alignment.
        drawing.Runs.append({drawing.Badge, Elided(cell.Text, font, true, kBadgeWidth), Qt::white, true});
        break;
    }
    case ckTwoLine: {
        const QStringList lines = cell.Text.split(u'\n');
        const int line = LineHeight(font);
        if (lines.size() == 2) {
            // Centres the pair of lines vertically. With a 70-pixel cell and a font 16 pixels
            // high, the first line starts 19 pixels down and the second at 35.
            const int top = area.y() + (area.height() - 2 * line) / 2;
            drawing.Runs.append({QRect(inner.x(), top, width, line), Elided(lines.at(0), font, false, width),
                                 cell.Color, false});
            drawing.Runs.append({QRect(inner.x(), top + line, width, line),
                                 Elided(lines.at(1), font, false, width), CellGrey(), false});
        } else {
            // Anything but exactly two lines is drawn whole in grey, each line cut to the cell.
            QStringList cut;
            for (const QString& text : lines)
                cut.append(Elided(text, font, false, width));
            drawing.Runs.append({inner, cut.join(u'\n'), CellGrey(), false});
        }
        break;
    }
    case ckPlain: {
        // Only an explicit left alignment survives; every other horizontal alignment becomes
        // centred, and vertical is always centred. Newlines become spaces so the text stays on a
        // single bold line.
        const Qt::Alignment horizontal =
            (cell.Align & Qt::AlignLeft) ? Qt::AlignLeft : Qt::Alignment(Qt::AlignHCenter);
        drawing.Runs.append({inner, Elided(QString(cell.Text).replace(u'\n', u' '), font, true, width),
                             cell.Color, true, horizontal | Qt::AlignVCenter});
        break;
    }
    }
    return drawing;
}

void TDeliveryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The save/restore pair keeps the fonts and pens set for the runs from carrying over to the
    // next cell painted with the same painter.
    painter->save();
    // The background is filled here instead of by the base class, so selected rows show FocusColor
    // and all others plain white.
    painter->fillRect(option.rect,
                      (option.state & QStyle::State_Selected) ? FocusColor() : QColor(Qt::white));
    const TCellDrawing drawing = Layout(CellOf(index), option.rect, option.font);
    // Badge stays a null rectangle unless Layout handled a badge cell. It is filled before the
    // runs so the state text lies on top of it.
    if (!drawing.Badge.isNull())
        painter->fillRect(drawing.Badge, drawing.BadgeColor);
    for (const TCellRun& run : drawing.Runs) {
        QFont font(option.font);
        font.setBold(run.Bold);
        painter->setFont(font);
        painter->setPen(run.Color);
        painter->drawText(run.Rect, int(run.Align), run.Text);
    }
    painter->restore();
}

} // namespace tav::delivery
