#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace tav {

// The file of documents the store could not write yet: one record per document, appended, each
// line with its own check, so that a record torn by a crash is dropped alone and not the file.
// A record "stored through n" marks the documents stored since; the file goes once none is left.
// Appending, the file's removal and fsync run on a request worker, in the order they were asked
// for; reading (once, when the store opens) runs where it is called.
//
// A line: 16 hex digits of SHA-256 over the JSON text, a blank, the JSON text, LF.
//   {"seq":7,"at":"2026-12-15T03:00:00Z","doc":"<the document enciphered, Base64>"}
//   {"stored":7}
class TKeptSpool {
public:
    struct TDocument {
        qint64 Seq = 0;
        QDateTime ReceivedAt;
        QString JSON;
    };
    struct TReadResult {
        std::vector<TDocument> Documents; // not yet stored, oldest first
        qint64 LastSeq = 0;               // the highest number any record carries; new ones go above
        int TornRecords = 0;              // dropped: a crash tore them
        bool Converted = false;           // the whole-array file of earlier versions was taken in
        bool Unreadable = false;          // a file could not be read at all (set aside for support)
    };

    // `path`: the spool; `key`: enciphers the documents. The file is made the owner's alone.
    TKeptSpool(QString path, QString key);
    // Waits until what was asked for is written.
    ~TKeptSpool();
    TKeptSpool(const TKeptSpool&) = delete;
    TKeptSpool& operator=(const TKeptSpool&) = delete;

    // Reads the spool, and `oldPath`, the file earlier versions wrote whole (one enciphered JSON
    // array), which is converted into the spool and then removed. Call before anything is queued.
    TReadResult Read(const QString& oldPath);

    // Queued, in this order, for the worker.
    void Append(qint64 seq, const QDateTime& receivedAt, const QString& json);
    void MarkStored(qint64 throughSeq);
    void Remove();

    // Blocks until everything queued so far is on disk (or failed and was logged).
    void Flush();
    // The spool's size on disk, as far as written.
    qint64 Bytes() const { return FBytes.load(); }
    const QString& Path() const { return FPath; }

private:
    struct TOp {
        enum class TKind { Append, Stored, Remove, RemoveOld, Rewrite } Kind;
        qint64 Seq = 0;
        QDateTime ReceivedAt;
        QString Text;                     // the document, or the old file's path
        std::vector<TDocument> Documents; // Rewrite: the whole spool anew
    };
    void Enqueue(TOp op);
    void Drain();
    bool WriteLines(const QByteArray& lines);
    bool Rewrite(const std::vector<TDocument>& documents);
    QByteArray DocumentLine(qint64 seq, const QDateTime& receivedAt, const QString& json) const;
    void SetAside(const QString& path, const QString& why) const;

    const QString FPath;
    const QString FKey;
    std::mutex FMutex;
    std::deque<TOp> FPending;
    bool FDraining = false;
    bool FFailing = false; // the last write failed: logged once until one succeeds
    QFuture<void> FDrain;
    std::atomic<qint64> FBytes{0};
};

} // namespace tav
