#pragma once

#include "alerts/SoundPlayer.h"

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tav::alerts {

class TVolumeBar;

// A selectable new-order sound: its file in "Resources/" and the name the owner sees.
struct TAlarmSound {
    QString FileName;
    QString Caption;
};
const std::vector<TAlarmSound>& AlarmSounds();

// The alarm settings: the new-order sound with a preview, the volume, and the alarm switches.
// Every change is stored in the settings at once; the switches are stored when the window closes.
class TFrmAlarmConfig : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 348;
    static constexpr int kHeightWithAssign = 443;
    static constexpr int kHeightWithoutAssign = 366;
    // The row below the switches: "미처리 주문 재알림" and "알림음 시험".
    static constexpr int kWaitingRowHeight = 80;

    explicit TFrmAlarmConfig(QWidget* parent = nullptr);

    // Shows the window modally, centred over `over` when given.
    int ShowConfig(QWidget* over = nullptr);
    // What closing stores: the bits whose "켜짐" side is chosen, hidden switches as loaded.
    int ChosenBits() const;

    QComboBox* SoundList() const { return FSoundList; }
    TVolumeBar* VolumeBar() const { return FVolumeBar; }
    QLabel* PreviewButton() const { return FPreview; }
    QLabel* CloseMark() const { return FCloseMark; }
    const QString& PreviewImage() const { return FPreviewImage; }
    TSoundPlayer& PreviewPlayer() { return FPreviewPlayer; }
    bool IsAssignRowShown() const { return FAssignShown; }
    QSpinBox* ReAlarmBox() const { return FReAlarm; }
    QPushButton* TestSoundButton() const { return FTestSound; }
    // "알림음 시험": the chosen sound once at the chosen volume, in its own player.
    TSoundPlayer& TestPlayer() { return FTestPlayer; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSwitch {
        int Bit = 0;
        QWidget* On = nullptr; // null for the switches never shown
        QWidget* Off = nullptr;
        bool Loaded = false; // the value of a switch never shown
    };

    QWidget* AddOnOffRow(int top, const QString& caption, const QString& onName, const QString& offName,
                         int bit);
    void LoadFromSettings();
    // Shows the "배정 알림" row to owners of rider-carried shops and sizes the window to match.
    void FitHeight();
    void SoundChosen(int index);
    void VolumeMoved(int position);
    void PreviewClicked();
    void PreviewEnded();
    void SetPreviewImage(const QString& name);
    void StoreAndClose();

    QComboBox* FSoundList = nullptr;
    QLabel* FPreview = nullptr;
    QLabel* FCloseMark = nullptr;
    TVolumeBar* FVolumeBar = nullptr;
    QWidget* FAssignRow = nullptr;
    QWidget* FWaitingRow = nullptr;
    QSpinBox* FReAlarm = nullptr;
    QPushButton* FTestSound = nullptr;
    TSoundPlayer FTestPlayer;
    std::vector<TSwitch> FSwitches;
    TSoundPlayer FPreviewPlayer;
    QString FPreviewImage;
    bool FAssignShown = false;
    bool FLoading = false;
};

} // namespace tav::alerts
