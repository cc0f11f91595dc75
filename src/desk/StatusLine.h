#pragma once

#include "desk/DeskStatus.h"

#include <QFrame>
#include <array>

class QLabel;

namespace tav::desk {

// The thin line under the order lists: the order server, the printer and the sound, each with a
// coloured dot and a short text. Setting an unchanged item repaints nothing.
class TFrDeskStatusLine : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;
    enum TPart { Server = 0, Printer = 1, Sound = 2 };

    explicit TFrDeskStatusLine(QWidget* parent = nullptr);

    void SetItem(TPart part, const TStatusItem& item);
    const TStatusItem& Item(TPart part) const { return FItems[part]; }
    QString Text(TPart part) const;

private:
    struct TSlot {
        QLabel* Dot = nullptr;
        QLabel* Text = nullptr;
    };
    std::array<TSlot, 3> FSlots;
    std::array<TStatusItem, 3> FItems;
};

} // namespace tav::desk
