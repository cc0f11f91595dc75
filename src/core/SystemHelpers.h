#pragma once

#include <QString>
#include <functional>

namespace tav {

// Name of the start-with-the-system entry.
inline constexpr const char* kAutoRunName = "TaveloOrder";

bool IsAutoRunSet();
// Writes or removes the entry for this program; false when the entry's place cannot be used.
bool SetAutoRun(bool on);
// Turns the settings' floating-button switch; true exactly when it changed.
bool SetFloatingMenuFlag(bool on);

// The desk-wide sound volume: low 16 bits left channel, high 16 bits right channel
// (callers pass Volume * 65537). Sound players apply it; true when it was taken.
bool SetWaveVolume(quint32 volume);
// The current desk-wide volume as a fraction 0..1 (the louder channel).
double WaveVolumeFraction();
// Called on every volume change (one listener, the sound subsystem); empty to detach.
void SetWaveVolumeListener(std::function<void(double)> listener);

qint64 GetFreeDiskSpace(const QString& path);
QString GetMacAddress();

} // namespace tav
