#pragma once

#include "desk/orders/OrderActions.h"
#include "desk/orders/OrderChoices.h"
#include "desk/orders/OrderDeskHost.h"
#include "desk/orders/OrderDetailFrames.h"

#include <QWidget>
#include <array>
#include <nlohmann/json.hpp>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QStackedWidget;

namespace tav::orders {

class TFrOrderMenuFooter;
class TFrOrderMenuHeader;
class TFrOrderMenuItem;
class TFrRiderInfoHeader;

// One order in full with its action bar and the accept, deny and cancel pages. Created once and
// reused: each show renders afresh, each close frees what was rendered.
class TFrmOrderDetail : public QWidget, private IOrderActionHost {
    Q_OBJECT
public:
    static constexpr int kWidth = 564;
    static constexpr int kHeight = 480;
    static constexpr int kTitleHeight = 50;
    static constexpr int kActionBarHeight = 60;
    static constexpr int kScrollBarWidth = 40;
    static constexpr int kWheelStep = 20;
    // Menus nested deeper than this are not shown: a document cannot make the window recurse without end.
    static constexpr int kMaxMenuDepth = 32;

    enum TPage : int { tsMenuInfo = 0, tsAccept = 1, tsDeny = 2, tsCancel = 3 };

    TFrmOrderDetail(IOrderDeskHost& host, QWidget* parent = nullptr);
    ~TFrmOrderDetail() override;

    void SetJson(int OrderStatus, const nlohmann::ordered_json& jsonObj, const QString& strStatusJson,
                 const QString& strRiderJson);

    // Actions; each ends true when the order moved. While one runs the window's pages are disabled
    // and the busy cursor shows; a second one started meanwhile ends false at once.
    QCoro::Task<bool> ProcessAccecptOrder(int minutes);
    QCoro::Task<bool> ProcessDenyOrder(int code);
    QCoro::Task<bool> ProcessCancelOrder(int code);
    QCoro::Task<bool> ProcessDoneOrder();
    bool ActionRunning() const { return FActionRunning; }

    // Navigation.
    void btnAcceptClick();
    void btnDenyClick();
    void btnCancelClick();
    void BackToOrderPage();
    void pnDoneClick();
    void TimeButtonClick(int index);
    void pn11Click();
    void DenyReasonClick(int index);
    void CancelReasonClick(int index);
    // Closes the window and frees what was rendered; the main window is told without reload.
    void CloseDetail();

    // State for the main window and tests.
    int CurrentPage() const;
    const QString& TranId() const { return FTranId; }
    const QString& DomainName() const { return FDomainName; }
    const QString& MediaId() const { return FMediaId; }
    int OrderStatus() const { return FOrderStatus; }
    int MinimunTimeLimit() const { return FMinimunTimeLimit; }
    int MaximunTimeLimit() const { return FMaximunTimeLimit; }
    QString TitleText() const;
    bool IsBackArrowVisible() const;
    QPushButton* DoneBar() const { return FDoneBar; }
    QPushButton* AcceptButton() const { return FAcceptButton; }
    QPushButton* DenyButton() const { return FDenyButton; }
    QLabel* AcceptTitle() const { return FAcceptTitle; }
    QLineEdit* TypedTime() const { return FTypedTime; }
    QPushButton* TypedTimeConfirm() const { return FTypedConfirm; }
    QPushButton* TimeButton(int index) const { return FTimeButtons.at(size_t(index)); }
    QPushButton* DenyReasonButton(int index) const { return FDenyButtons.at(size_t(index)); }
    QPushButton* CancelReasonButton(int index) const { return FCancelButtons.at(size_t(index)); }
    const std::array<TTimeChoice, kTimeButtonCount>& TimeChoicesShown() const { return FTimeChoices; }
    const std::array<TReasonChoice, kDenyButtonCount>& DenyReasonsShown() const { return FDenyReasons; }
    // The column's frames from top to bottom.
    const std::vector<QWidget*>& ColumnFrames() const { return FFrames; }
    TFrOrderMenuHeader* MenuHeader() const { return FHeader; }
    TFrOrderMenuFooter* MenuFooter() const { return FFooter; }
    TFrRiderInfoHeader* RiderHeader() const { return FRider; }
    QScrollBar* ColumnScrollBar() const { return FColumnBar; }

Q_SIGNALS:
    // Message $07EC: the window closed; `reload` asks the lists and counters to be rebuilt.
    void OrderListChanged(bool reload);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IOrderActionHost
    TSessionGuard Guard(const QString& step) const override { return FHost.Guard(step); }
    QCoro::Task<TOrderTurn> TakeOrderTurn(const TSessionGuard& guard) override;
    QCoro::Task<bool> IsCancelOrder(QString tranId, QString domain, const TSessionGuard& guard) override;
    QCoro::Task<TActionPostResult> PostOrderAction(nlohmann::ordered_json request) override;
    bool MoveToOrderStatus(int status, const QString& tranId, const nlohmann::ordered_json& record) override;
    void ShowStatusPopup(const QString& text, int timeout) override;
    void CloseWindow() override { CloseDetail(); }
    void RequestListReload() override { Q_EMIT OrderListChanged(true); }

    void BuildTitleBar();
    QWidget* BuildMenuPage();
    QWidget* BuildAcceptPage();
    QWidget* BuildDenyPage();
    QWidget* BuildCancelPage();
    void FormShow();
    void ProcessJson();
    void FillHeaderByStatus();
    void AddMenuLines(const nlohmann::ordered_json& items, int indent, const QString& parentName);
    void StackColumn();
    void SetupChoiceButtons();
    void FreeColumn();
    void ShowPage(TPage page);
    QCoro::Task<bool> RunAction(TOrderAction action, int detail);
    // Pages disabled and the busy cursor while an action waits; restored on every way out.
    void SetActionBusy(bool busy);

    IOrderDeskHost& FHost;
    QString FTranId;
    QString FDomainName;
    QString FMediaId;
    int FOrderStatus = 0;
    nlohmann::ordered_json FJsonObj;
    QString FStatusJson;
    QString FRiderJson;
    int FMinimunTimeLimit = 5;
    int FMaximunTimeLimit = 120;
    QPoint FDragOffset;
    bool FDragging = false;
    bool FActionRunning = false;

    QFrame* FTitleBar = nullptr;
    QLabel* FBackArrow = nullptr;
    QLabel* FTitle = nullptr;
    QLabel* FCloseImage = nullptr;
    QStackedWidget* FPages = nullptr;
    QScrollArea* FColumn = nullptr;
    QWidget* FColumnContent = nullptr;
    QScrollBar* FColumnBar = nullptr;
    QPushButton* FDoneBar = nullptr;
    QPushButton* FAcceptButton = nullptr;
    QPushButton* FDenyButton = nullptr;
    QLabel* FAcceptTitle = nullptr;
    QLineEdit* FTypedTime = nullptr;
    QPushButton* FTypedConfirm = nullptr;
    std::array<QPushButton*, kTimeButtonCount> FTimeButtons{};
    std::array<QPushButton*, kDenyButtonCount> FDenyButtons{};
    std::array<QPushButton*, 4> FCancelButtons{};
    std::array<TTimeChoice, kTimeButtonCount> FTimeChoices = DefaultTimeChoices();
    std::array<TReasonChoice, kDenyButtonCount> FDenyReasons = DefaultDenyReasons();

    // The rendered column, owned by its content widget; freed on close and before each render.
    TFrRiderInfoHeader* FRider = nullptr;
    TFrOrderMenuHeader* FHeader = nullptr;
    TFrOrderMenuFooter* FFooter = nullptr;
    std::vector<QWidget*> FFrames; // top to bottom
};

} // namespace tav::orders
