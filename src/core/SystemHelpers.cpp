/*
 * Thin wrappers over platform start-up, disk and adapter queries, and the settings' floating-menu
 * switch. They also hold a process-wide wave volume, and one registered listener hears about it
 * each time it is set.
 */
#include "core/SystemHelpers.h"

#include "core/AppInfo.h"
#include "platform/AutoStart.h"
#include "platform/Machine.h"

#include <QCoreApplication>
#include <QMutex>
#include <atomic>

namespace tav {

namespace {
// All ones means both channels are at full volume until the first SetWaveVolume, so
// WaveVolumeFraction starts at 1.0.
std::atomic<quint32> g_waveVolume{0xFFFFFFFFu};
QMutex g_listenerLock;
std::function<void(double)> g_listener;

QString ProgramPath() {
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}
} // namespace

bool IsAutoRunSet() {
    return platform::AutoStartEntryExists(QLatin1String(kAutoRunName));
}

bool SetAutoRun(bool on) {
    return platform::WriteAutoStartEntry(QLatin1String(kAutoRunName), ProgramPath(), on);
}

bool SetFloatingMenuFlag(bool on) {
    if (!AppInfo)
        return false;
    if (on == AppInfo->UseFloatingMenu())
        return false;
    AppInfo->SetUseFloatingMenu(on);
    return true;
}

bool SetWaveVolume(quint32 volume) {
    g_waveVolume.store(volume);
    // The listener is copied under the lock and called outside it. It may therefore call
    // SetWaveVolumeListener itself without blocking on the non-recursive mutex.
    std::function<void(double)> listener;
    {
        QMutexLocker lock(&g_listenerLock);
        listener = g_listener;
    }
    if (listener)
        listener(WaveVolumeFraction());
    return true;
}

double WaveVolumeFraction() {
    const quint32 v = g_waveVolume.load();
    // For example, 0x40008000 gives max(0x8000, 0x4000) = 32768, which is about 0.5.
    const quint32 louder = std::max(v & 0xFFFFu, v >> 16);
    return louder / 65535.0;
}

void SetWaveVolumeListener(std::function<void(double)> listener) {
    QMutexLocker lock(&g_listenerLock);
    g_listener = std::move(listener);
}

qint64 GetFreeDiskSpace(const QString& path) {
    return platform::FreeDiskBytes(path);
}

QString GetMacAddress() {
    return platform::FirstAdapterMacAddress();
}

} // namespace tav
