/*
 * Builds the column of six list buttons, each a frame with a centred caption and, for waiting,
 * processing and done, a count label; the delivering button is hidden. Every button and label
 * carries its button's index as the "tag" property and has this column as event filter, so
 * eventFilter turns mouse events on any of them into the column's signals. Restyle marks the
 * active button apart from the rest, and ArrangeLayout, run on each resize, stacks the visible
 * buttons and centres their labels.
 */
#include "desk/orders/ListButtonColumn.h"

#include "controls/ControlResources.h"
#include "platform/Paths.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace tav::orders {

namespace {
// Property name read by eventFilter; objects without it are passed on untouched.
const char* const kTag = "tag";
constexpr int kBlockGap = 9;
constexpr int kButtonCount = 5; // the height is shared among the five shown (the delivering one is hidden)

QString Css(const QColor& c) {
    return c.name(QColor::HexRgb);
}
} // namespace

TListButtonColumn::TListButtonColumn(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnListButtons"));
    const QString captions[liCount] = {QStringLiteral("접수대기"), QStringLiteral("처리중"),
                                       QStringLiteral("배달중"),   QStringLiteral("완료"),
                                       QStringLiteral("주문조회"), QStringLiteral("매출 요약")};
    const QString names[liCount] = {QStringLiteral("pnBtnWait"),     QStringLiteral("pnBtnProcess"),
                                    QStringLiteral("pnBtnDelivery"), QStringLiteral("pnBtnDone"),
                                    QStringLiteral("pnBtnSearch"),   QStringLiteral("pnBtnReport")};
    QFont captionFont(QStringLiteral("NanumBarunGothic"));
    captionFont.setPixelSize(16);
    captionFont.setBold(true);
    QFont countFont(QStringLiteral("NanumBarunGothic"));
    countFont.setPixelSize(28);
    countFont.setBold(true);
    for (int i = 0; i < liCount; ++i) {
        auto* button = new QFrame(this);
        button->setObjectName(names[i]);
        button->setProperty(kTag, i);
        button->setCursor(Qt::PointingHandCursor);
        button->installEventFilter(this);
        auto* caption = new QLabel(captions[i], button);
        caption->setFont(captionFont);
        caption->setAlignment(Qt::AlignCenter);
        caption->setProperty(kTag, i);
        caption->installEventFilter(this);
        FButtons[size_t(i)] = button;
        FCaptions[size_t(i)] = caption;
        // Only these three lists get a count label, and the other entries of FCounts stay null,
        // which CountText and ArrangeLayout check for.
        if (i == liWaiting || i == liProcessing || i == liDone) {
            auto* count = new QLabel(QStringLiteral("0"), button);
            count->setFont(countFont);
            count->setAlignment(Qt::AlignCenter);
            count->setProperty(kTag, i);
            count->installEventFilter(this);
            FCounts[size_t(i)] = count;
        }
    }
    FButtons[liDelivering]->hide();
    // The badge is a child of the waiting button and carries its tag, so a press on it also
    // reaches WaitingPressed, with onBadge true.
    FNewBadge = new QLabel(FButtons[liWaiting]);
    FNewBadge->setObjectName(QStringLiteral("imgNew"));
    FNewBadge->setProperty(kTag, int(liWaiting));
    FNewBadge->installEventFilter(this);
    const QString picture =
        QDir(platform::ProgramFolder()).filePath(QStringLiteral("Resources/new_badge.png"));
    const QPixmap pixmap = controls::ReadPicture(picture);
    // When the picture cannot be read, a red 40 × 18 text badge reading NEW is drawn instead.
    if (pixmap.isNull()) {
        FNewBadge->setText(QStringLiteral("NEW"));
        FNewBadge->setAlignment(Qt::AlignCenter);
        FNewBadge->setStyleSheet(QStringLiteral(
            "QLabel{background:#E85555;color:white;border-radius:9px;font-weight:bold;font-size:11px;}"));
        FNewBadge->setFixedSize(40, 18);
    } else {
        FNewBadge->setPixmap(pixmap);
        FNewBadge->setFixedSize(pixmap.size());
    }
    // Stays hidden until SetCounts sees a waiting count above zero.
    FNewBadge->hide();
    Restyle();
}

void TListButtonColumn::SetActiveIndex(int index) {
    if (index < 0 || index >= liCount)
        return;
    FActiveIndex = index;
    Restyle();
}

void TListButtonColumn::Restyle() {
    // Colours of the list group: normal, selected, normal text, selected text, normal and selected border.
    const QColor normal(0xDD, 0xDD, 0xDD), selected(Qt::white), normalText(0x8A, 0x89, 0x8F),
        selectedText(0x33, 0x33, 0x33), normalBorder(0xC4, 0xC4, 0xC4), selectedBorder(0xEB, 0xEB, 0xEB);
    for (int i = 0; i < liCount; ++i) {
        const bool on = i == FActiveIndex;
        // Each rule is scoped to the button's own object name so the frame background and border
        // do not reach its children; the QLabel rule makes captions and counts transparent and
        // borderless in the button's text colour.
        FButtons[size_t(i)]->setStyleSheet(
            QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;} "
                           "QLabel{color:%4;background:transparent;border:none;}")
                .arg(FButtons[size_t(i)]->objectName(), Css(on ? selected : normal),
                     Css(on ? selectedBorder : normalBorder), Css(on ? selectedText : normalText)));
    }
}

void TListButtonColumn::SetCounts(int waiting, int processing, int done) {
    FCounts[liWaiting]->setText(QString::number(waiting));
    FCounts[liProcessing]->setText(QString::number(processing));
    FCounts[liDone]->setText(QString::number(done));
    FNewBadge->setVisible(waiting > 0);
}

QString TListButtonColumn::CountText(int index) const {
    // Null for indexes without a count label or out of range, which gives an empty text.
    const QLabel* count = index >= 0 && index < liCount ? FCounts[size_t(index)] : nullptr;
    return count ? count->text() : QString();
}

bool TListButtonColumn::IsNewBadgeVisible() const {
    return !FNewBadge->isHidden();
}

void TListButtonColumn::ArrangeLayout() {
    // Each shown button gets a fifth of the height less one pixel for the gap below it: at 500
    // pixels, buttons are 99 tall with tops at 0, 100, 200, 300 and 400.
    const int buttonHeight = height() / kButtonCount - 1;
    int top = 0;
    for (int i = 0; i < liCount; ++i) {
        QFrame* button = FButtons[size_t(i)];
        if (button->isHidden())
            continue;
        button->setGeometry(0, top, width(), buttonHeight);
        top += buttonHeight + 1;
        std::vector<QWidget*> block{FCaptions[size_t(i)]};
        if (FCounts[size_t(i)])
            block.push_back(FCounts[size_t(i)]);
        // The badge joins the waiting block only while visible; SetCounts does not rearrange, so
        // its place is set at the next ArrangeLayout.
        if (i == liWaiting && !FNewBadge->isHidden())
            block.push_back(FNewBadge);
        int blockHeight = 0;
        for (QWidget* w : block)
            blockHeight += w->sizeHint().height();
        blockHeight += kBlockGap * (int(block.size()) - 1);
        // For example, a caption 20, count 34 and badge 18 tall give 72 + 2 × 9 = 90, so in a
        // 99-pixel button the block starts at y 4.
        int y = (buttonHeight - blockHeight) / 2;
        for (QWidget* w : block) {
            // Labels span the full width at their hinted height, while the badge keeps its fixed
            // size and is centred horizontally.
            const QSize hint = w == FNewBadge ? FNewBadge->size() : QSize(width(), w->sizeHint().height());
            w->setGeometry((width() - hint.width()) / 2, y, hint.width(), hint.height());
            y += hint.height() + kBlockGap;
        }
    }
}

void TListButtonColumn::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ArrangeLayout();
}

bool TListButtonColumn::eventFilter(QObject* watched, QEvent* event) {
    const QVariant tag = watched->property(kTag);
    if (!tag.isValid())
        return QFrame::eventFilter(watched, event);
    const int index = tag.toInt();
    // The waiting list reacts on a press of any mouse button and every list on a left-button
    // release, so a left click on waiting emits both signals.
    if (event->type() == QEvent::MouseButtonPress && index == liWaiting) {
        Q_EMIT WaitingPressed(watched == FNewBadge);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            Q_EMIT ListClicked(index);
    }
    // Events are never consumed, so the watched labels and frames still receive them after the
    // signals.
    return QFrame::eventFilter(watched, event);
}

} // namespace tav::orders
