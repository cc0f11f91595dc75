#pragma once

#include "alerts/SoundEffect.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tav::alerts {

// Full path of a sound in the program folder's "Resources/".
QString SoundFilePath(const QString& fileName);
// The new-order sound chosen in the settings, "noti1.wav" when none is.
QString NewOrderSoundName();

// One player of sound files. Every owner of a sound (the main window's alarm, each tray note, the
// settings preview) has its own, so that one sound never cuts another short.
class TSoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit TSoundPlayer(QObject* parent = nullptr);
    ~TSoundPlayer() override;

    // Plays "Resources/<fileName>" once at the settings' volume. A missing file plays nothing and
    // reports nothing; a file the player cannot open or play, or a sound module that cannot be
    // loaded, logs "MediaPlayer Error: " and beeps three times. False when nothing was started.
    bool Play(const QString& fileName);
    // Stops the current play without an end notification, and releases the file.
    void Close();

    bool IsPlaying() const;
    // The file of the current or last play (full path); empty after Close.
    const QString& FileName() const { return FFileName; }
    // How many plays were started, and how many failed, since this player was made.
    int PlayCount() const { return FPlayCount; }
    int ErrorCount() const { return FErrorCount; }

Q_SIGNALS:
    // A play ran to its end (not stopped by Close).
    void Finished();
    // Opening or playing failed; already logged and beeped.
    void Failed(const QString& errorText);

private:
    void OnStatusChanged();
    void OnPlayingChanged();
    void Fail(const QString& errorText);
    void ApplyVolume();

    std::unique_ptr<TSoundEffect> FEffect;
    QString FFileName;
    bool FStarted = false; // a play was asked for and has not ended yet
    int FPlayCount = 0;
    int FErrorCount = 0;
};

// The sound module's maker of effects, the module opened at the first call; null when the module
// cannot be loaded, with the reason in `error` (the same at every call).
TMakeSoundEffect SoundModule(QString* error);
// Names another file for the sound module; only before the first SoundModule() (tests of a module
// that cannot be loaded).
void SetSoundModuleFile(const QString& fileName);

// Sets the desk's wave output to the settings' `Volume` on both channels (as every play does first).
void ApplySettingsVolume();
// The system beep sounded on a playback failure; tests count it. Empty restores the default.
void SetBeepFunction(std::function<void()> beep);

} // namespace tav::alerts
