/*
 * Plays sound files through effects made by a sound module that is loaded once, on first use. Each
 * player holds at most one effect and drops it in Close before starting another. A volume listener
 * is in place while any player exists, and it passes each volume change to every live player on
 * that player's own thread. The FStarted flag makes sure each play ends in at most one Finished or
 * one Failed. A failure is logged and beeped three times before Failed is emitted.
 */
#include "alerts/SoundPlayer.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/SystemHelpers.h"
#include "platform/Paths.h"
#include "platform/SharedLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <mutex>

namespace tav::alerts {

namespace {

// Live players, so that a volume change reaches the sounds already playing.
QSet<TSoundPlayer*>& LivePlayers() {
    static QSet<TSoundPlayer*> players;
    return players;
}

std::function<void()>& BeepFunction() {
    // The default failure beep; SetBeepFunction replaces it.
    static std::function<void()> beep = [] { QApplication::beep(); };
    return beep;
}

QString& ModuleFile() {
    static QString file = QString::fromLatin1(kSoundModuleFile);
    return file;
}

} // namespace

TMakeSoundEffect SoundModule(QString* error) {
    // The module is opened only once. Its maker, or its failure text, is kept, so every later call
    // gives the same answer.
    static std::once_flag once;
    static TMakeSoundEffect make = nullptr;
    static QString failure;
    std::call_once(once, [] {
        // In the programs' "modules/" folder, which their run path names; it stays open until the end.
        platform::TSharedLibrary module(ModuleFile());
        if (!module.Find(make, kMakeSoundEffectName))
            failure = module.Error();
    });
    if (!make && error)
        *error = failure;
    return make;
}

void SetSoundModuleFile(const QString& fileName) {
    ModuleFile() = fileName;
}

QString SoundFilePath(const QString& fileName) {
    return QDir(platform::ProgramFolder()).filePath(QStringLiteral("Resources/") + fileName);
}

QString NewOrderSoundName() {
    const QString name = AppInfo ? AppInfo->NotiFileName() : QString();
    // Falls back to noti1.wav when there is no AppInfo or no sound is chosen.
    return name.isEmpty() ? QStringLiteral("noti1.wav") : name;
}

void ApplySettingsVolume() {
    if (AppInfo)
        SetWaveVolume(quint32{AppInfo->Volume()} * 65537u);
}

void SetBeepFunction(std::function<void()> beep) {
    // An empty function restores the default, so the stored beep is never left empty.
    BeepFunction() = beep ? std::move(beep) : [] { QApplication::beep(); };
}

TSoundPlayer::TSoundPlayer(QObject* parent) : QObject(parent) {
    // The first live player installs the listener, and the destructor removes it again when the
    // last one goes.
    if (LivePlayers().isEmpty()) {
        // The listener runs on whatever thread changed the volume; hand it to each player's thread.
        SetWaveVolumeListener([](double fraction) {
            for (TSoundPlayer* player : LivePlayers())
                QMetaObject::invokeMethod(player, [player, fraction] {
                    if (player->FEffect)
                        player->FEffect->SetVolume(fraction);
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
    // A missing file returns before Close, so any play already running goes on and nothing is
    // logged.
    if (!QFileInfo(path).isFile())
        return false;
    Close();
    FFileName = path;
    QString moduleError;
    const TMakeSoundEffect make = SoundModule(&moduleError);
    if (!make) {
        // FStarted is set first because Fail does nothing when no play is started. Failed starts
        // still count toward the play count.
        FStarted = true;
        ++FPlayCount;
        Fail(QStringLiteral("Cannot play \"%1\": %2").arg(path, moduleError));
        return false;
    }
    make(&FEffect);
    // These callbacks capture this; Close empties them before it lets the effect go, so they never
    // outlive the player's use of it.
    FEffect->StatusChanged = [this] { OnStatusChanged(); };
    FEffect->PlayingChanged = [this] { OnPlayingChanged(); };
    // The volume is set before the source, so the first sound comes out at the settings' level.
    ApplyVolume();
    FEffect->SetLoopCount(1);
    FEffect->SetSource(path);
    FStarted = true;
    ++FPlayCount;
    // Catches an error that shows as soon as the source is set; a later error arrives through
    // OnStatusChanged.
    if (FEffect->Status() == TSoundEffect::Error) {
        Fail(QStringLiteral("Cannot open \"%1\"").arg(path));
        return false;
    }
    // Plays as soon as the file is loaded.
    FEffect->Play();
    return true;
}

void TSoundPlayer::Close() {
    FStarted = false;
    if (!FEffect)
        return;
    // Moving the effect out leaves FEffect null, and the callbacks are emptied before Stop. Any
    // playing change that Stop causes therefore sends no Finished. The effect is destroyed when
    // this function returns.
    std::unique_ptr<TSoundEffect> effect = std::move(FEffect);
    effect->StatusChanged = nullptr;
    effect->PlayingChanged = nullptr;
    effect->Stop();
    FFileName.clear();
}

bool TSoundPlayer::IsPlaying() const {
    // Loading counts as playing, so a play whose file is still loading already reports true.
    return FEffect && FStarted && (FEffect->IsPlaying() || FEffect->Status() == TSoundEffect::Loading);
}

void TSoundPlayer::OnStatusChanged() {
    if (FEffect && FEffect->Status() == TSoundEffect::Error)
        Fail(QStringLiteral("Cannot play \"%1\"").arg(FFileName));
}

void TSoundPlayer::OnPlayingChanged() {
    // Only the drop from playing to stopped during a started play counts; clearing FStarted makes
    // sure Finished is sent once.
    if (!FEffect || FEffect->IsPlaying() || !FStarted)
        return;
    FStarted = false;
    Q_EMIT Finished();
}

void TSoundPlayer::Fail(const QString& errorText) {
    // Keeps it to one failure per play, even when both the check in Play and a later status change
    // report an error.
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
    // The settings are written to the wave output first, and the fraction read back from it is
    // what the effect gets.
    FEffect->SetVolume(WaveVolumeFraction());
}

} // namespace tav::alerts
