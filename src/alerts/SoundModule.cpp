// The sound module: the desk's sound effects on Qt Multimedia, in a library of its own that the
// desk opens at its first play (SoundPlayer).
#include "alerts/SoundEffect.h"

#include <QSoundEffect>
#include <QUrl>

namespace tav::alerts {
namespace {

// Adapts QSoundEffect to the module's TSoundEffect interface, passing its status and playing
// changes on to the owner's callbacks.
class TQtSoundEffect : public TSoundEffect {
public:
    TQtSoundEffect() {
        // FEffect is the context object, so these connections end with it. An unset callback is
        // just skipped.
        QObject::connect(&FEffect, &QSoundEffect::statusChanged, &FEffect, [this] {
            if (StatusChanged)
                StatusChanged();
        });
        QObject::connect(&FEffect, &QSoundEffect::playingChanged, &FEffect, [this] {
            if (PlayingChanged)
                PlayingChanged();
        });
    }
    // Emptied before FEffect is destroyed, so nothing the owner set is called once destruction has
    // begun.
    ~TQtSoundEffect() override {
        StatusChanged = nullptr;
        PlayingChanged = nullptr;
    }

    void SetSource(const QString& path) override { FEffect.setSource(QUrl::fromLocalFile(path)); }
    void SetVolume(double fraction) override { FEffect.setVolume(float(fraction)); }
    void SetLoopCount(int count) override { FEffect.setLoopCount(count); }
    // Maps the Qt status onto the module's own enum; Error, and any value not listed, come out as
    // Error.
    TStatus Status() const override {
        switch (FEffect.status()) {
        case QSoundEffect::Null:
            return Null;
        case QSoundEffect::Loading:
            return Loading;
        case QSoundEffect::Ready:
            return Ready;
        case QSoundEffect::Error:
            break;
        }
        return Error;
    }
    bool IsPlaying() const override { return FEffect.isPlaying(); }
    void Play() override { FEffect.play(); }
    void Stop() override { FEffect.stop(); }

private:
    QSoundEffect FEffect;
};

} // namespace
} // namespace tav::alerts

// C linkage keeps the name unmangled so the desk can look it up in the library. It replaces
// whatever the caller's pointer held with a new effect.
extern "C" Q_DECL_EXPORT void tav_make_sound_effect(std::unique_ptr<tav::alerts::TSoundEffect>* effect) {
    *effect = std::make_unique<tav::alerts::TQtSoundEffect>();
}
