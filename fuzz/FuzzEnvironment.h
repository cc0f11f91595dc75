#pragma once

// The process around a fuzz target: Seoul time, a private home, settings and log of its own, a
// clock that stands still, and the Qt application the desk's code expects.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tav::fuzz {

enum class TAppKind { Core, Widgets };

// An object the target keeps for the life of the process and never destroys: libFuzzer ends the
// process with exit(), when Qt's own globals are already gone and destroying an application,
// widget or store would crash in Qt. The returned reference keeps it reachable (no leak).
template <class T, class... TArgs>
T& KeepForProcess(TArgs&&... args) {
    return *std::make_unique<T>(std::forward<TArgs>(args)...).release();
}

// Sets everything up once, from LLVMFuzzerInitialize. Widgets run on the offscreen platform.
void StartEnvironment(int* argc, char*** argv, TAppKind kind);

// The fixed "now" of every target: 2026-12-15 12:00 Seoul time.
QDateTime FuzzNow();
// A private folder for the target's files (on a memory file system where there is one).
QString WorkFolder();

// A seed of the repository's corpora, e.g. "orders/sim-order-1"; empty when it cannot be read.
QByteArray SeedFile(const QString& name);
// Runs the target once on a seed, from LLVMFuzzerInitialize: what a process sets up at its first
// input (windows, pictures, styles, the settings library) is then not timed as an input's.
void RunSeedOnce(const QString& name);

// Writes a file of the target's own; a file that cannot be written ends the run (the harness is broken).
void WriteFileOrAbort(const QString& path, const QByteArray& bytes);
// A new, empty folder below the work folder for one input: the settings library keeps what it read
// of a path, so each input's files get paths of their own.
QString NewInputFolder(const QString& kind);

// The input as it would come over the wire.
QByteArray InputBytes(const uint8_t* data, size_t size);
// The input split at the record separator 0x1E, as in a JSON text sequence: several documents in
// one input. At most `maxRecords`; the rest stays in the last one.
std::vector<QByteArray> SplitRecords(const QByteArray& input, int maxRecords);

// What the request layer lets through to the readers: an answer within the size limit whose JSON
// is nested no deeper than the limit (the layer's own check).
bool PassesRequestLayer(const QByteArray& body);
// The input as an answer body that reached the readers, or nothing when the layer refused it.
std::optional<QByteArray> AnswerBody(const uint8_t* data, size_t size);

// Runs the events the code under test posted (deferred deletes, zero timers, painting).
void DrainEvents();

} // namespace tav::fuzz
