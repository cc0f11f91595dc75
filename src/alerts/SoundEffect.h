#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace tav::alerts {

// One sound file played by the sound module (libtavdesk-sound.so, Qt Multimedia), which the desk
// opens at its first play: Qt Multimedia and its audio libraries weigh on every start otherwise.
class TSoundEffect {
public:
    enum TStatus { Null, Loading, Ready, Error };

    virtual ~TSoundEffect() = default;
    virtual void SetSource(const QString& path) = 0;
    virtual void SetVolume(double fraction) = 0; // 0 to 1, linear
    virtual void SetLoopCount(int count) = 0;
    virtual TStatus Status() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;

    // Called on the thread of the effect when the status or the playing state has changed.
    std::function<void()> StatusChanged;
    std::function<void()> PlayingChanged;
};

// The module's one entry: puts a new effect into `effect`.
using TMakeSoundEffect = void (*)(std::unique_ptr<TSoundEffect>* effect);
inline constexpr char kSoundModuleFile[] = "libtavdesk-sound.so";
inline constexpr char kMakeSoundEffectName[] = "tav_make_sound_effect";

} // namespace tav::alerts
