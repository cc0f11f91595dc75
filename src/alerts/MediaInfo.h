#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tav::alerts {

// One shop row of the shop information dialog: its number at the left and its name at the right,
// the name cut with an ellipsis when it does not fit.
class TFrMediaItem : public QFrame {
    Q_OBJECT
public:
    static constexpr int kBoxHeight = 44;
    static constexpr int kSpaceBelow = 14;
    static constexpr int kNumberWidth = 113;

    TFrMediaItem(const QString& number, const QString& name, QWidget* parent = nullptr);

    const QString& Number() const { return FNumber; }
    const QString& Name() const { return FName; }
    // The name as shown (cut when too long).
    QString ShownName() const;
    QLabel* NameLabel() const { return lbName; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowName();

    QString FNumber;
    QString FName;
    QLabel* lbNumber = nullptr;
    QLabel* lbName = nullptr;
};

// "운영정보": every shop of the logged-in owner by number and name, rebuilt at each showing from the
// owner's shop table. It only shows; any key or the close mark closes it.
class TFrmMediaInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 564;
    static constexpr int kHeight = 416;
    static constexpr int kTitleHeight = 52;

    explicit TFrmMediaInfo(QWidget* parent = nullptr);

    // Shows the dialog modally, centred over `over` when given.
    int ShowMediaInfo(QWidget* over = nullptr);
    // The rows, top to bottom.
    std::vector<TFrMediaItem*> Rows() const;
    QScrollArea* ScrollBox() const { return sbItems; }
    QLabel* CloseMark() const { return imgClose; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RebuildRows();

    QScrollArea* sbItems = nullptr;
    QWidget* FRowHolder = nullptr;
    QVBoxLayout* FRowLayout = nullptr;
    QLabel* imgClose = nullptr;
};

} // namespace tav::alerts
