#pragma once

#include <QFrame>
#include <array>

class QLabel;

namespace tav::orders {

// Indexes of the list buttons, top to bottom.
enum TOrderListIndex : int {
    liWaiting = 0,
    liProcessing = 1,
    liDelivering = 2,
    liDone = 3,
    liSearch = 4,
    liReport = 5,
    liCount = 6,
};

// The column of list buttons with their counts and the NEW badge under the waiting count. Every
// button and every label inside it carries the button's index as its "tag" property.
class TListButtonColumn : public QFrame {
    Q_OBJECT
public:
    explicit TListButtonColumn(QWidget* parent = nullptr);

    int ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int index);
    // Plain decimal counts of the waiting, in-progress and done lists; the badge follows the waiting one.
    void SetCounts(int waiting, int processing, int done);
    QString CountText(int index) const;
    bool IsNewBadgeVisible() const;
    QFrame* Button(int index) const { return FButtons.at(size_t(index)); }
    QLabel* NewBadge() const { return FNewBadge; }
    // Each visible button gets the column's height / 5 - 1; caption, count and badge are centred as
    // one block with 9 pixels between them.
    void ArrangeLayout();

Q_SIGNALS:
    // A button or one of its labels was clicked.
    void ListClicked(int index);
    // A press on the waiting button, its caption, count or badge.
    void WaitingPressed(bool onBadge);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restyle();

    std::array<QFrame*, liCount> FButtons{};
    std::array<QLabel*, liCount> FCaptions{};
    std::array<QLabel*, liCount> FCounts{};
    QLabel* FNewBadge = nullptr;
    int FActiveIndex = liWaiting;
};

} // namespace tav::orders
