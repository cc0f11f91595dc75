#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>

namespace tav::orders {

// One order in a list: time, shop, status badge, menu summary, address and the print box. The card
// paints itself instead of holding a label per text, so that a list of thousands of orders is built
// quickly; the texts and rectangles are exposed for the list, the print handler and tests.
class TFrOrderItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 718;
    static constexpr int kHeight = 177;
    static constexpr int kTimeColumnWidth = 165;
    static constexpr int kBadgeTop = 98;
    static constexpr int kBadgeHeight = 24;
    static inline const QString kHurryText = QStringLiteral("서둘러주세요");

    using ClickHandler = std::function<void(TFrOrderItem* sender)>;

    explicit TFrOrderItem(QWidget* parent = nullptr);

    // Fills the card from the stored documents; runs the waiting check once at the end.
    void ProcessOrderItem(int AStatus, const QString& AOrderJson, const QString& ARiderJson,
                          const QString& AStatusJson, qint64 ATimeGap);
    void SetOrderStatus(int AStatus);

    const QString& MediaId() const { return FMediaId; }
    const QString& TranId() const { return FTranId; }
    const QString& DomainName() const { return FDomainName; }
    int OrderStatus() const { return FOrderStatus; }
    const nlohmann::ordered_json& Json() const { return FJson; }
    const QDateTime& OrderDate() const { return FOrderDate; }
    const QString& StatusJson() const { return FStatusJson; }
    const QString& RiderJsonStr() const { return FRiderJsonStr; }

    void SetDetailClick(ClickHandler handler) { FDetailClick = std::move(handler); }
    void SetPrintClick(ClickHandler handler) { FPrintClick = std::move(handler); }

    // What the card shows.
    const QString& DateText() const { return FDateText; }
    const QString& TimeText() const { return FTimeText; }
    const QString& ShopName() const { return FShopName; }
    const QString& SummaryText() const { return FSummary; }
    const QString& ItemLineText() const { return FItemLine; }
    const QString& AddressText() const { return FAddress; }
    const QString& OrderNumberText() const { return FOrderNumberText; }
    const QString& BadgeText() const { return FBadgeText; }
    const QColor& BadgeColour() const { return FBadgeColour; }
    QRect BadgeRect() const { return {FBadgeLeft, kBadgeTop, FBadgeWidth, kBadgeHeight}; }
    const QColor& TimeColour() const { return FTimeColour; }
    bool IsPrintLabelVisible() const { return FPrintLabelVisible; }
    // "인쇄 실패" above the print box while the last print of a copy failed.
    static inline const QString kPrintFailedText = QStringLiteral("인쇄 실패");
    void SetPrintFailed(bool failed);
    bool IsPrintFailedShown() const { return FPrintFailed; }
    QRect PrintBoxRect() const;
    QRect OrderNumberRect() const;
    bool IsWaitingTimerActive() const { return FOrderStateTimer.isActive(); }

    // The once-a-second waiting check (also run by the timer).
    void tmOrderStateTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateWaitingTimer();

    nlohmann::ordered_json FJson;
    QString FStatusJson;
    QString FRiderJsonStr;
    QDateTime FOrderDate;
    int FOrderStatus = 0;
    qint64 FTimeGap = 0;
    QString FMediaId;
    QString FTranId;
    QString FDomainName;
    ClickHandler FDetailClick;
    ClickHandler FPrintClick;

    QString FDateText;
    QString FTimeText;
    QString FShopName;
    QString FSummary;
    QString FItemLine;
    QString FAddress;
    QString FOrderNumberText;
    QString FBadgeText;
    QColor FBadgeColour;
    int FBadgeLeft = 53;
    int FBadgeWidth = 59;
    QColor FTimeColour;
    bool FPrintLabelVisible = true;
    bool FPressed = false;
    bool FPrintFailed = false;
    QTimer FOrderStateTimer;
};

} // namespace tav::orders
