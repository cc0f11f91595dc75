/*
 * Shows a modal list of the logged-in owner's shops, one TFrMediaItem row per shop. The rows sit
 * in a scroll area, above a trailing stretch in a vertical layout. Each showing runs RebuildRows,
 * which drops the old rows and inserts new ones from AppInfo's user table in id order. Each row
 * lays out its number and elided name again whenever it is resized. Any key press, or a left click
 * released on the close image, rejects the dialog.
 */
#include "alerts/MediaInfo.h"

#include "alerts/DialogFrame.h"
#include "controls/ControlResources.h"
#include "core/AppInfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tav::alerts {

namespace {

// Dialog coordinates of the list: the scroll area is 492 by 279 at x 36, y 110, and the column
// headings sit at y 72 just above it.
constexpr int kListLeft = 36;
constexpr int kListWidth = 492;
constexpr int kListHeight = 279;
constexpr int kHeadingTop = 72;
constexpr int kListTop = 110;
// Shared by headings and rows so their text lines up: the number heading starts at 36 + 16 = 52,
// and a row's number at list left 36 plus its own 16 margin, also 52.
constexpr int kTextMargin = 16;
const QColor kTextColor(0x33, 0x33, 0x33);

// All labels in this dialog go through here so they share one text colour.
QLabel* BoldLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize) {
    return controls::MakeLabel(parent, name, text, pixelSize, true, kTextColor);
}

} // namespace

// A row is 44 + 14 = 58 pixels tall; the white bordered box fills the top 44 and the rest is the
// gap before the next row.
TFrMediaItem::TFrMediaItem(const QString& number, const QString& name, QWidget* parent)
    : QFrame(parent), FNumber(number), FName(name) {
    setObjectName(QStringLiteral("Item_") + number);
    setFixedHeight(kBoxHeight + kSpaceBelow);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("pnBox"));
    box->setStyleSheet(QStringLiteral("#pnBox { background: white; border: 1px solid #CCCCCC; }"));
    // The width is not final yet; resizeEvent sets this geometry again once the layout sizes the
    // row.
    box->setGeometry(0, 0, width(), kBoxHeight);
    lbNumber = BoldLabel(box, QStringLiteral("lbMediaId"), number, 14);
    lbNumber->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Starts empty: the full name is only ever shown through ShowName, which elides it to the
    // label width after the first resize.
    lbName = BoldLabel(box, QStringLiteral("lbMediaName"), QString(), 14);
    lbName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Returns the elided text actually on the label, not FName.
QString TFrMediaItem::ShownName() const {
    return lbName->text();
}

void TFrMediaItem::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // No member keeps the box, so it is found again by its object name.
    auto* box = findChild<QFrame*>(QStringLiteral("pnBox"));
    box->setGeometry(0, 0, width(), kBoxHeight);
    lbNumber->setGeometry(kTextMargin, 0, kNumberWidth, kBoxHeight);
    const int nameLeft = kTextMargin + kNumberWidth;
    // The name takes the rest of the row after the number column and right margin. For example, a
    // 492-pixel row gives 492 - 129 - 16 = 347; the clamp keeps very narrow rows from getting a
    // negative width.
    lbName->setGeometry(nameLeft, 0, std::max(0, width() - nameLeft - kTextMargin), kBoxHeight);
    ShowName();
}

void TFrMediaItem::ShowName() {
    // Always elides from the full FName, so a row that grows wider gets back the text a narrower
    // width had cut off.
    lbName->setText(lbName->fontMetrics().elidedText(FName, Qt::ElideRight, lbName->width()));
}

TFrmMediaInfo::TFrmMediaInfo(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TFrmMediaInfo"));
    setWindowTitle(QStringLiteral("운영정보"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    controls::SetBackgroundColor(this, Qt::white);

    // The returned label acts as the close mark. If the picture below fails to load, the label
    // keeps whatever text it already had.
    imgClose = AddTitleBar(this, QStringLiteral("운영정보"), kTitleHeight, 60);
    if (controls::LoadResourcePicture(imgClose, QStringLiteral("btnClose_normal.png")))
        imgClose->setText(QString());
    // Presses and releases on the close mark are handled in eventFilter below.
    imgClose->installEventFilter(this);

    QLabel* number = BoldLabel(this, QStringLiteral("lbMediaIdTitle"), QStringLiteral("업소번호"), 15);
    number->setGeometry(kListLeft + kTextMargin, kHeadingTop, 200, 24);
    QLabel* name = BoldLabel(this, QStringLiteral("lbMediaNameTitle"), QStringLiteral("업소명"), 15);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned so it ends at 36 + 492 - 16 = 512, matching the right margin of each row's
    // name label.
    name->setGeometry(kListLeft + kListWidth - kTextMargin - 200, kHeadingTop, 200, 24);

    sbItems = new QScrollArea(this);
    sbItems->setObjectName(QStringLiteral("sbItems"));
    sbItems->setGeometry(kListLeft, kListTop, kListWidth, kListHeight);
    sbItems->setFrameShape(QFrame::NoFrame);
    // The row holder follows the viewport width, so rows are as wide as the list; names are elided
    // rather than scrolled sideways.
    sbItems->setWidgetResizable(true);
    sbItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The dialog takes every key itself.
    sbItems->setFocusPolicy(Qt::NoFocus);
    // Gets its parent from setWidget below, which also makes the scroll area own it.
    FRowHolder = new QWidget;
    controls::SetBackgroundColor(FRowHolder, Qt::white);
    FRowLayout = new QVBoxLayout(FRowHolder);
    FRowLayout->setContentsMargins(0, 0, 0, 0);
    FRowLayout->setSpacing(0);
    // This stretch stays last so that few rows pack at the top; RebuildRows inserts rows in front
    // of it.
    FRowLayout->addStretch(1);
    sbItems->setWidget(FRowHolder);
    controls::SetBackgroundColor(sbItems->viewport(), Qt::white);
}

int TFrmMediaInfo::ShowMediaInfo(QWidget* over) {
    CentreOver(this, over);
    // Returns the dialog's result code; every close path here goes through reject().
    return exec();
}

std::vector<TFrMediaItem*> TFrmMediaInfo::Rows() const {
    std::vector<TFrMediaItem*> rows;
    // The stretch item has no widget, so the cast gives null and it is skipped.
    for (int i = 0; i < FRowLayout->count(); ++i)
        if (auto* row = qobject_cast<TFrMediaItem*>(FRowLayout->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void TFrmMediaInfo::RebuildRows() {
    // The old rows leave the box at once and are freed by the event loop.
    for (TFrMediaItem* row : Rows()) {
        FRowLayout->removeWidget(row);
        row->hide();
        // Detaching from the holder takes the row out of Rows() and the layout straight away,
        // before deleteLater frees it.
        row->setParent(nullptr);
        row->deleteLater();
    }
    // Without AppInfo the list is simply left empty.
    if (!AppInfo)
        return;
    const TUserInfo& user = AppInfo->UserInfo();
    QStringList ids;
    user.GetAllMediaIds(ids);
    // After the removals only the stretch remains, so this is 0. Rows then go in at 0, 1, 2, ...,
    // each before the stretch, keeping the order of ids.
    const int stretch = FRowLayout->count() - 1;
    for (int i = 0; i < ids.size(); ++i)
        FRowLayout->insertWidget(stretch + i,
                                 new TFrMediaItem(ids[i], user.GetMediaName(ids[i]), FRowHolder));
}

void TFrmMediaInfo::showEvent(QShowEvent* event) {
    RebuildRows();
    // Every showing starts at the top of the list.
    sbItems->verticalScrollBar()->setValue(0);
    QDialog::showEvent(event);
    // The scroll area refuses focus, so the dialog takes it here and receives every key in
    // keyPressEvent.
    setFocus();
}

// Replaces QDialog's own key handling: any key, not only Escape, closes with a rejected result.
void TFrmMediaInfo::keyPressEvent(QKeyEvent* event) {
    event->accept();
    reject();
}

bool TFrmMediaInfo::eventFilter(QObject* watched, QEvent* event) {
    // Only the close mark is handled here; other watched objects get the default filter.
    if (watched != imgClose)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Shows the pressed picture and swallows the press so the label does nothing else with it.
        controls::LoadResourcePicture(imgClose, QStringLiteral("btnClose_press.png"));
        return true;
    case QEvent::MouseButtonRelease: {
        controls::LoadResourcePicture(imgClose, QStringLiteral("btnClose_normal.png"));
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Closes only for a left release inside the mark, so pressing and then dragging off it
        // cancels the close.
        if (mouse->button() == Qt::LeftButton && imgClose->rect().contains(mouse->position().toPoint()))
            reject(); // imgCloseClick: modal result cancel
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

} // namespace tav::alerts
