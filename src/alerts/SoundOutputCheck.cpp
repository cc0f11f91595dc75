/*
 * Finds out whether the desk's sound can be heard, using the PulseAudio client pactl.
 * QuerySoundOutput runs get-default-sink and, only if that succeeds, get-sink-mute and
 * get-sink-volume on the sink it named. ReadSoundOutput turns the exit codes and output into one
 * TSoundOutput state. It is kept apart from the process runs, so it can be given answers without
 * running anything.
 */
#include "alerts/SoundOutputCheck.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tav::alerts {

namespace {
// Limit for each wait on pactl: starting, finishing, and the wait after a kill. One run can
// therefore block up to three times this.
constexpr int kPactlLimitMs = 3000;

struct TRun {
    // -1 means the process did not start, timed out or crashed; pactl's own exit codes are never
    // negative.
    int Exit = -1;
    QString Out;
    QString Err;
};

TRun RunPactl(const QString& program, const QStringList& arguments) {
    TRun run;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kPactlLimitMs)) {
        run.Err = process.errorString();
        return run;
    }
    if (!process.waitForFinished(kPactlLimitMs)) {
        // A hung pactl is killed and reaped so that no process is left running after return.
        process.kill();
        process.waitForFinished(kPactlLimitMs);
        run.Err = QStringLiteral("pactl did not answer in time");
        return run;
    }
    // A crash counts as -1, the same as not starting, so ReadSoundOutput treats it as no server.
    run.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.Err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}
} // namespace

QString TSoundOutput::Text() const {
    switch (State) {
    case Ok:
        return QStringLiteral("소리 켜짐 · 볼륨 %1%").arg(VolumePercent);
    case Muted:
        return QStringLiteral("소리가 나지 않습니다 · 음소거");
    case ZeroVolume:
        return QStringLiteral("소리가 나지 않습니다 · 볼륨 0%");
    case NoOutput:
        return QStringLiteral("소리가 나지 않습니다 · 출력 장치 없음");
    case NoServer:
        break;
    }
    return QStringLiteral("소리 확인 불가");
}

// Checks run in order, and the first failure decides the state: no answer, no sink, no mute or
// volume answer, muted, unreadable volume, then zero or not.
TSoundOutput ReadSoundOutput(int sinkExit, const QString& sinkOut, const QString& sinkErr, int muteExit,
                             const QString& muteOut, int volumeExit, const QString& volumeOut) {
    TSoundOutput out;
    if (sinkExit != 0) {
        // pactl says "Connection failure" when no server answers; anything else came from a server.
        const bool noServer = sinkExit < 0 || sinkErr.contains(QStringLiteral("Connection failure")) ||
                              sinkErr.contains(QStringLiteral("Connection refused"));
        out.State = noServer ? TSoundOutput::NoServer : TSoundOutput::NoOutput;
        out.Detail = sinkErr;
        return out;
    }
    // Only the first line of the answer names the sink.
    out.Sink = sinkOut.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (out.Sink.isEmpty() || out.Sink == QStringLiteral("auto_null") ||
        out.Sink == QStringLiteral("@DEFAULT_SINK@")) {
        out.State = TSoundOutput::NoOutput;
        out.Detail = QStringLiteral("no sink");
        return out;
    }
    if (muteExit != 0 || volumeExit != 0) {
        out.State = TSoundOutput::NoOutput;
        out.Detail = QStringLiteral("the default sink does not answer");
        return out;
    }
    // Any "yes" in the answer counts, for example "Mute: yes".
    if (muteOut.contains(QStringLiteral("yes"), Qt::CaseInsensitive)) {
        out.State = TSoundOutput::Muted;
        return out;
    }
    static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
    bool found = false;
    // Takes the loudest channel. For example, an answer showing 50% and 75% for two channels gives
    // 75.
    for (auto it = percent.globalMatch(volumeOut); it.hasNext();) {
        found = true;
        out.VolumePercent = std::max(out.VolumePercent, it.next().captured(1).toInt());
    }
    // With no percentage at all the volume is unknown, so the state falls back to NoServer,
    // meaning nothing is known.
    if (!found) {
        out.State = TSoundOutput::NoServer;
        out.Detail = QStringLiteral("unreadable volume: ") + volumeOut;
        return out;
    }
    out.State = out.VolumePercent == 0 ? TSoundOutput::ZeroVolume : TSoundOutput::Ok;
    return out;
}

TSoundOutput QuerySoundOutput() {
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    // The default TSoundOutput state is NoServer, so a missing pactl reports that nothing is
    // known.
    if (pactl.isEmpty()) {
        TSoundOutput out;
        out.Detail = QStringLiteral("pactl not found");
        return out;
    }
    const TRun sink = RunPactl(pactl, {QStringLiteral("get-default-sink")});
    // If the default sink cannot be read, the mute and volume queries are skipped; -1 is passed
    // for them, and ReadSoundOutput returns before it looks at them.
    if (sink.Exit != 0)
        return ReadSoundOutput(sink.Exit, sink.Out, sink.Err, -1, {}, -1, {});
    // Cut the same way as in ReadSoundOutput, so the sink that is queried is the one that gets
    // reported.
    const QString name = sink.Out.section(QLatin1Char('\n'), 0, 0).trimmed();
    const TRun mute = RunPactl(pactl, {QStringLiteral("get-sink-mute"), name});
    const TRun volume = RunPactl(pactl, {QStringLiteral("get-sink-volume"), name});
    return ReadSoundOutput(sink.Exit, sink.Out, sink.Err, mute.Exit, mute.Out, volume.Exit, volume.Out);
}

} // namespace tav::alerts
