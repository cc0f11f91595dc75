#include "alerts/SoundPlayer.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/SystemHelpers.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSoundEffect>
#include <QUrl>

namespace tav::alerts {

namespace {

// Live players, so that a volume change reaches the sounds already playing.
QSet<TSoundPlayer*>& LivePlayers() {
    static QSet<TSoundPlayer*> players;
    return players;
}

std::function<void()>& BeepFunction() {
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

} // namespace

QString SoundFilePath(const QString& fileName) {
    return QDir(platform::ProgramFolder()).filePath(QStringLiteral("Resources/") + fileName);
}

QString NewOrderSoundName() {
    const QString name = AppInfo ? AppInfo->NotiFileName() : QString();
    return name.isEmpty() ? QStringLiteral("noti1.wav") : name;
}

void ApplySettingsVolume() {
    if (AppInfo)
        SetWaveVolume(quint32{AppInfo->Volume()} * 65537u);
}

void SetBeepFunction(std::function<void()> beep) {
    BeepFunction() = beep ? std::move(beep) : [] { QApplication::beep(); };
}

TSoundPlayer::TSoundPlayer(QObject* parent) : QObject(parent) {
    if (LivePlayers().isEmpty()) {
        // The listener runs on whatever thread changed the volume; hand it to each player's thread.
        SetWaveVolumeListener([](double fraction) {
            for (TSoundPlayer* player : LivePlayers())
                QMetaObject::invokeMethod(player, [player, fraction] {
                    if (player->FEffect)
                        player->FEffect->setVolume(fraction);
                });
        });
    }
    LivePlayers().insert(this);
}

TSoundPlayer::~TSoundPlayer() {
    Close();
    LivePlayers().remove(this);
    if (LivePlayers().isEmpty())
        SetWaveVolumeListener({});
}

bool TSoundPlayer::Play(const QString& fileName) {
    const QString path = SoundFilePath(fileName);
    if (!QFileInfo(path).isFile())
        return false;
    Close();
    FFileName = path;
    FEffect = std::make_unique<QSoundEffect>();
    connect(FEffect.get(), &QSoundEffect::statusChanged, this, &TSoundPlayer::OnStatusChanged);
    connect(FEffect.get(), &QSoundEffect::playingChanged, this, &TSoundPlayer::OnPlayingChanged);
    ApplyVolume();
    FEffect->setLoopCount(1);
    FEffect->setSource(QUrl::fromLocalFile(path));
    FStarted = true;
    ++FPlayCount;
    if (FEffect->status() == QSoundEffect::Error) {
        Fail(QStringLiteral("Cannot open \"%1\"").arg(path));
        return false;
    }
    // Plays as soon as the file is loaded.
    FEffect->play();
    return true;
}

void TSoundPlayer::Close() {
    FStarted = false;
    if (!FEffect)
        return;
    std::unique_ptr<QSoundEffect> effect = std::move(FEffect);
    effect->disconnect(this);
    effect->stop();
    FFileName.clear();
}

bool TSoundPlayer::IsPlaying() const {
    return FEffect && FStarted && (FEffect->isPlaying() || FEffect->status() == QSoundEffect::Loading);
}

void TSoundPlayer::OnStatusChanged() {
    if (FEffect && FEffect->status() == QSoundEffect::Error)
        Fail(QStringLiteral("Cannot play \"%1\"").arg(FFileName));
}

void TSoundPlayer::OnPlayingChanged() {
    if (!FEffect || FEffect->isPlaying() || !FStarted)
        return;
    FStarted = false;
    Q_EMIT Finished();
}

void TSoundPlayer::Fail(const QString& errorText) {
    if (!FStarted)
        return;
    FStarted = false;
    ++FErrorCount;
    PrintLog(13, QStringLiteral("MediaPlayer Error: ") + errorText);
    for (int i = 0; i < 3; ++i)
        BeepFunction()();
    Q_EMIT Failed(errorText);
}

void TSoundPlayer::ApplyVolume() {
    ApplySettingsVolume();
    FEffect->setVolume(WaveVolumeFraction());
}

} // namespace tav::alerts
