/*
 * Builds the desk status line as three dot-and-text pairs in one row, and updates a pair only when
 * its item differs from the stored one. FSlots and FItems are both indexed by TPart, so the loop's
 * order (Server, Printer, Sound) must match that enum.
 */
#include "desk/StatusLine.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tav::desk {

namespace {
constexpr int kDotSize = 10;
} // namespace

TFrDeskStatusLine::TFrDeskStatusLine(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnDeskStatus"));
    setFixedHeight(kHeight);
    setStyleSheet(QStringLiteral("#pnDeskStatus { background: #F4F4F4; border-top: 1px solid #E0E0E0; }"
                                 "QLabel { color: #555555; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    const char* names[] = {"Server", "Printer", "Sound"};
    for (int i = 0; i < 3; ++i) {
        TSlot& slot = FSlots[i];
        slot.Dot = new QLabel(this);
        slot.Dot->setObjectName(QStringLiteral("dot") + QLatin1String(names[i]));
        slot.Dot->setFixedSize(kDotSize, kDotSize);
        slot.Dot->setStyleSheet(LightDotStyle(TLight::Unknown, kDotSize));
        slot.Text = new QLabel(this);
        slot.Text->setObjectName(QStringLiteral("lb") + QLatin1String(names[i]));
        slot.Text->setTextFormat(Qt::PlainText);
        row->addWidget(slot.Dot);
        row->addWidget(slot.Text);
        // 18 pixels separate one pair from the next, with none after the last, where the stretch
        // takes the rest of the row.
        row->addSpacing(i < 2 ? 18 : 0);
    }
    row->addStretch(1);
}

void TFrDeskStatusLine::SetItem(TPart part, const TStatusItem& item) {
    if (FItems[part] == item)
        return;
    // The dot's style sheet is rebuilt only when the light changes; a change of text alone keeps
    // it.
    if (FItems[part].Light != item.Light)
        FSlots[part].Dot->setStyleSheet(LightDotStyle(item.Light, kDotSize));
    FItems[part] = item;
    FSlots[part].Text->setText(item.Text);
}

QString TFrDeskStatusLine::Text(TPart part) const {
    return FItems[part].Text;
}

} // namespace tav::desk
