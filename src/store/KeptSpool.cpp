/*
 * Keeps the documents not yet stored in an append-only file: one line per record, each with its
 * own SHA-256 check, each document enciphered. Read runs once at open. It verifies every line,
 * drops torn trailing lines, sets aside a copy when earlier lines are damaged, leaves out
 * documents at or below the highest "stored" mark, and takes in the older whole-array file. It
 * queues a rewrite when anything was dropped or converted. Append, MarkStored and Remove only
 * queue a TOp under FMutex. Enqueue starts one Drain on the worker when none runs, and Drain
 * writes each batch's lines with one fsync. A failed batch goes back to the queue's front and is
 * retried with the next change or in the destructor.
 */
#include "store/KeptSpool.h"

#include "core/AsyncStep.h"
#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/TimeText.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace tav {

namespace {

// The number of hex digits of the SHA-256 digest kept as a line's check. CheckedRecord expects the
// blank at exactly this index.
constexpr int kCheckLength = 16;

// Compared byte for byte, so a line written by CheckedLine passes only if its JSON text is
// unchanged.
QByteArray Check(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(kCheckLength);
}

// The check covers the dumped text without its LF, which matches Read splitting lines on '\n'
// before checking them.
QByteArray CheckedLine(const nlohmann::ordered_json& record) {
    const QByteArray text = QByteArray::fromStdString(record.dump());
    return Check(text) + ' ' + text + '\n';
}

// The record of a line whose check holds; a discarded value otherwise.
nlohmann::ordered_json CheckedRecord(const QByteArray& line) {
    // A line needs at least one JSON byte after the check and its blank. An empty line, a line of
    // 17 bytes or fewer, or a line with another byte at index 16 counts as bad.
    if (line.size() <= kCheckLength + 1 || line.at(kCheckLength) != ' ')
        return nlohmann::ordered_json::value_t::discarded;
    const QByteArray text = line.mid(kCheckLength + 1);
    // A write cut short leaves text whose hash no longer matches the prefix, so it is marked
    // discarded rather than parsed in part.
    if (Check(text) != line.left(kCheckLength))
        return nlohmann::ordered_json::value_t::discarded;
    const nlohmann::ordered_json record = ParseJson(text);
    // Valid JSON that is not an object also counts as bad, so the later contains() and value()
    // calls only see objects.
    return record.is_object() ? record : nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
}

// A document whose "at" cannot be converted keeps its place, with the time of reading as its
// arrival time.
QDateTime ReceivedAtOf(const nlohmann::ordered_json& record) {
    try {
        return IsoUtcToLocal(JsonPairText(record, "at"));
    } catch (const TConvertError&) {
        return platform::Now();
    }
}

// flush() only hands Qt's buffer to the OS, and fsync then waits for the disk. Both must succeed
// for the write to count.
bool SyncFile(QFileDevice& file) {
    return file.flush() && ::fsync(file.handle()) == 0;
}

} // namespace

TKeptSpool::TKeptSpool(QString path, QString key) : FPath(std::move(path)), FKey(std::move(key)) {}

// Waits for a running drain first, so the check of FPending below sees what that drain left.
TKeptSpool::~TKeptSpool() {
    Flush();
    {
        // What failed before is tried once more, here, before the documents' last copy goes.
        std::unique_lock<std::mutex> lock(FMutex);
        // Runs only when no drain runs. A batch that failed earlier sits in FPending with
        // FDraining false, and gets one last try here, on this thread.
        if (!FPending.empty() && !FDraining) {
            FDraining = true;
            // Released before Drain because Drain takes FMutex itself.
            lock.unlock();
            Drain();
        }
    }
    // Whatever Drain put back is still pending here. It can only be logged.
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FPending.empty())
        PrintLog(0, QStringLiteral("KeptSpool: %1 change(s) of ").arg(FPending.size()) + FPath +
                        QStringLiteral(" could not be written"));
}

// Copies rather than moves, so the damaged spool stays in place for Read's queued rewrite to
// replace. The copy's name ends in the local time to the second.
void TKeptSpool::SetAside(const QString& path, const QString& why) const {
    const QString aside =
        path + QStringLiteral(".damaged-") + platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::copy(path, aside);
    PrintLog(0, QStringLiteral("KeptSpool: ") + why + QStringLiteral(" in ") + path +
                    QStringLiteral("; a copy is kept as ") + aside);
}

// Documents are gathered in a map keyed by seq. A seq written twice keeps its last record, and the
// result comes out in ascending seq.
TKeptSpool::TReadResult TKeptSpool::Read(const QString& oldPath) {
    TReadResult result;
    std::map<qint64, TDocument> documents;
    qint64 storedThrough = 0;
    bool rewrite = false;
    // An empty oldPath means no old file is looked for.
    const bool oldExists = !oldPath.isEmpty() && QFileInfo::exists(oldPath);
    QFile file(FPath);
    // The spool is deleted without being read, and LastSeq stays 0. The old file's documents are
    // then numbered from 1.
    if (oldExists && file.exists()) {
        // A conversion the last run did not finish: the old file still holds every document.
        file.remove();
    } else if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            PrintLog(0, QStringLiteral("KeptSpool: cannot read ") + FPath + QStringLiteral(" - ") +
                            file.errorString());
            result.Unreadable = true;
            return result;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // FBytes starts as the file's size as read, before any repair.
        FBytes = bytes.size();
        QList<QByteArray> lines = bytes.split('\n');
        // A file ending in LF splits into a trailing empty element, which is removed so it is not
        // taken for a torn record. An empty line in the middle stays and counts as damaged.
        if (lines.last().isEmpty())
            lines.removeLast();
        std::vector<nlohmann::ordered_json> records;
        for (const QByteArray& line : lines)
            records.push_back(CheckedRecord(line));
        // Bad records after the last good one are the end of a write the program did not finish
        // (torn); a bad record before a good one is damage.
        const auto lastGood = std::find_if(records.rbegin(), records.rend(),
                                           [](const auto& record) { return !record.is_discarded(); });
        // Counted from the end. For good, bad, good, bad, bad, this gives 2 torn, and the middle
        // bad record is left for the damage count. With no good record, every line counts as torn.
        result.TornRecords = int(std::distance(records.rbegin(), lastGood));
        records.resize(records.size() - size_t(result.TornRecords));
        int damaged = 0;
        for (const nlohmann::ordered_json& record : records) {
            if (record.is_discarded()) {
                ++damaged;
                continue;
            }
            if (record.contains("stored")) {
                // The highest "stored" seq wins whatever the line order. It also raises LastSeq,
                // so numbers handed out later start above it.
                storedThrough = std::max<qint64>(storedThrough, record.value("stored", 0LL));
                result.LastSeq = std::max(result.LastSeq, storedThrough);
                continue;
            }
            const qint64 seq = record.value("seq", 0LL);
            // A record with no positive seq, or whose document deciphers to empty text, is counted
            // as damaged, not torn.
            const QString json = DecryptString(JsonPairText(record, "doc"), FKey);
            if (seq <= 0 || json.isEmpty()) {
                ++damaged;
                continue;
            }
            result.LastSeq = std::max(result.LastSeq, seq);
            // A later record with the same seq replaces the earlier one.
            documents[seq] = {seq, ReceivedAtOf(record), json};
        }
        if (damaged > 0)
            SetAside(FPath, QStringLiteral("%1 damaged record(s) skipped").arg(damaged));
        if (result.TornRecords > 0)
            PrintLog(0, QStringLiteral("KeptSpool: %1 torn last record(s) of ").arg(result.TornRecords) +
                            FPath + QStringLiteral(" dropped (the program ended while writing them)"));
        // The spool is rewritten only to drop bad lines. A file that read cleanly stays as it is,
        // stored marks included.
        rewrite = damaged > 0 || result.TornRecords > 0;
    }
    // Documents at or below the stored mark are left out. Seq 5, 6 and 7 with stored 6 leave only
    // 7.
    for (auto& [seq, document] : documents)
        if (seq > storedThrough)
            result.Documents.push_back(std::move(document));

    if (oldExists) {
        // Earlier versions wrote the documents whole, as one enciphered JSON array.
        QFile old(oldPath);
        const bool opened = old.open(QIODevice::ReadOnly);
        // A file that cannot be opened or parsed gives a value that is not an array, which takes
        // the unreadable branch below.
        const nlohmann::ordered_json list = opened ? ParseJson(old.readAll()) : nlohmann::ordered_json();
        old.close();
        std::vector<TDocument> converted;
        bool readable = list.is_array();
        for (const auto& entry : readable ? list : nlohmann::ordered_json::array()) {
            const QString json = DecryptString(JsonPairText(entry, "doc"), FKey);
            if (json.isEmpty()) {
                // One entry that does not decipher makes the whole old file unreadable. None of
                // its documents are taken, so no partial conversion is made.
                readable = false;
                break;
            }
            // Numbered after everything in the spool. With LastSeq 7 and three entries, they
            // become 8, 9 and 10, in array order.
            converted.push_back({result.LastSeq + qint64(converted.size()) + 1, ReceivedAtOf(entry), json});
        }
        if (readable) {
            result.LastSeq += qint64(converted.size());
            for (TDocument& document : converted)
                result.Documents.push_back(std::move(document));
            result.Converted = true;
            rewrite = true;
        } else {
            // Not ours to guess at: set aside for support, like a damaged database.
            const QString aside = oldPath + QStringLiteral(".damaged-") +
                                  platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // Renamed rather than copied, so the next Read does not find the old file again. The
            // spool is left as read.
            QFile::rename(oldPath, aside);
            PrintLog(0, QStringLiteral("KeptSpool: unreadable ") + oldPath + QStringLiteral(" kept as ") +
                            aside);
            result.Unreadable = true;
        }
    }
    // The rewrite holds exactly the documents to keep, so torn, damaged and stored records leave
    // the file. The old file's removal is queued after it, and Drain stops at a failed rewrite, so
    // the old file goes only once its documents are in the spool.
    if (rewrite) {
        Enqueue({TOp::TKind::Rewrite, 0, {}, {}, result.Documents});
        if (result.Converted)
            Enqueue({TOp::TKind::RemoveOld, 0, {}, oldPath, {}});
    }
    return result;
}

void TKeptSpool::Append(qint64 seq, const QDateTime& receivedAt, const QString& json) {
    Enqueue({TOp::TKind::Append, seq, receivedAt, json, {}});
}

void TKeptSpool::MarkStored(qint64 throughSeq) {
    Enqueue({TOp::TKind::Stored, throughSeq, {}, {}, {}});
}

void TKeptSpool::Remove() {
    Enqueue({TOp::TKind::Remove, 0, {}, {}, {}});
}

// At most one drain is started at a time. A running drain sees the new op because it checks
// FPending under the same mutex before it stops.
void TKeptSpool::Enqueue(TOp op) {
    std::lock_guard<std::mutex> lock(FMutex);
    FPending.push_back(std::move(op));
    if (FDraining)
        return;
    FDraining = true;
    // FDrain is replaced under the lock that Flush reads it under.
    FDrain = RunOnWorker([this] { Drain(); });
}

// Copies the future under the lock and waits outside it, so the worker, which needs FMutex to
// finish, is not blocked. A drain started after this copy is not waited for.
void TKeptSpool::Flush() {
    QFuture<void> drain;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        drain = FDrain;
    }
    drain.waitForFinished();
}

// A record holds the seq, the arrival time as UTC ISO text and the document enciphered with FKey,
// with its CRLFs removed so it stays on one line.
QByteArray TKeptSpool::DocumentLine(qint64 seq, const QDateTime& receivedAt, const QString& json) const {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["seq"] = seq;
    record["at"] = LocalToIsoUtc(receivedAt).toStdString();
    // The documents carry the customer's phone and address: enciphered like the database.
    record["doc"] = EncryptString(json, FKey).remove(QStringLiteral("\r\n")).toStdString();
    return CheckedLine(record);
}

// Opened read-write so the last byte can be inspected. The file is created when missing.
bool TKeptSpool::WriteLines(const QByteArray& lines) {
    QFile file(FPath);
    if (!file.open(QIODevice::ReadWrite)) {
        if (!FFailing)
            PrintLog(0, QStringLiteral("KeptSpool: cannot open ") + FPath + QStringLiteral(" - ") +
                            file.errorString() + QStringLiteral("; the documents stay in memory"));
        return false;
    }
    // Set before the first bytes are written, so a file created here is owner-only from the start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray out;
    // A record torn by an earlier crash is ended first, so that it stays a line of its own.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        out = "\n";
    out += lines;
    // The check above moved the position, so the write seeks to the end again. Success needs every
    // byte written and synced.
    const bool written = file.seek(file.size()) && file.write(out) == out.size() && SyncFile(file);
    if (!written && !FFailing)
        PrintLog(0, QStringLiteral("KeptSpool: cannot write ") + FPath + QStringLiteral(" - ") +
                        file.errorString() + QStringLiteral("; the documents stay in memory"));
    // Taken even on failure, so Bytes reports what a partial write left.
    FBytes = file.size();
    return written;
}

// QSaveFile writes to a temporary file and renames it over the spool only at commit. An
// interrupted rewrite leaves the previous spool in place.
bool TKeptSpool::Rewrite(const std::vector<TDocument>& documents) {
    // No documents means no file. A spool that is already missing counts as removed.
    if (documents.empty())
        return !QFileInfo::exists(FPath) || QFile::remove(FPath);
    QByteArray lines;
    for (const TDocument& document : documents)
        lines += DocumentLine(document.Seq, document.ReceivedAt, document.JSON);
    QSaveFile file(FPath);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The temporary file is synced before commit renames it into place.
        written = file.write(lines) == lines.size() && SyncFile(file) && file.commit();
    }
    if (!written && !FFailing)
        PrintLog(0, QStringLiteral("KeptSpool: cannot write ") + FPath + QStringLiteral(" - ") +
                        file.errorString() + QStringLiteral("; the documents stay in memory"));
    if (written)
        FBytes = lines.size();
    return written;
}

// Each pass takes the whole queue as one batch. Ops queued during a pass go to the next one, and
// the loop ends only on an empty queue or a failure.
void TKeptSpool::Drain() {
    for (;;) {
        std::vector<TOp> batch;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FPending.empty()) {
                FDraining = false;
                return;
            }
            batch.assign(std::make_move_iterator(FPending.begin()), std::make_move_iterator(FPending.end()));
            FPending.clear();
        }
        // Records are gathered and written with one sync; a removal or rewrite writes what came
        // before it first.
        QByteArray lines;
        bool ok = true;
        for (const TOp& op : batch) {
            switch (op.Kind) {
            case TOp::TKind::Append:
                lines += DocumentLine(op.Seq, op.ReceivedAt, op.Text);
                break;
            case TOp::TKind::Stored: {
                nlohmann::ordered_json record = nlohmann::ordered_json::object();
                record["stored"] = op.Seq;
                lines += CheckedLine(record);
                break;
            }
            case TOp::TKind::Remove:
                lines.clear(); // what the file would have said is moot once it goes
                // A missing file counts as removed.
                ok = !QFileInfo::exists(FPath) || QFile::remove(FPath);
                if (ok)
                    FBytes = 0;
                break;
            case TOp::TKind::Rewrite:
                lines.clear(); // the rewrite holds every document there is
                ok = Rewrite(op.Documents);
                break;
            case TOp::TKind::RemoveOld:
                // Lines gathered before this point are written before the old file goes.
                // std::exchange empties the buffer so they are not written again at the end.
                ok = (lines.isEmpty() || WriteLines(std::exchange(lines, {}))) &&
                     (!QFileInfo::exists(op.Text) || QFile::remove(op.Text));
                break;
            }
            if (!ok)
                break;
        }
        // What is left of the batch goes out in one open, one write and one fsync.
        if (ok && !lines.isEmpty())
            ok = WriteLines(lines);
        if (!ok) {
            // Tried again, from the batch's start, when the next change comes: every step of it
            // gives the same file when repeated.
            std::lock_guard<std::mutex> lock(FMutex);
            // FFailing keeps the write and open failures from being logged again until a batch
            // succeeds.
            FFailing = true;
            // The failed batch goes ahead of anything queued meanwhile, which keeps the order
            // asked for. Document lines repeated by a retry collapse on reading, because Read keys
            // documents by seq.
            FPending.insert(FPending.begin(), std::make_move_iterator(batch.begin()),
                            std::make_move_iterator(batch.end()));
            // No drain is started here. The retry waits for the next Enqueue or the destructor.
            FDraining = false;
            return;
        }
        // Cleared only after a whole batch has been written.
        FFailing = false;
    }
}

} // namespace tav
