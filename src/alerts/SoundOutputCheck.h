#pragma once

#include <QString>

namespace tav::alerts {

// What the sound server says of the output the desk plays to. Qt Multimedia only knows whether a
// device exists; mute and volume come from the PulseAudio (or PipeWire-Pulse) server through
// `pactl`.
struct TSoundOutput {
    enum TState {
        Ok,
        Muted,
        ZeroVolume,
        NoOutput, // no sink, or only the server's stand-in "auto_null"
        NoServer, // no sound server answered (or no `pactl`): nothing is known
    };
    TState State = NoServer;
    QString Sink;
    int VolumePercent = 0; // the loudest channel
    QString Detail;        // for the log: what failed

    // The status line's short Korean text.
    QString Text() const;
};

// Reads the answers of `pactl get-default-sink`, `get-sink-mute` and `get-sink-volume` (with their
// exit codes and the first command's error output).
TSoundOutput ReadSoundOutput(int sinkExit, const QString& sinkOut, const QString& sinkErr, int muteExit,
                             const QString& muteOut, int volumeExit, const QString& volumeOut);

// Asks the sound server now; runs `pactl` (the environment's PULSE_SERVER / XDG_RUNTIME_DIR decide
// which server). Blocks for at most a few seconds: call it on a worker thread.
TSoundOutput QuerySoundOutput();

} // namespace tav::alerts
