#pragma once

#include <QFrame>
#include <QLabel>
#include <nlohmann/json.hpp>

class QPushButton;

namespace tav::orders {

// A value label that copies its text (or a text of its own) to the clipboard on a double click.
class TCopyLabel : public QLabel {
    Q_OBJECT
public:
    explicit TCopyLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    void SetCopyText(const QString& text) { FCopyText = text; }
    const QString& CopyText() const { return FCopyText; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString FCopyText;
};

inline constexpr int kDetailColumnWidth = 524;

// "주문현황": order info, order time and the cooking time or cancel reason.
class TFrOrderMenuHeader : public QFrame {
    Q_OBJECT
public:
    explicit TFrOrderMenuHeader(QWidget* parent);
    void SetOrderInfo(const QString& text);
    void SetTime(const QString& caption, const QString& value);
    void SetTimeValue(const QString& value);
    void SetTimeCaption(const QString& caption);
    void SetDetail(const QString& caption, const QString& value);
    void SetDetailVisible(bool visible);

    TCopyLabel* lbOrderInfo = nullptr;
    QLabel* lbTimeCaption = nullptr;
    QLabel* lbTime = nullptr;
    QLabel* lbDetailCaption = nullptr;
    QLabel* lbDetail = nullptr;
};

// One menu line: a top-level item with count and price, or an indented option line.
class TFrOrderMenuItem : public QFrame {
    Q_OBJECT
public:
    TFrOrderMenuItem(QWidget* parent, int indent, const QString& name, const QString& count,
                     const QString& price);
    void SetSeparator(bool on);
    bool HasSeparator() const { return FSeparator; }
    int Indent() const { return FIndent; }

    QLabel* lbName = nullptr;
    QLabel* lbCount = nullptr;
    QLabel* lbPrice = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FIndent;
    bool FSeparator = false;
};

// Payment summary, delivery section and, for an accepted own-delivery order, "주문취소".
class TFrOrderMenuFooter : public QFrame {
    Q_OBJECT
public:
    explicit TFrOrderMenuFooter(QWidget* parent);
    // Fills the footer; `titleText` stands in for the payment kind when the document has no `payInfo`.
    void Fill(const nlohmann::ordered_json& order, const QString& titleText, int status);

    QLabel* lbPayKind = nullptr;
    QLabel* lbQuantity = nullptr;
    QLabel* lbAmount = nullptr;
    QLabel* lbPhoneCaption = nullptr;
    TCopyLabel* lbPhone = nullptr;
    QLabel* lbAddressCaption = nullptr;
    TCopyLabel* lbAddress = nullptr;
    QLabel* lbSecureNote = nullptr;
    QPushButton* btnCancel = nullptr;

Q_SIGNALS:
    void CancelClicked();
};

// "요청사항" with the customer's request, word-wrapped.
class TFrOrderMenuMemo : public QFrame {
    Q_OBJECT
public:
    TFrOrderMenuMemo(QWidget* parent, const QString& memo);
    QLabel* lbMemo = nullptr;
};

// The platform rider of an order.
class TFrRiderInfoHeader : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 170;
    explicit TFrRiderInfoHeader(QWidget* parent);
    // "라이더 메시지" shows when the order has a rider with a chat channel and the desk has a chat.
    void Fill(const nlohmann::ordered_json& riderDocument, int status, bool chatReachable);
    // "예정", "완료" or empty by order status.
    static QString PickupStateWord(int status);
    const QString& MessageUrl() const { return FMessageUrl; }

    TCopyLabel* lbDeliveryId = nullptr;
    QLabel* lbRider = nullptr;
    QLabel* lbPickupTime = nullptr;
    QLabel* lbPickupState = nullptr;
    QLabel* lbRedelivery = nullptr;
    QPushButton* btnRiderMessage = nullptr;

Q_SIGNALS:
    void RiderMessageClicked(const QString& messageUrl);

private:
    QString FMessageUrl;
};

} // namespace tav::orders
