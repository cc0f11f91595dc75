/*
 * Supplies the three delivery-agency tables. Each concrete model pairs a fixed column list with a
 * function that maps one record and a column number to a TCell. TDeliveryListModel then serves
 * that cell's text, alignment, kind, colour and state through the display, alignment and custom
 * roles that the cell delegate reads back. Records sit in TRecordListModel's vector, and
 * RemoveLast wraps the removal of the last one in the model's row-removal notifications so views
 * and listeners stay in step.
 */
#include "delivery/DeliveryListModel.h"

namespace tav::delivery {

namespace {

// First lines are black unless a colour is given; the delegate draws the second line grey
// regardless.
TCell TwoLine(const QString& text, const QColor& color = Qt::black) {
    return {text, ckTwoLine, color};
}
TCell Plain(const QString& text, const QColor& color, Qt::Alignment align = Qt::AlignCenter) {
    return {text, ckPlain, color, align};
}
// The cell carries the state itself as well as its text and colour, because the delegate colours
// the badge from the state.
TCell Badge(TDeliverState state) {
    return {DeliverStateText(state), ckBadge, DeliverStateColor(state), Qt::AlignCenter, state};
}
TCell PaymentMethod(TPaymentKind kind, TPaymentState state) {
    return TwoLine(PaymentMethodText(kind, state));
}
TCell SettledAmount(TPaymentKind paymentKind, TPaymentKind settleKind, const QString& amount) {
    return TwoLine(SettledAmountText(paymentKind, settleKind, amount), SettledColor());
}

// The case numbers must follow the order of the titles in TDeliverListModel's constructor. Column
// 8, the address, falls to the default and is the only cell aligned left, vertically centred.
TCell DeliverCell(const TDeliverEnt& r, int column) {
    switch (column) {
    case 0:
        return TwoLine(r.sElapsedTime);
    case 1:
        return Plain(r.sPickupTime, Qt::black);
    case 2:
        return Badge(r.DeliverState);
    case 3:
        return Plain(r.sRequiredTime, CellGrey());
    case 4:
        return Plain(r.sRiderInfo, CellGrey());
    case 5:
        return Plain(r.sDeliverCost, CellGrey());
    case 6:
        return PaymentMethod(r.PaymentKind, r.PaymentState);
    case 7:
        return SettledAmount(r.PaymentKind, r.SettleKind, r.sSettleMoney);
    default:
        return Plain(r.sDeliverAddr, CellGrey(), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// The case numbers follow the titles of TOrderListModel. The re-delivery column (8) is reached
// through the default.
TCell OrderCell(const TOrderEnt& r, int column) {
    switch (column) {
    case 0:
        return TwoLine(r.sOrderDT);
    case 1:
        return Badge(r.DeliverState);
    case 2:
        return TwoLine(r.sProcDT);
    case 3:
        return Plain(r.sRiderInfo, CellGrey());
    case 4:
        return Plain(r.sDeliverCost, CellGrey());
    case 5:
        return PaymentMethod(r.PaymentKind, r.PaymentState);
    case 6:
        return SettledAmount(r.PaymentKind, r.SettleKind, r.sSettleMoney);
    case 7:
        return Plain(r.sOderNum, CellGrey());
    default:
        return Plain(r.sReDeliver, CellGrey());
    }
}

TCell CardCell(const TCardEnt& r, int column) {
    // The table's nine entries follow TCardListModel's nine titles. qBound clamps the column to
    // 0–8, so an out-of-range column reads an end field and never indexes past the table.
    const QString* const texts[] = {&r.sOrderDT,  &r.sProcDT,      &r.sRecepDesk,
                                    &r.sProcDesk, &r.sRiderInfo,   &r.sSettleMoney,
                                    &r.sCardNum,  &r.sCardCompany, &r.sOderNum};
    const QString& text = *texts[qBound(0, column, 8)];
    // The two date columns (0 and 1) are drawn as two lines in black; every other column is one
    // grey plain line.
    return column < 2 ? TwoLine(text) : Plain(text, CellGrey());
}

// Titles are given as UTF-8 literals and converted here; each width is kept for the page to size
// its header section.
QList<TColumn> MakeColumns(std::initializer_list<std::pair<const char*, int>> list) {
    QList<TColumn> columns;
    for (const auto& [title, width] : list)
        columns.append({QString::fromUtf8(title), width});
    return columns;
}

} // namespace

QColor CellGrey() {
    return QColor(0x88, 0x88, 0x88);
}

QColor SettledColor() {
    return QColor(0x34, 0xC5, 0xB3);
}

TDeliveryListModel::TDeliveryListModel(QList<TColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), FColumns(std::move(columns)) {}

// The table is flat: any valid parent index has no rows or columns beneath it.
int TDeliveryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RecordCount();
}

int TDeliveryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDeliveryListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes past the records or the columns, so Cell is only called for an existing row.
    // Each call builds the whole cell again for a single role; CellOf asks for five roles, so one
    // painted cell builds its TCell five times.
    if (!index.isValid() || index.row() >= RecordCount() || index.column() >= FColumns.size())
        return {};
    const TCell cell = Cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.Text;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cell.Align);
    case CellKindRole:
        return int(cell.Kind);
    case CellColorRole:
        return cell.Color;
    case CellStateRole:
        return int(cell.State);
    default:
        return {};
    }
}

// Only horizontal headers have content: the column title, always centred. Vertical headers and
// out-of-range sections yield nothing.
QVariant TDeliveryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return {};
    if (role == Qt::DisplayRole)
        return FColumns.at(section).Title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

// An empty list returns false without emitting anything. Otherwise the removal of the last record
// is bracketed by beginRemoveRows/endRemoveRows, so views drop the row and rowsRemoved reaches the
// listening page.
bool TDeliveryListModel::RemoveLast() {
    const int count = RecordCount();
    if (count == 0)
        return false;
    beginRemoveRows({}, count - 1, count - 1);
    PopRecord();
    endRemoveRows();
    return true;
}

// The order of these titles fixes the column numbers DeliverCell switches on.
TDeliverListModel::TDeliverListModel(QObject* parent)
    : TRecordListModel(MakeColumns({{"경과시간", 100},
                                    {"픽업시간", 90},
                                    {"처리현황", 90},
                                    {"소요시간", 80},
                                    {"라이더정보", 110},
                                    {"배달비", 80},
                                    {"결제방법", 90},
                                    {"결제금액", 100},
                                    {"배달주소", 220}}),
                       DeliverCell, parent) {}

TOrderListModel::TOrderListModel(QObject* parent)
    : TRecordListModel(MakeColumns({{"주문일시", 110},
                                    {"처리현황", 90},
                                    {"처리일시", 110},
                                    {"라이더정보", 110},
                                    {"배달비", 80},
                                    {"결제방법", 90},
                                    {"결제금액", 100},
                                    {"주문번호", 130},
                                    {"재배달", 80}}),
                       OrderCell, parent) {}

TCardListModel::TCardListModel(QObject* parent)
    : TRecordListModel(MakeColumns({{"주문일시", 110},
                                    {"처리일시", 110},
                                    {"접수지점", 100},
                                    {"처리지점", 100},
                                    {"라이더", 100},
                                    {"결제금액", 100},
                                    {"카드 승인번호", 120},
                                    {"카드사", 90},
                                    {"주문번호", 130}}),
                       CardCell, parent) {}

} // namespace tav::delivery
