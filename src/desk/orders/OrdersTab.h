#pragma once

#include "controls/LazyWindow.h"
#include "desk/orders/ListButtonColumn.h"
#include "desk/orders/OrderDeskHost.h"
#include "desk/orders/OrderDetailWindow.h"
#include "store/OrderRow.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

namespace tav::controls {
class TFrQvScrollBar;
}

namespace tav::orders {

class TFrOrderItem;
class TFrSearchItem;
class TFrSearchOrder;

// Content of the orders tab: the list-button column, the list area with one card per order and
// the list scroll bar.
class TFrOrdersTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListBoxWidth = 742;
    static constexpr int kScrollBarWidth = 42;
    static constexpr int kWheelStep = 20;

    TFrOrdersTab(IOrderDeskHost& host, QWidget* parent = nullptr);
    ~TFrOrdersTab() override;

    // The order window the cards open; the main window creates it once.
    void SetOrderWindow(TFrmOrderDetail* window) { FOrderWindow.Attach(window); }
    // How to make the order window when it is first needed (the desk makes it after its start).
    void SetOrderWindowMaker(std::function<TFrmOrderDetail*()> make) {
        FOrderWindow.SetMaker(std::move(make));
    }
    // The order window, made now when it was not yet.
    TFrmOrderDetail* OrderWindow() const { return FOrderWindow.get(); }
    TFrmOrderDetail* OrderWindowIfBuilt() const { return FOrderWindow.IfBuilt(); }

    TListButtonColumn& ListButtons() { return *FButtons; }
    int ListIndex() const { return FButtons->ActiveIndex(); }

    // A list button (or one of its labels) was clicked.
    void pnBtnWaitClick(int tag);
    // Shows the selected list (the orders tab is assumed shown).
    void daDurarChange();
    void GetOrderList();
    void GetProcessingList();
    void GetDoneList();
    // Refreshes the three counts and the NEW badge; false when the store could not count.
    bool UpdateCounters(int& waiting);
    bool UpdateCounters();

    void OrderDetailClick(QObject* sender);
    // A row of the order search was clicked.
    void SearchDetailClick(TFrSearchItem* row);
    // The search frame while list index 4 shows it in place of the order list; else null.
    TFrSearchOrder* SearchFrame() const;
    // How to make the page list index 5 shows in place of the order list (the desk's day report):
    // made when it is first shown or asked for (the desk makes it after its start), kept hidden
    // until then. The tab takes it as a child.
    void SetReportPageMaker(std::function<QWidget*()> make);
    // The page, made now when it was not yet.
    QWidget* ReportPage() const { return FReportPage.get(); }
    bool ReportPageBuilt() const { return FReportPage.IsBuilt(); }
    void ShowOrderDetail(const QString& ATranId);
    void ShowOrderDetail(const QString& ATranId, int AOrderStatus, const nlohmann::ordered_json& AOrderInfo,
                         const QString& AStatusJson, const QString& ARiderJson);
    // The order window closed (message $07EC); `reload` rebuilds the list shown and the counters.
    void OrderWindowClosed(bool reload);
    // A press on the waiting button, its labels or the badge.
    void lbCapWaitMouseDown(bool onBadge);

    // Places the button column, the list box and its scroll bar in the tab's current size (also
    // while the tab is hidden, when it gets no resize events).
    void LayoutArea();

    // Wheel on the orders tab: away from the user scrolls up by 20, towards the user down by 20
    // (the search list while it is shown, else the order list).
    void WheelScroll(int angleDeltaY);

    // Cards from top to bottom as shown.
    std::vector<TFrOrderItem*> Cards() const;
    // The "인쇄 실패" mark of the order's card on screen, after a print of it ended.
    void RefreshPrintMark(const QString& tranId);
    QScrollArea* ListBox() const { return FListBox; }
    controls::TFrQvScrollBar* ListScrollBar() const { return FListBar; }
    QLabel* NoOrderImage() const { return FNoOrderImage; }
    int ListPosition() const;
    void SetListPosition(int position);

Q_SIGNALS:
    // The counters were read again: how many orders wait now.
    void WaitingCounted(int waiting);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TListKind { Waiting, Processing, Done };
    void RebuildList(TListKind kind);
    // Puts the search frame in place of the order list; when it is already shown and has searched,
    // runs its search again so that its rows show the orders as they are now.
    void ShowOrderSearch();
    void FreeOrderSearch();
    void PlaceOrderSearch();
    // Where the search frame and the report page stand: beside the list buttons, over the list.
    QRect OrderSearchPlace() const;
    void ShowReportPage();
    // The cancellation check for open orders, then the order window. The tab is disabled and the
    // busy cursor shows while the check waits.
    QCoro::Task<> OpenOrder(QString logName, QString tranId, int status, nlohmann::ordered_json order,
                            QString stateJson, QString riderJson);
    // Runs a card's print flow with the tab disabled meanwhile.
    QCoro::Task<> PrintCard(TFrOrderItem* card);
    // Disabled tab and busy cursor while a step of the tab waits; restored on every way out.
    class TTabBusy;
    void FreeListArea();
    void ShowNoOrderImage();
    void FitScrollBoxWidth();
    // Runs a card's click; cards a rebuild frees meanwhile live on until it has returned.
    void RunCardClick(const std::function<void()>& click);

    IOrderDeskHost& FHost;
    TListButtonColumn* FButtons = nullptr;
    QScrollArea* FListBox = nullptr;
    QWidget* FListContent = nullptr;
    controls::TFrQvScrollBar* FListBar = nullptr;
    QLabel* FNoOrderImage = nullptr;
    std::vector<TFrOrderItem*> FCards; // top to bottom
    // A card's click may wait for the server while events run on, and a poll in that time may
    // rebuild the list: the cards it frees are kept here until every running click has returned.
    std::vector<QPointer<TFrOrderItem>> FRetiredCards;
    int FCardClicksRunning = 0;
    int FBusySteps = 0; // steps of the tab that wait now (TTabBusy)
    controls::TLazyWindow<TFrmOrderDetail> FOrderWindow;
    QPointer<TFrSearchOrder> FSearchOrder;
    controls::TLazyWindow<QWidget> FReportPage;
};

} // namespace tav::orders
