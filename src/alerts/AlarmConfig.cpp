/*
 * Builds the frameless modal alarm settings dialog: a sound choice with a preview button, a volume
 * bar, on/off label pairs for the sound alert bits, and a re-alarm spin box with a sound test.
 * Each showing reloads every widget from the shared AppInfo in LoadFromSettings, with FLoading set
 * so the change handlers do not write the loaded values back. The sound, volume and re-alarm
 * minutes are written as soon as they change, while the alert bits are collected from the switches
 * and written in StoreAndClose. Clicks on the labels that act as buttons reach eventFilter, which
 * is installed on each of them. FitHeight shows the assign row only for the qveatout domain and
 * moves the waiting row beneath it.
 */
#include "alerts/AlarmConfig.h"

#include "alerts/DialogFrame.h"
#include "alerts/OnOffPair.h"
#include "alerts/VolumeBar.h"
#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace tav::alerts {

namespace {

constexpr int kTitleHeight = 50;
constexpr int kMargin = 16;
constexpr int kPreviewSize = 38;
const QColor kTitleColor(0x36, 0x36, 0x36);

// Puts a bold caption at the given top of the parent, as wide as the dialog less both margins.
QLabel* Caption(QWidget* parent, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #333333;"));
    label->setGeometry(kMargin, top, TFrmAlarmConfig::kWidth - 2 * kMargin, 22);
    return label;
}

} // namespace

// Built once, on the first call. FileName becomes the combo item's data, and LoadFromSettings
// finds the saved name with findData, so a saved name matching none of these leaves the combo with
// no selection.
const std::vector<TAlarmSound>& AlarmSounds() {
    static const std::vector<TAlarmSound> sounds{
        {QStringLiteral("noti1.wav"), QStringLiteral("모락 주문~")},
        {QStringLiteral("noti2.wav"), QStringLiteral("신나는 마리오")},
        {QStringLiteral("noti3.wav"), QStringLiteral("띵동~")},
        {QStringLiteral("noti4.wav"), QStringLiteral("전화벨")},
    };
    return sounds;
}

TFrmAlarmConfig::TFrmAlarmConfig(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmAlarmConfig"));
    setModal(true);
    // Only a starting size: FitHeight sets the real height before each showing.
    setFixedSize(kWidth, kHeightWithAssign);

    auto* title = new QLabel(QStringLiteral("알림설정"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setGeometry(kMargin, 0, 200, kTitleHeight);

    FCloseMark = new QLabel(QStringLiteral("✕"), this);
    FCloseMark->setObjectName(QStringLiteral("imgClose"));
    FCloseMark->setAlignment(Qt::AlignCenter);
    FCloseMark->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
    FCloseMark->setGeometry(kWidth - kTitleHeight, 0, kTitleHeight, kTitleHeight);
    FCloseMark->setCursor(Qt::PointingHandCursor);
    // The label works as a button: eventFilter takes its left-button release and stores and
    // closes.
    FCloseMark->installEventFilter(this);

    Caption(this, QStringLiteral("알림음 선택"), 66);
    FSoundList = new QComboBox(this);
    FSoundList->setObjectName(QStringLiteral("cbNotiSound"));
    for (const TAlarmSound& sound : AlarmSounds())
        FSoundList->addItem(sound.Caption, sound.FileName);
    FSoundList->setGeometry(kMargin, 92, kWidth - 2 * kMargin - kPreviewSize - 10, kPreviewSize);
    FSoundList->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid #CCCCCC; background: white; "
                                             "color: #333333; font-weight: bold; padding-left: 10px; }"));
    // This also fires while LoadFromSettings sets the index; SoundChosen ignores it through
    // FLoading.
    connect(FSoundList, &QComboBox::currentIndexChanged, this, &TFrmAlarmConfig::SoundChosen);

    FPreview = new QLabel(this);
    FPreview->setObjectName(QStringLiteral("imgPreview"));
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setGeometry(kWidth - kMargin - kPreviewSize, 92, kPreviewSize, kPreviewSize);
    FPreview->setCursor(Qt::PointingHandCursor);
    FPreview->installEventFilter(this);
    SetPreviewImage(QStringLiteral("btn-preview-off"));

    Caption(this, QStringLiteral("알림음 설정"), 146);
    FVolumeBar = new TVolumeBar(this);
    FVolumeBar->setObjectName(QStringLiteral("pgVolume"));
    FVolumeBar->setGeometry(kMargin, 172, kWidth - 2 * kMargin, 30);
    connect(FVolumeBar, &TVolumeBar::Moved, this, &TFrmAlarmConfig::VolumeMoved);

    AddOnOffRow(220, QStringLiteral("새로운 주문 알림"), QStringLiteral("pnAlarmOn"),
                QStringLiteral("pnAlarmOff"), SoundNewOrder);
    // Only this row is kept, because FitHeight hides it outside the qveatout domain.
    FAssignRow = AddOnOffRow(297, QStringLiteral("배정 알림"), QStringLiteral("pnAssignOn"),
                             QStringLiteral("pnAssignOff"), SoundRiderAssigned);
    // Switches the window never shows: their bits pass through as loaded.
    for (int bit : {SoundPickUp, SoundAgencyMessage, SoundRiderMessage})
        FSwitches.push_back(TSwitch{bit, nullptr, nullptr, false});

    // Orders left waiting ring again after this many minutes (0: never); the sound test beside it.
    FWaitingRow = new QWidget(this);
    // Top 0 is temporary; FitHeight moves the row under the last row shown.
    FWaitingRow->setGeometry(0, 0, kWidth, kWaitingRowHeight);
    Caption(FWaitingRow, QStringLiteral("미처리 주문 재알림"), 0)->move(kMargin, 0);
    FReAlarm = new QSpinBox(FWaitingRow);
    FReAlarm->setObjectName(QStringLiteral("edReAlarm"));
    FReAlarm->setRange(0, TAppInfo::kMaxReAlarmMinutes);
    FReAlarm->setSuffix(QStringLiteral("분 후"));
    FReAlarm->setSpecialValueText(QStringLiteral("끄기"));
    FReAlarm->setGeometry(kMargin, 26, 140, 40);
    // setValue in LoadFromSettings fires this too, and FLoading keeps it from writing the loaded
    // value back. The value 0 shows the special text instead of a number.
    connect(FReAlarm, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (!FLoading && AppInfo)
            AppInfo->SetReAlarmMinutes(minutes);
    });
    FTestSound = new QPushButton(QStringLiteral("알림음 시험"), FWaitingRow);
    FTestSound->setObjectName(QStringLiteral("btnTestSound"));
    FTestSound->setGeometry(kWidth - kMargin - 140, 26, 140, 40);
    connect(FTestSound, &QPushButton::clicked, this, [this] {
        PrintLog(3, QStringLiteral("btnTestSound is Clicked"));
        FTestPlayer.Play(NewOrderSoundName());
    });
    // The test sound has a player of its own that closes itself when done, so it never changes the
    // preview button's state.
    connect(&FTestPlayer, &TSoundPlayer::Finished, &FTestPlayer, &TSoundPlayer::Close);

    connect(&FPreviewPlayer, &TSoundPlayer::Finished, this, &TFrmAlarmConfig::PreviewEnded);
    connect(&FPreviewPlayer, &TSoundPlayer::Failed, this,
            [this] { SetPreviewImage(QStringLiteral("btn-preview-off")); });
}

// Adds a row with a caption and two half-width labels, on at the left and off at the right,
// recording both in a switch for the given bit. The row is returned so a caller can hide it. The
// half is integer division, so an odd inner width leaves one pixel free at the right.
QWidget* TFrmAlarmConfig::AddOnOffRow(int top, const QString& caption, const QString& onName,
                                      const QString& offName, int bit) {
    auto* row = new QWidget(this);
    row->setGeometry(0, top, kWidth, 70);
    auto* label = Caption(row, caption, 0);
    label->move(kMargin, 0);
    const int half = (kWidth - 2 * kMargin) / 2;
    TSwitch sw{bit, nullptr, nullptr, false};
    for (int side = 0; side < 2; ++side) {
        auto* panel = new QLabel(side == 0 ? QStringLiteral("켜짐") : QStringLiteral("꺼짐"), row);
        panel->setObjectName(side == 0 ? onName : offName);
        panel->setAlignment(Qt::AlignCenter);
        QFont font = panel->font();
        font.setBold(true);
        panel->setFont(font);
        panel->setGeometry(kMargin + side * half, 26, half, 40);
        panel->setCursor(Qt::PointingHandCursor);
        panel->installEventFilter(this);
        (side == 0 ? sw.On : sw.Off) = panel;
    }
    FSwitches.push_back(sw);
    return row;
}

void TFrmAlarmConfig::FitHeight() {
    // With no AppInfo the assign row counts as hidden.
    FAssignShown = AppInfo && AppInfo->UserInfo().ActiveDomain() == QLatin1String("qveatout");
    FAssignRow->setVisible(FAssignShown);
    const int height = FAssignShown ? kHeightWithAssign : kHeightWithoutAssign;
    // The waiting row starts 70 pixels above the chosen height, and the dialog grows by
    // kWaitingRowHeight to hold it.
    FWaitingRow->move(0, height - 70);
    setFixedSize(kWidth, height + kWaitingRowHeight);
}

int TFrmAlarmConfig::ShowConfig(QWidget* over) {
    // Centred with the height it is about to show, not the height of its last showing.
    FitHeight();
    // FitHeight must run first so the dialog is centred with the height it is about to show;
    // showEvent then loads the settings again before the dialog appears.
    CentreOver(this, over);
    return exec();
}

void TFrmAlarmConfig::showEvent(QShowEvent* event) {
    // Reloads before the base show, so values changed elsewhere since the last showing appear as
    // soon as the dialog opens.
    LoadFromSettings();
    QDialog::showEvent(event);
}

void TFrmAlarmConfig::LoadFromSettings() {
    FLoading = true;
    // A set bit means that alert is on. For example, bits holding SoundNewOrder and SoundPickUp
    // show the new-order pair as on and mark the hidden pick-up switch Loaded.
    const int bits = AppInfo ? AppInfo->UseSoundAlert() : 0;
    for (TSwitch& sw : FSwitches) {
        sw.Loaded = (bits & sw.Bit) != 0;
        if (sw.On)
            ShowOnOffPair(sw.Loaded, sw.On, sw.Off);
    }
    FitHeight();
    FReAlarm->setValue(AppInfo ? AppInfo->ReAlarmMinutes() : 0);
    FVolumeBar->SetPosition(AppInfo ? AppInfo->Volume() : 0);
    const QString noti = AppInfo ? AppInfo->NotiFileName() : QString();
    // A name that is not found gives index -1, so the combo shows nothing; SoundChosen ignores the
    // change while FLoading is set.
    FSoundList->setCurrentIndex(FSoundList->findData(noti));
    SetPreviewImage(FPreviewPlayer.IsPlaying() ? QStringLiteral("btn-preview-on")
                                               : QStringLiteral("btn-preview-off"));
    FLoading = false;
}

int TFrmAlarmConfig::ChosenBits() const {
    int bits = 0;
    for (const TSwitch& sw : FSwitches) {
        // Shown switches take the panel now selected; hidden ones, with no labels, give back the
        // loaded value, so bits the dialog cannot show are stored unchanged.
        const bool on = sw.On ? IsOnOffPanelSelected(sw.On) : sw.Loaded;
        if (on)
            bits += sw.Bit;
    }
    return bits;
}

void TFrmAlarmConfig::SoundChosen(int index) {
    // The index is negative when the combo has no selection.
    if (FLoading || index < 0 || !AppInfo)
        return;
    AppInfo->SetNotiFileName(FSoundList->itemData(index).toString());
}

void TFrmAlarmConfig::VolumeMoved(int position) {
    // Written on every move of the bar, not held until close like the switch bits.
    if (AppInfo)
        AppInfo->SetVolume(static_cast<quint16>(position));
}

void TFrmAlarmConfig::PreviewClicked() {
    // The button toggles. It shows the stop mark only when Play reports success; a later failure
    // resets it through the Failed connection.
    if (FPreviewPlayer.IsPlaying()) {
        FPreviewPlayer.Close();
        SetPreviewImage(QStringLiteral("btn-preview-off"));
        return;
    }
    if (FPreviewPlayer.Play(NewOrderSoundName()))
        SetPreviewImage(QStringLiteral("btn-preview-on"));
}

void TFrmAlarmConfig::PreviewEnded() {
    // The player is closed only if it has stopped; the button goes back to play either way.
    if (!FPreviewPlayer.IsPlaying())
        FPreviewPlayer.Close();
    SetPreviewImage(QStringLiteral("btn-preview-off"));
}

void TFrmAlarmConfig::SetPreviewImage(const QString& name) {
    FPreviewImage = name;
    // Only the exact name btn-preview-on shows the stop mark; any other name shows the play mark.
    const bool on = name == QLatin1String("btn-preview-on");
    // A round button: a play mark while silent, a stop mark while the preview sounds.
    FPreview->setText(on ? QStringLiteral("■") : QStringLiteral("▶"));
    FPreview->setStyleSheet(QStringLiteral("border-radius: %1px; color: white; background-color: %2;")
                                .arg(kPreviewSize / 2)
                                .arg(on ? QStringLiteral("#44C0B7") : QStringLiteral("#8A898F")));
}

// Reached from the close mark, Escape and closeEvent. It also stops the preview, so no sound goes
// on after the dialog is closed. done runs only while the dialog is visible.
void TFrmAlarmConfig::StoreAndClose() {
    if (AppInfo)
        AppInfo->SetUseSoundAlert(ChosenBits());
    FPreviewPlayer.Close();
    SetPreviewImage(QStringLiteral("btn-preview-off"));
    if (isVisible())
        done(QDialog::Accepted);
}

void TFrmAlarmConfig::keyPressEvent(QKeyEvent* event) {
    // Escape saves and accepts instead of QDialog's default reject, so leaving with Escape keeps
    // the changes.
    if (event->key() == Qt::Key_Escape) {
        StoreAndClose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmAlarmConfig::closeEvent(QCloseEvent* event) {
    StoreAndClose();
    QDialog::closeEvent(event);
}

void TFrmAlarmConfig::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, 0, width(), kTitleHeight), kTitleColor);
}

bool TFrmAlarmConfig::eventFilter(QObject* watched, QEvent* event) {
    // Only left-button releases act as clicks; presses and other buttons pass to the base filter.
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    if (watched == FCloseMark) {
        StoreAndClose();
        return true;
    }
    if (watched == FPreview) {
        PreviewClicked();
        return true;
    }
    for (const TSwitch& sw : FSwitches) {
        // A click only selects that side of the pair; the bits are stored when the dialog closes.
        // Hidden switches have no labels, so they are skipped.
        if (sw.On && (watched == sw.On || watched == sw.Off)) {
            PrintLog(3, watched->objectName() + QStringLiteral(" is Clicked."));
            ShowOnOffPair(watched == sw.On, sw.On, sw.Off);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tav::alerts
