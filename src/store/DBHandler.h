#pragma once

#include "store/OrderNotifier.h"
#include "store/OrderRow.h"
#include "store/Sqlite.h"

#include <QDateTime>
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tav {

class TKeptSpool;

// The owner's enciphered order database and the order life cycle kept in it. All operations run on
// one thread; InsertNewOrder additionally holds a lock for its whole run.
class TDBHandler {
public:
    enum class TOpenMode {
        Login,    // create or maintain (rewrite without the purged rows, rebuild), then read and write
        ReadOnly, // support tools: no maintenance, no writes; the file must exist
    };
    struct TOptions {
        QString UserNumber;
        QString KeyPrefix;
        QString Folder; // empty: DatabaseFolder(UserNumber)
        TOpenMode Mode = TOpenMode::Login;
        TOrderNotifier* Notifier = nullptr;
        int BusyWaitMs = 5000; // how long a write waits for another connection's lock
        // Past these the owner is told once; documents are kept all the same.
        int KeptLimitDocuments = 10000;
        qint64 KeptLimitBytes = qint64(64) * 1024 * 1024;
    };

    // The logged-in owner of the settings object. Throws TSqliteError when the database cannot be made
    // usable.
    explicit TDBHandler(TOrderNotifier* notifier = nullptr);
    explicit TDBHandler(TOptions options);
    // The most of the file's pages a connection keeps in memory, in KiB: room for the done list of two
    // busy days (about 1,800 orders), which is read again at every change of that list.
    static constexpr int kCacheKiB = 6144;
    // The done list's query: yesterday's and today's finished orders (:From, :To) by order time.
    static std::string DoneListSql();
    virtual ~TDBHandler();
    TDBHandler(const TDBHandler&) = delete;
    TDBHandler& operator=(const TDBHandler&) = delete;

    // "<local app data>/Tavdesk/DB/<user number>/"
    static QString DatabaseFolder(const QString& userNumber);
    static QString DatabaseFileName() { return QStringLiteral("OrderList.db"); }
    // An owner number fit to name a folder: letters, digits, "_" and "-", at most 32.
    static bool IsValidOwnerNumber(const QString& userNumber);
    // Deletes damaged files kept in `folder` more than 90 days ago; the number deleted.
    static int PurgeDamagedFiles(const QString& folder);

    const QString& FileName() const { return FDBFileName; }
    // Where a damaged file was kept when this login replaced it; empty otherwise. The desk tells the
    // owner once.
    const QString& DamagedFileKept() const { return FDamagedFileKept; }
    void SetNotifier(TOrderNotifier* notifier) { FNotifier = notifier; }

    // Reads (rows of TranId, MediaId, OrderStatus, OrderDateTime and the enciphered documents).
    TOrderRows GetOrderList();
    TOrderRows GetProcessingList();
    TOrderRows GetDoneList();
    TOrderRows GetList(const TListFilter& AFilter);
    std::optional<TOrderRow> GetItem(const QString& ATranId);

    // Counters.
    bool GetItemsCount(int& ANew, int& AProcess, int& ADone);
    int GetToBeDoneItemCount();
    int GetImminentCancelationCount();
    int LastProcessingCount() const { return FLastProcessingCount; }

    // The documents of a row: `OrderKey` enciphers and deciphers them. A cipher text that does not read
    // back as a JSON object gives an empty object, so that one bad row never takes down a list.
    QString OrderKey(const QString& ATranId) const { return FEncKey + ATranId; }
    nlohmann::ordered_json ReadDocument(const QString& ATranId, const QByteArray& ACipherText) const;
    QString WriteDocument(const QString& ATranId, const nlohmann::ordered_json& ADocument) const;

    // Order life cycle.
    int InsertNewOrder(const QString& JSON);
    int UpdateOrderStatus(const QString& ATranCode, const nlohmann::ordered_json& JSONObj);
    bool MoveToOrderStatus(int Status, const QString& TranId, const nlohmann::ordered_json& JSONObj);
    bool ChangeOrderStatus(int Status, const QString& TranId);
    bool HidePrivateInfo(const QString& ATranId);
    bool AutoCommit();

    // Documents that could not be written (busy, full or read-only file) are kept in memory and in
    // `KeptFileName()` beside the database (appended and synced on a worker), in the order they came,
    // and stored before any later one. Stores what is kept, oldest first, stopping at the first
    // failure or after a short while (the rest waits for the next cycle); the OR of their results.
    // While documents are kept, each attempt waits briefly for another program's write lock, and
    // after a failed attempt the documents handed over in the same cycle are kept without one.
    int StoreKept();
    int KeptCount() const { return static_cast<int>(FKept.size()); }
    // Tries in a row that ended with documents still kept; 0 once they are stored.
    int KeptFailures() const { return FKeptFailures; }
    QString KeptFileName() const;
    // True once after the kept documents passed the limits of the options; the desk tells the owner.
    bool TakeKeptLimitNotice() { return std::exchange(FKeptLimitNotice, false); }
    // Blocks until the kept documents' file holds every change asked for (tests, benchmarks).
    void FlushKeptFile();
    // How long one attempt at storing kept documents may wait for a lock, and work, at most.
    static constexpr int kKeptAttemptMs = 250;

    // The connection, for support checks that read the file as a whole.
    TSqliteDb& Database() { return *FDb; }

private:
    void OpenLogin();
    void CreateNewDatabase();
    void OpenExistingDatabase();
    void KeepDamagedFile(const TSqliteError& error);
    void OpenConnection();
    struct TKeptDocument {
        QString JSON;         // the document as the server sent it
        QDateTime ReceivedAt; // when the poll handed it over
        qint64 Seq = 0;       // its number in the kept documents' file
    };
    int StoreDocument(const QString& JSON, const QDateTime& receivedAt);
    int ApplyStatus(const QString& ATranCode, const nlohmann::ordered_json& JSONObj);
    bool MaskStored(const QString& ATranId);
    int StoreKeptLocked();
    void Keep(const QString& JSON, const QDateTime& receivedAt, const QString& reason);
    void ReadKeptFile();
    void PrepareStatements();
    TOrderRows ReadRows(TSqliteStatement& statement);
    TSqliteStatement& ListStatement(const TListFilter& filter);
    int Count(TSqliteStatement& statement);
    void RaiseNote(TMessageType type, const QString& tranId, const QString& message);

    std::mutex FCS;
    QString FEncKey;
    QString FDBFileName;
    QString FDamagedFileKept;
    TOpenMode FMode;
    TOrderNotifier* FNotifier;
    int FLastProcessingCount = 0;
    int FBusyWaitMs;
    std::deque<TKeptDocument> FKept;
    int FKeptFailures = 0;
    bool FKeptAttemptFailed = false; // the last attempt failed: the cycle's later documents wait
    qint64 FNextKeptSeq = 1;
    int FKeptLimitDocuments;
    qint64 FKeptLimitBytes;
    bool FKeptLimitTold = false;
    bool FKeptLimitNotice = false;
    std::unique_ptr<TKeptSpool> FKeptSpool;
    bool FHasAcceptTime = true; // the table has the accept-time column
    bool FReopen = false;       // the last failure may be the connection's own: open it again before a retry
    std::unique_ptr<TSqliteDb> FDb;

    struct TStatements;
    std::unique_ptr<TStatements> FStmt;
    std::map<std::string, std::unique_ptr<TSqliteStatement>> FListStatements;
};

// The handler of the logged-in owner; set while one exists.
extern TDBHandler* DBHandler;

} // namespace tav
