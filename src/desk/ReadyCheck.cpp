/*
 * Builds the ready-check window as a grid with one row per TLine: a dot, a bold caption and a
 * plain-text status. The test-print, test-sound and auto-start buttons sit on their own lines'
 * rows. SetLine stores each item and repaints its row. Both SetLine and Open go through
 * ArmAutoClose, so the single-shot close timer runs only while the window is visible and every
 * line is green, and any line that turns non-green stops it.
 */
#include "desk/ReadyCheck.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tav::desk {

namespace {
constexpr int kDotSize = 12;
constexpr int kWidth = 460;
} // namespace

TFrmReadyCheck::TFrmReadyCheck(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("TFrmReadyCheck"));
    setWindowTitle(QStringLiteral("영업 준비 점검"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TFrmReadyCheck { background: white; } QLabel { color: #333333; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    auto* title = new QLabel(QStringLiteral("영업 준비 점검"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    title->setFont(bold);
    column->addWidget(title);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Both arrays follow the TLine order, so row i is line i. The names make the object names
    // "dot…" and "lb…" by which each row's widgets can be found.
    const char* titles[] = {"주문 서버", "시계", "프린터", "소리", "디스크", "자동실행"};
    const char* names[] = {"Server", "Clock", "Printer", "Sound", "Disk", "AutoStart"};
    for (int i = 0; i < kLineCount; ++i) {
        TSlot& slot = FSlots[i];
        slot.Dot = new QLabel(this);
        slot.Dot->setObjectName(QStringLiteral("dot") + QLatin1String(names[i]));
        slot.Dot->setFixedSize(kDotSize, kDotSize);
        slot.Dot->setStyleSheet(LightDotStyle(TLight::Unknown, kDotSize));
        auto* caption = new QLabel(QString::fromUtf8(titles[i]), this);
        QFont captionFont = caption->font();
        captionFont.setBold(true);
        caption->setFont(captionFont);
        slot.Text = new QLabel(QStringLiteral("확인 중"), this);
        slot.Text->setObjectName(QStringLiteral("lb") + QLatin1String(names[i]));
        // Plain text, so status texts are never read as rich-text markup.
        slot.Text->setTextFormat(Qt::PlainText);
        slot.Text->setWordWrap(true);
        grid->addWidget(slot.Dot, i, 0);
        grid->addWidget(caption, i, 1);
        grid->addWidget(slot.Text, i, 2);
    }
    grid->setColumnStretch(2, 1);
    FTestPrint = new QPushButton(QStringLiteral("시험 인쇄"), this);
    FTestPrint->setObjectName(QStringLiteral("btnTestPrint"));
    FTestSound = new QPushButton(QStringLiteral("알림음 시험"), this);
    FTestSound->setObjectName(QStringLiteral("btnTestSound"));
    FAutoStart = new QPushButton(QStringLiteral("켜기"), this);
    FAutoStart->setObjectName(QStringLiteral("btnAutoStart"));
    // Each button goes in column 3 of its line's row, which works because grid rows equal TLine
    // values.
    grid->addWidget(FTestPrint, lnPrinter, 3);
    grid->addWidget(FTestSound, lnSound, 3);
    grid->addWidget(FAutoStart, lnAutoStart, 3);
    column->addLayout(grid);
    auto* closeButton = new QPushButton(QStringLiteral("닫기"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    column->addWidget(closeButton, 0, Qt::AlignRight);

    connect(FTestPrint, &QPushButton::clicked, this, &TFrmReadyCheck::TestPrintClicked);
    connect(FTestSound, &QPushButton::clicked, this, &TFrmReadyCheck::TestSoundClicked);
    connect(FAutoStart, &QPushButton::clicked, this, &TFrmReadyCheck::AutoStartClicked);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    FAutoClose.setSingleShot(true);
    FAutoClose.setInterval(kAutoCloseMs);
    // AllGreen is checked again at the timeout, so the window closes only if every line is still
    // green at that moment.
    connect(&FAutoClose, &QTimer::timeout, this, [this] {
        if (AllGreen())
            close();
    });
}

void TFrmReadyCheck::SetLine(TLine line, const TStatusItem& item) {
    // The label is compared as well as the stored item. A first item equal to the default one
    // still replaces the initial "확인 중" text.
    if (FItems[line] != item || FSlots[line].Text->text() != item.Text) {
        FItems[line] = item;
        FSlots[line].Dot->setStyleSheet(LightDotStyle(item.Light, kDotSize));
        FSlots[line].Text->setText(item.Text);
    }
    // The auto-start button offers the opposite of the line's state: "끄기" (off) while the line is
    // green, otherwise "켜기" (on).
    if (line == lnAutoStart)
        FAutoStart->setText(item.Light == TLight::Green ? QStringLiteral("끄기") : QStringLiteral("켜기"));
    // A running countdown is not restarted by further green reports, so repeated polls do not push
    // the close back. A non-green report stops it.
    ArmAutoClose();
}

bool TFrmReadyCheck::AllGreen() const {
    for (const TStatusItem& item : FItems)
        if (item.Light != TLight::Green)
            return false;
    return true;
}

void TFrmReadyCheck::Open(QWidget* over) {
    adjustSize();
    // The window is centred over the top-level window of `over`, not over the widget itself. With
    // no `over` it appears wherever the window system puts it.
    if (QWidget* owner = over ? over->window() : nullptr) {
        const QRect area = owner->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    show();
    raise();
    ArmAutoClose();
}

void TFrmReadyCheck::ArmAutoClose() {
    // Stops when hidden or when any line is not green; otherwise starts only if the timer is idle.
    if (!isVisible() || !AllGreen())
        FAutoClose.stop();
    else if (!FAutoClose.isActive())
        FAutoClose.start();
}

} // namespace tav::desk
