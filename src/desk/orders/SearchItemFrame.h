#pragma once

#include "desk/orders/OrderSearch.h"

#include <QDateTime>
#include <QWidget>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace tav::orders {

// One found order in the search list: order time, order number, shop, processing time, status,
// customer id and customer phone in seven columns. The row paints its texts itself, so that a day
// of a thousand orders is listed quickly; a click anywhere on it opens the order.
class TFrSearchItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 758;
    static constexpr int kHeight = 71;
    enum TColumn {
        colOrderTime,
        colOrderNumber,
        colShop,
        colProcessTime,
        colStatus,
        colCustomerId,
        colPhone
    };
    static constexpr int kColumnCount = 7;
    // Widths of the columns, left to right (the headings use them too).
    static const std::array<int, kColumnCount>& ColumnWidths();

    using ClickHandler = std::function<void(TFrSearchItem* sender)>;

    explicit TFrSearchItem(QWidget* parent = nullptr);

    // Fills the row from a search hit; `phoneShown` false leaves the phone column empty.
    void Fill(TSearchHit hit, bool phoneShown);

    const QString& MediaId() const { return FMediaId; }
    const QString& TranId() const { return FTranId; }
    int OrderStatus() const { return FOrderStatus; }
    const nlohmann::ordered_json& Json() const { return FJson; }
    const std::optional<nlohmann::ordered_json>& StatusJson() const { return FStatusJson; }
    // The state document as text again; empty when there is none.
    QString StatusJsonText() const;
    const QString& RiderJsonStr() const { return FRiderJsonStr; }
    const QString& DomainName() const { return FDomainName; }
    const QDateTime& OrderDate() const { return FOrderDate; }

    // What a column shows ("\n" between two lines).
    const QString& CellText(int column) const { return FCells.at(size_t(column)); }

    void SetDetailClick(ClickHandler handler) { FDetailClick = std::move(handler); }
    // A click: the row is disabled while its handler runs.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    nlohmann::ordered_json FJson;
    std::optional<nlohmann::ordered_json> FStatusJson;
    QString FRiderJsonStr;
    QDateTime FOrderDate;
    int FOrderStatus = 0;
    QString FMediaId;
    QString FTranId;
    QString FDomainName;
    ClickHandler FDetailClick;
    std::array<QString, kColumnCount> FCells;
    bool FPressed = false;
};

} // namespace tav::orders
