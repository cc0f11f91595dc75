#pragma once

#include "delivery/DeliveryListModel.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

namespace tav::delivery {

// One piece of text of a cell as it is drawn.
struct TCellRun {
    QRect Rect;
    QString Text;
    QColor Color;
    bool Bold = false;
    Qt::Alignment Align = Qt::AlignCenter;
};

// What a cell draws: its text runs and, for a state, the badge under them.
struct TCellDrawing {
    QList<TCellRun> Runs;
    QRect Badge;
    QColor BadgeColor;
};

// Draws every cell kind of the delivery-agency lists (two-line, plain, state badge) and the focused
// row's background.
class TDeliveryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kBadgeWidth = 60;
    static constexpr int kBadgeHeight = 30;
    static constexpr int kTextPadding = 8;

    explicit TDeliveryCellDelegate(QObject* parent = nullptr);

    // The drawing of `cell` inside `area` with `font`.
    static TCellDrawing Layout(const TCell& cell, const QRect& area, const QFont& font);
    static TCell CellOf(const QModelIndex& index);
    static QColor FocusColor();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace tav::delivery
