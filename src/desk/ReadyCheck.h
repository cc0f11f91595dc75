#pragma once

#include "desk/DeskStatus.h"

#include <QTimer>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

namespace tav::desk {

// "영업 준비 점검": one line per thing the desk needs to take orders (the order server with the
// login's token, the clock, the printer, the sound, the disk, the auto-start), each with a coloured
// dot and a text. Not modal: the polls go on while it is open. When every line is green it closes
// by itself 10 seconds later; otherwise it stays until the owner closes it.
class TFrmReadyCheck : public QWidget {
    Q_OBJECT
public:
    enum TLine { lnServer = 0, lnClock, lnPrinter, lnSound, lnDisk, lnAutoStart, kLineCount };
    static constexpr int kAutoCloseMs = 10000;

    explicit TFrmReadyCheck(QWidget* parent = nullptr);

    void SetLine(TLine line, const TStatusItem& item);
    const TStatusItem& Line(TLine line) const { return FItems[line]; }
    bool AllGreen() const;
    // Centred over `over`'s window, shown and raised.
    void Open(QWidget* over);
    bool AutoCloseArmed() const { return FAutoClose.isActive(); }
    QPushButton* TestPrintButton() const { return FTestPrint; }
    QPushButton* TestSoundButton() const { return FTestSound; }
    QPushButton* AutoStartButton() const { return FAutoStart; }

Q_SIGNALS:
    void TestPrintClicked();
    void TestSoundClicked();
    void AutoStartClicked();

private:
    void ArmAutoClose();

    struct TSlot {
        QLabel* Dot = nullptr;
        QLabel* Text = nullptr;
    };
    std::array<TSlot, kLineCount> FSlots;
    std::array<TStatusItem, kLineCount> FItems;
    QPushButton* FTestPrint = nullptr;
    QPushButton* FTestSound = nullptr;
    QPushButton* FAutoStart = nullptr;
    QTimer FAutoClose;
};

} // namespace tav::desk
