#pragma once

#include "alerts/ColorPulse.h"
#include "alerts/SoundPlayer.h"
#include "store/OrderNotifier.h"

#include <QColor>
#include <QWidget>
#include <memory>

class QLabel;

namespace tav::alerts {

// True when a note of this kind plays "warning.wav" under the `UseSoundAlert` bits: delayed orders
// with bit 4, rider assignments with bit 2, refused actions and waiting orders always.
bool TrayNoteMakesSound(TMessageType kind, int useSoundAlert);

// One tray note: a small always-on-top window with a message, a close mark, its own warning sound
// and, for a refused action, a colour pulse.
class TFrmTrayPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 282;
    static constexpr int kDesignHeight = 84;
    static constexpr int kLabelWidth = 242;
    static inline const QColor kBorderColor{0x36, 0x36, 0x36};
    static inline const QColor kPulseBase{0xFF, 0xFF, 0xFF};
    static inline const QColor kPulseDest{0xFF, 0xBD, 0xBD};

    explicit TFrmTrayPopup(QWidget* parent = nullptr);
    ~TFrmTrayPopup() override;

    // Fills, sizes and shows the note; plays the warning sound where the kind calls for one.
    void ShowTrayMessage(TMessageType AMessageType, const QString& AMessage, const QString& AChannel,
                         const QString& AOrderNo);
    // Closes the note however it was asked to: silences it, ends its pulse and tells the list.
    void CloseNote();

    TMessageType MessageType() const { return FMessageType; }
    const QString& OrderNo() const { return FOrderNo; }
    const QString& Channel() const { return FChannel; }
    QString MessageText() const;
    QColor BackgroundColor() const { return FBackground; }
    const TColorThread* ColorThread() const { return FColorThread.get(); }
    TSoundPlayer& Player() { return FPlayer; }
    QLabel* MessageLabel() const { return FLabel; }
    QLabel* CloseMark() const { return FCloseMark; }

Q_SIGNALS:
    void TextClicked(tav::alerts::TFrmTrayPopup* note);
    void Closed(tav::alerts::TFrmTrayPopup* note);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetBackground(const QColor& color);
    void FitToText();

    TMessageType FMessageType = mtNewOrder;
    QString FOrderNo;
    QString FChannel;
    QString FMessage;
    QColor FBackground = Qt::white;
    QLabel* FLabel = nullptr;
    QLabel* FCloseMark = nullptr;
    TSoundPlayer FPlayer;
    std::unique_ptr<TColorThread> FColorThread;
    bool FClosing = false;
};

} // namespace tav::alerts
