#pragma once

#include "desk/orders/SearchItemFrame.h"

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace tav::controls {
class TFrQvCombo;
class TFrQvScrollBar;
} // namespace tav::controls

namespace tav::orders {

// The order search in place of the order list: the search bar (date with its month calendar,
// status list, shop, order number, customer id and phone boxes, "검색"), the column headings and
// one row per order found, newest at the top, under the desk's own scroll bar.
class TFrSearchOrder : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = TFrSearchItem::kWidth;
    static constexpr int kScrollBarWidth = 42;
    static constexpr int kBarHeight = 56;
    static constexpr int kHeadingHeight = 34;
    static constexpr int kWheelStep = 20;
    static constexpr int kCalendarDays = 90;

    // `phoneShown` false hides the phone box and its column ("qveatout" owners).
    TFrSearchOrder(bool phoneShown, QWidget* parent = nullptr);

    void SetDetailClick(TFrSearchItem::ClickHandler handler) { FDetailClick = std::move(handler); }

    // "검색": lists the orders of the box's day (today when it holds no date) that pass the filters.
    void btnSearchClick();
    // True once a search has run.
    bool HasSearched() const { return FSearched; }
    // The date box's drop-down button: shows or hides the month calendar.
    void btnDateDropDownClick();

    // Rows from top to bottom.
    const std::vector<TFrSearchItem*>& Rows() const { return FRows; }
    bool PhoneShown() const { return FPhoneShown; }

    QLineEdit* DateBox() const { return edDate; }
    QLabel* DateDropDown() const { return btnDateDropDown; }
    controls::TFrQvCombo* StatusList() const { return cbStatus; }
    QLineEdit* ShopBox() const { return edShop; }
    QLineEdit* OrderNumberBox() const { return edOrderNumber; }
    QLineEdit* CustomerIdBox() const { return edCustomerId; }
    QLineEdit* PhoneBox() const { return edPhone; }
    QWidget* PhoneFrame() const { return shpPhone; }
    QLabel* Heading(int column) const { return FHeadings.at(size_t(column)); }
    QWidget* SearchButton() const { return btnSearch; }
    QCalendarWidget* Calendar() const { return FCalendar; }
    QScrollArea* ListBox() const { return FListBox; }
    controls::TFrQvScrollBar* ScrollBar() const { return FScrollBar; }

    int Position() const;
    void SetPosition(int position);
    // Away from the user scrolls up by 20, towards the user down by 20.
    void WheelScroll(int angleDeltaY);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSearchBar();
    void BuildHeadings();
    QLineEdit* AddHintBox(const QString& name, const QString& hint, int left, int width,
                          QWidget** frame = nullptr);
    void ReplaceRows(std::vector<TSearchHit> hits);
    void FitList();
    void calDayClick(const QDate& day);

    bool FPhoneShown;
    bool FSearched = false;
    TFrSearchItem::ClickHandler FDetailClick;
    std::vector<TFrSearchItem*> FRows; // top to bottom

    QLineEdit* edDate = nullptr;
    QLabel* btnDateDropDown = nullptr;
    controls::TFrQvCombo* cbStatus = nullptr;
    QLineEdit* edShop = nullptr;
    QLineEdit* edOrderNumber = nullptr;
    QLineEdit* edCustomerId = nullptr;
    QLineEdit* edPhone = nullptr;
    QWidget* shpPhone = nullptr;
    QWidget* btnSearch = nullptr;
    std::array<QLabel*, TFrSearchItem::kColumnCount> FHeadings{};
    QCalendarWidget* FCalendar = nullptr;
    QScrollArea* FListBox = nullptr;
    QWidget* FListContent = nullptr;
    controls::TFrQvScrollBar* FScrollBar = nullptr;
};

} // namespace tav::orders
