#pragma once

#include "delivery/DeliveryTypes.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <vector>

namespace tav::delivery {

// How a cell of the delivery-agency lists is drawn.
enum TCellKind {
    ckTwoLine, // first line in the cell's colour, second line grey beneath it
    ckPlain,   // bold, one line, in the cell's colour
    ckBadge,   // the state's 60 × 30 badge
};

struct TCell {
    QString Text;
    TCellKind Kind = ckPlain;
    QColor Color = Qt::black;
    Qt::Alignment Align = Qt::AlignCenter;
    TDeliverState State = dsUnknown;
};

struct TColumn {
    QString Title;
    int Width = 100;
};

// Roles the cell delegate reads besides the display text and the alignment.
enum TCellRole { CellKindRole = Qt::UserRole + 1, CellColorRole, CellStateRole };

// The grey of second lines, of texts that are not two lines, and of grey columns.
QColor CellGrey();
// The first-line colour of settled amounts.
QColor SettledColor();

// A list of row records with fixed columns; each row's cells come from its record.
class TDeliveryListModel : public QAbstractTableModel {
public:
    explicit TDeliveryListModel(QList<TColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<TColumn>& Columns() const { return FColumns; }
    virtual TCell Cell(int row, int column) const = 0;
    // Deletes the last row; false when there is none.
    bool RemoveLast();

protected:
    virtual int RecordCount() const = 0;
    virtual void PopRecord() = 0;

private:
    QList<TColumn> FColumns;
};

template <class Record>
class TRecordListModel : public TDeliveryListModel {
public:
    using CellFunction = TCell (*)(const Record& record, int column);

    TRecordListModel(QList<TColumn> columns, CellFunction cell, QObject* parent = nullptr)
        : TDeliveryListModel(std::move(columns), parent), FCell(cell) {}

    void Append(Record record) {
        const int row = RecordCount();
        beginInsertRows({}, row, row);
        FRows.push_back(std::move(record));
        endInsertRows();
    }
    const Record& At(int row) const { return FRows.at(size_t(row)); }
    TCell Cell(int row, int column) const override { return FCell(FRows.at(size_t(row)), column); }

protected:
    int RecordCount() const override { return int(FRows.size()); }
    void PopRecord() override { FRows.pop_back(); }

private:
    CellFunction FCell;
    std::vector<Record> FRows;
};

// The three lists with their columns, left to right.
class TDeliverListModel : public TRecordListModel<TDeliverEnt> {
public:
    explicit TDeliverListModel(QObject* parent = nullptr);
};
class TOrderListModel : public TRecordListModel<TOrderEnt> {
public:
    explicit TOrderListModel(QObject* parent = nullptr);
};
class TCardListModel : public TRecordListModel<TCardEnt> {
public:
    explicit TCardListModel(QObject* parent = nullptr);
};

} // namespace tav::delivery
