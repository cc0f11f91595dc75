// Documents the store could not write: kept in memory and in a file beside the database until a
// later try stores them, in the order the server handed them over.
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "store/DBHandler.h"
#include "store/DBStatements.h"
#include "store/KeptSpool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

namespace tav {

namespace {

QString TranIdOf(const QString& json) {
    const nlohmann::ordered_json document = ParseJson(json);
    return document.is_object() ? JsonPairText(document, "tranid") : QString();
}

// The whole-array file of earlier versions, converted when the store opens.
QString OlderKeptFileName(const QString& spool) {
    return QFileInfo(spool).absolutePath() + QStringLiteral("/OrderList.kept");
}

} // namespace

QString TDBHandler::KeptFileName() const {
    return QFileInfo(FDBFileName).absolutePath() + QStringLiteral("/OrderList.spool");
}

void TDBHandler::FlushKeptFile() {
    if (FKeptSpool)
        FKeptSpool->Flush();
}

int TDBHandler::StoreKept() {
    std::lock_guard<std::mutex> lock(FCS);
    if (FKept.empty())
        return 0;
    const int result = StoreKeptLocked();
    if (FKeptAttemptFailed)
        ++FKeptFailures;
    return result;
}

int TDBHandler::StoreKeptLocked() {
    FKeptAttemptFailed = false;
    if (FReopen) {
        try {
            OpenConnection();
            PrepareStatements();
            FReopen = false;
        } catch (const TSqliteError& error) {
            FKeptAttemptFailed = true;
            PrintLog(0, QStringLiteral("StoreKept: the database cannot be opened again - ") +
                            ExceptionLine(TSqliteError::ClassName(), error));
            return 0;
        }
    }
    // The window waits for one attempt only briefly: a short wait for another program's write lock,
    // and no more storing than fits in the same short while; the rest is stored at the next cycle.
    FDb->SetBusyTimeout(std::min(FBusyWaitMs, kKeptAttemptMs));
    const auto restore = qScopeGuard([this] {
        if (FDb)
            FDb->SetBusyTimeout(FBusyWaitMs);
    });
    QElapsedTimer spent;
    spent.start();
    int result = 0;
    qint64 storedThrough = 0;
    while (!FKept.empty() && spent.elapsed() < kKeptAttemptMs) {
        const TKeptDocument& document = FKept.front();
        try {
            result |= StoreDocument(document.JSON, document.ReceivedAt);
        } catch (const TSqliteError& error) {
            FReopen = error.IsConnectionFault();
            FKeptAttemptFailed = true;
            PrintLog(0, QStringLiteral("StoreKept: %1 document(s) still kept - ").arg(FKept.size()) +
                            ExceptionLine(TSqliteError::ClassName(), error));
            break;
        }
        PrintLog(0, QStringLiteral("StoreKept: stored ") + TranIdOf(document.JSON));
        storedThrough = document.Seq;
        FKept.pop_front();
    }
    if (FKept.empty()) {
        if (FKeptSpool)
            FKeptSpool->Remove();
        FKeptFailures = 0;
        FKeptLimitTold = false;
    } else if (storedThrough > 0 && FKeptSpool) {
        FKeptSpool->MarkStored(storedThrough);
    }
    return result;
}

void TDBHandler::Keep(const QString& JSON, const QDateTime& receivedAt, const QString& reason) {
    // A document the server no longer holds must outlive this process: it goes to the file at once,
    // written and synced on a worker so that the window does not wait for the disk.
    const qint64 seq = FNextKeptSeq++;
    FKept.push_back({JSON, receivedAt, seq});
    if (FKeptSpool)
        FKeptSpool->Append(seq, receivedAt, JSON);
    if (FKeptFailures == 0)
        FKeptFailures = 1;
    PrintLog(0, QStringLiteral("InsertNewOrder: not stored, kept for the next cycle - ") +
                    LogQuote(TranIdOf(JSON)) + QStringLiteral(" (") + reason + QLatin1Char(')'));
    const qint64 bytes = FKeptSpool ? FKeptSpool->Bytes() : 0;
    if (!FKeptLimitTold && (KeptCount() > FKeptLimitDocuments || bytes > FKeptLimitBytes)) {
        // Never refused nor dropped: the server handed it out once. The owner is told, once.
        FKeptLimitTold = true;
        FKeptLimitNotice = true;
        PrintLog(0, QStringLiteral("InsertNewOrder: %1 documents kept (%2 bytes in %3); all are kept, the "
                                   "owner is told")
                        .arg(KeptCount())
                        .arg(bytes)
                        .arg(KeptFileName()));
    }
}

void TDBHandler::ReadKeptFile() {
    FKeptSpool = std::make_unique<TKeptSpool>(KeptFileName(), FEncKey);
    TKeptSpool::TReadResult read = FKeptSpool->Read(OlderKeptFileName(KeptFileName()));
    FNextKeptSeq = read.LastSeq + 1;
    for (TKeptSpool::TDocument& document : read.Documents)
        FKept.push_back({std::move(document.JSON), document.ReceivedAt, document.Seq});
    if (read.Converted)
        PrintLog(0, QStringLiteral("TDBHandler: the kept documents of an earlier version were converted"));
    if (FKept.empty())
        return;
    FKeptFailures = 1;
    PrintLog(0, QStringLiteral("TDBHandler: %1 document(s) kept by an earlier run wait to be stored")
                    .arg(FKept.size()));
}

} // namespace tav
