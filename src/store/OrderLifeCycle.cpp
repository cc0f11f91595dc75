// The order life cycle: documents from the server, the owner's moves, auto-commit and masking.
#include "core/AddressMask.h"
#include "core/AppInfo.h"
#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/PhoneText.h"
#include "core/TimeText.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/DBStatements.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

namespace tav {

namespace {

// A processing order this many minutes old is finished by AutoCommit. The same span sets the
// finish time written for it.
constexpr int kAutoCommitMinutes = 180;

// Keeps the area code and replaces the rest with eight asterisks, whatever the original length.
QString MaskedPhone(const QString& phone) {
    return PhoneAreaCode(phone) + QStringLiteral("********");
}

// Relay numbers: "090" numbers are stored as their "050" form; both are flagged as relay numbers.
void MarkRelayNumber(nlohmann::ordered_json& document) {
    // Only a dlvInfo object is touched. A document without one, or with another type there, is
    // left as it is.
    const auto info = document.find("dlvInfo");
    if (info == document.end() || !info->is_object())
        return;
    const QString phone = JsonPairText(*info, "phone");
    // The digits after "090" are kept behind "050", and isSecureNo is set. A "050" number only
    // gets the flag, and any other number is untouched.
    if (phone.startsWith(QLatin1String("090"))) {
        (*info)["phone"] = (QStringLiteral("050") + phone.mid(3)).toStdString();
        (*info)["isSecureNo"] = true;
    } else if (phone.startsWith(QLatin1String("050"))) {
        (*info)["isSecureNo"] = true;
    }
}

// One write transaction; rolled back unless committed. IMMEDIATE takes the write lock at once, so a
// busy database fails before anything is changed.
class TWriteTransaction {
public:
    // If BEGIN IMMEDIATE throws, no object exists, and no rollback is tried.
    explicit TWriteTransaction(TSqliteDb& db) : m_db(db) { m_db.Exec("BEGIN IMMEDIATE"); }
    // An exception between construction and Commit unwinds here and undoes the partial write.
    ~TWriteTransaction() {
        if (m_open) {
            try {
                m_db.Exec("ROLLBACK");
            } catch (const TSqliteError&) {
                // SQLite already rolled back after the failed statement.
            }
        }
    }
    TWriteTransaction(const TWriteTransaction&) = delete;
    TWriteTransaction& operator=(const TWriteTransaction&) = delete;
    // If COMMIT throws, m_open stays true and the destructor rolls back.
    void Commit() {
        m_db.Exec("COMMIT");
        m_open = false;
    }

private:
    TSqliteDb& m_db;
    bool m_open = true;
};

} // namespace

// Holds FCS for the whole call, so kept documents and this one are stored without interleaving
// with StoreKept. The result ORs the bits of any kept documents stored now with this document's.
int TDBHandler::InsertNewOrder(const QString& JSON) {
    std::lock_guard<std::mutex> lock(FCS);
    const QDateTime receivedAt = platform::Now();
    int result = srNothing;
    if (!FKept.empty()) {
        // Documents kept earlier go first: a cancellation must never be stored before its order.
        // After a failed attempt the rest of the cycle's documents are kept without another wait.
        if (!FKeptAttemptFailed)
            result = StoreKeptLocked();
        if (!FKept.empty()) {
            // A text that names no order writes nothing and need not wait behind them.
            const nlohmann::ordered_json document = ParseJson(JSON);
            // StoreDocument writes nothing for such a text. It either returns at once or logs, so
            // the text does not lengthen the kept queue.
            if (!document.is_object() || !document.contains("tranid") || !document.contains("trancode"))
                return result | StoreDocument(JSON, receivedAt);
            // Kept even when the database may work again, so it stays in order behind the earlier
            // documents.
            Keep(JSON, receivedAt, QStringLiteral("earlier documents are still kept"));
            return result;
        }
    }
    try {
        return result | StoreDocument(JSON, receivedAt);
    } catch (const TSqliteError& error) {
        // A connection fault sets FReopen, so the next StoreKeptLocked reopens the database before
        // trying. The document is kept rather than dropped.
        FReopen = error.IsConnectionFault();
        FKeptAttemptFailed = true;
        Keep(JSON, receivedAt, ExceptionLine(TSqliteError::ClassName(), error));
        return result;
    }
}

int TDBHandler::StoreDocument(const QString& JSON, const QDateTime& receivedAt) {
    // Text that does not parse returns srNewOrder, without a write or a log line.
    nlohmann::ordered_json document = ParseJson(JSON);
    if (document.is_discarded())
        return srNewOrder;
    if (!document.is_object()) {
        PrintLog(0, QStringLiteral("InsertNewOrder: Failed Invalid Json String - ") + LogQuote(JSON));
        return srNewOrder;
    }
    // Matches InsertNewOrder's own check, so a text that check let through also writes nothing
    // here.
    if (!document.contains("tranid") || !document.contains("trancode"))
        return srNothing;
    const QString tranId = JsonPairText(document, "tranid");
    const QString tranCode = JsonPairText(document, "trancode");
    // Any trancode other than "1" is a status change. For "2", the arrival time is added first as
    // receptTime in UTC text.
    if (tranCode != QLatin1String("1")) {
        if (tranCode == QLatin1String("2"))
            document["receptTime"] = LocalToIsoUtc(receivedAt).toStdString();
        return UpdateOrderStatus(tranCode, document);
    }
    // Applied before the insert, so the stored document already carries the relay form and flag.
    MarkRelayNumber(document);
    if (!document.contains("mediaid") || !document.contains("ordutc"))
        return srNothing;
    QDateTime orderedAt;
    try {
        orderedAt = IsoUtcToLocal(JsonPairText(document, "ordutc"));
    } catch (const TConvertError&) {
        // An order is never lost over its time: it is listed by the time it arrived.
        PrintLog(0, QStringLiteral("InsertNewOrder: order time unreadable, stored with its arrival time - ") +
                        LogQuote(JsonPairText(document, "ordutc")));
        orderedAt = receivedAt;
    }
    // The insert is a shared prepared statement. Every parameter is bound on each call, so nothing
    // of an earlier order carries over.
    TSqliteStatement& s = *FStmt->Insert;
    auto use = s.Use();
    s.Bind(":TranId", tranId);
    s.Bind(":MediaId", JsonPairText(document, "mediaid"));
    s.Bind(":OrderDateTime", OrderTimeText(orderedAt));
    s.Bind(":OrderStatus", static_cast<int>(osNew));
    s.Bind(":OrderDetail", QString());
    s.Bind(":JSON", WriteDocument(tranId, document));
    s.Bind(":RiderJSON", QString());
    // A database error here propagates to InsertNewOrder or StoreKeptLocked, which keep the
    // document.
    s.Execute();
    PrintLog(0, QStringLiteral("InsertNewOrder: ") + LogQuote(tranId));
    return srNewOrder;
}

int TDBHandler::UpdateOrderStatus(const QString& ATranCode, const nlohmann::ordered_json& JSONObj) {
    // Without tranid and mediaid the row cannot be matched. Nothing is written, and no note is
    // raised.
    if (!JSONObj.contains("tranid") || !JSONObj.contains("mediaid"))
        return srNothing;
    const QString tranId = JsonPairText(JSONObj, "tranid");
    const QString mediaId = JsonPairText(JSONObj, "mediaid");
    // The code is matched as the server's text: "02", "+3" or "011" are no codes of this desk.
    struct TMove {
        const char* Code;
        int Result;
        int Status;
        bool Rider;
    };
    // Code "3" moves the order back to osNew and binds an empty state JSON, so that JSON is
    // cleared.
    static const TMove kMoves[] = {
        {"2", srCanceled, osCanceledByPlatform, false}, {"11", srRiderAssigned, osRiderAssigned, true},
        {"12", srRiderPickedUp, osRiderPickedUp, true}, {"13", srRiderDelivered, osRiderDelivered, true},
        {"3", srActionRefused, osNew, false},
    };
    const TMove* move = nullptr;
    // Exact text match. The codes are distinct, so at most one entry matches.
    for (const TMove& candidate : kMoves)
        if (ATranCode == QLatin1String(candidate.Code))
            move = &candidate;
    if (move) {
        // The cancellation and its masking are one write: a crash leaves both or neither.
        TWriteTransaction transaction(*FDb);
        // The masking runs inside the same transaction as the status write. A mask that finds
        // nothing to mask only logs, and the cancellation is still written.
        if (move->Status == osCanceledByPlatform && !MaskStored(tranId))
            PrintLog(0, QStringLiteral("HidePrivateInfo Failed: ") + LogQuote(tranId));
        {
            // Rider codes write RiderJSON through UpdateRider. The other codes write StateJSON
            // through UpdateState.
            TSqliteStatement& s = move->Rider ? *FStmt->UpdateRider : *FStmt->UpdateState;
            auto use = s.Use();
            s.Bind(":OrderStatus", move->Status);
            s.Bind(move->Rider ? ":RiderJSON" : ":StateJSON",
                   move->Status == osNew ? QString() : WriteDocument(tranId, JSONObj));
            s.Bind(":TranId", tranId);
            s.Bind(":MediaId", mediaId);
            s.Execute();
        }
        // An exception before this line rolls back in the destructor and propagates, so no note
        // below is raised for an unwritten change.
        transaction.Commit();
    }
    // The owner hears of a change once it is stored.
    const int result = move ? move->Result : srNothing;
    // Notes go only to cancellations, to rider assignment when AppInfo has that sound alert bit
    // set, and to refusals with one of the two known msgcode values. Pickup and delivery raise
    // none.
    if (result == srCanceled) {
        RaiseNote(mtCancelOrder, tranId, QStringLiteral("주문이 취소되었습니다."));
    } else if (result == srRiderAssigned) {
        if (AppInfo && (AppInfo->UseSoundAlert() & SoundRiderAssigned))
            RaiseNote(mtRiderAssigned, tranId, QStringLiteral("라이더가 배정되었습니다."));
    } else if (result == srActionRefused) {
        // Each of the two msgcode values raises its own action-failed note. Any other value raises
        // none.
        const QString msgCode = JsonPairText(JSONObj, "msgcode");
        if (msgCode == QLatin1String("ORD.DNY"))
            RaiseNote(mtActionFailed, tranId,
                      QStringLiteral("주문거부에 실패했습니다. 접수대기에서 다시 주문거부 해주세요."));
        else if (msgCode == QLatin1String("ORD.CFM"))
            RaiseNote(mtActionFailed, tranId,
                      QStringLiteral("주문접수에 실패했습니다. 접수대기에서 다시 주문접수 해주세요."));
    }
    // Logged for every call that gets here, whether the code matched or not.
    PrintLog(0, QStringLiteral("UpdateOrderStatus: TranId - %1, Status - %2")
                    .arg(LogQuote(tranId), LogQuote(ATranCode)));
    return result;
}

// Returns false only when a database step throws. The transaction then rolls everything back,
// masking included.
bool TDBHandler::MoveToOrderStatus(int Status, const QString& TranId, const nlohmann::ordered_json& JSONObj) {
    // Cancellations and denials are masked before the move, and osDone after it. Both run inside
    // the same transaction.
    const bool maskBefore =
        Status == osCanceledByPlatform || Status == osDenied || Status == osCanceledByCheck;
    const bool maskAfter = Status == osDone;
    // Starts true, so statuses that mask nothing never log a failure.
    bool masked = true;
    try {
        // The move and the masking are one write: a finished order is never left unmasked.
        TWriteTransaction transaction(*FDb);
        if (maskBefore)
            masked = MaskStored(TranId);
        int moved = 0;
        {
            TSqliteStatement& s = *FStmt->MoveStatus;
            auto use = s.Use();
            s.Bind(":OrderStatus", Status);
            s.Bind(":StateJSON", WriteDocument(TranId, JSONObj));
            s.Bind(":TranId", TranId);
            // Execute's result is used as the number of rows moved. At zero, no accept time is
            // written.
            moved = s.Execute();
        }
        // The accept request is replaced when the order ends; its time is kept apart.
        if (Status == osAccepted && moved > 0) {
            // The accept time is the local time now, as order-time text.
            TSqliteStatement& s = *FStmt->AcceptTime;
            auto use = s.Use();
            s.Bind(":AcceptTime", OrderTimeText(platform::Now()));
            s.Bind(":TranId", TranId);
            s.Execute();
        }
        if (maskAfter)
            masked = MaskStored(TranId);
        transaction.Commit();
    } catch (const TSqliteError&) {
        return false;
    }
    // The log lines come after the commit, so a move that rolled back logs nothing. A failed mask
    // is reported before or after the move line, in the order the steps ran.
    const QString maskFailed = QStringLiteral("HidePrivateInfo Failed: ") + LogQuote(TranId);
    if (maskBefore && !masked)
        PrintLog(0, maskFailed);
    PrintLog(0, QStringLiteral("MoveToOrderStatus: ") + LogQuote(TranId) + QStringLiteral(" to Status ") +
                    QString::number(Status));
    if (maskAfter && !masked)
        PrintLog(0, maskFailed);
    return true;
}

// A single statement, with no transaction and no masking. A database error is logged and returned
// as false.
bool TDBHandler::ChangeOrderStatus(int Status, const QString& TranId) {
    PrintLog(0, QStringLiteral("ChangeOrderStatus: ") + LogQuote(TranId));
    try {
        TSqliteStatement& s = *FStmt->ChangeStatus;
        auto use = s.Use();
        s.Bind(":OrderStatus", Status);
        s.Bind(":TranId", TranId);
        s.Execute();
    } catch (const TSqliteError& error) {
        PrintLog(0, ExceptionLine(TSqliteError::ClassName(), error));
        return false;
    }
    return true;
}

// Turns a database error into false. MaskStored lets TSqliteError escape, so callers inside a
// transaction roll back.
bool TDBHandler::HidePrivateInfo(const QString& ATranId) {
    try {
        return MaskStored(ATranId);
    } catch (const TSqliteError& error) {
        PrintLog(0, QStringLiteral("HidePrivateInfo: ") + ExceptionLine(TSqliteError::ClassName(), error));
        return false;
    }
}

// Masks the delivery phone and address, and any rider phone, then writes both columns back.
// Returns false without writing when the row is missing or dlvInfo lacks a non-empty phone and
// address.
bool TDBHandler::MaskStored(const QString& ATranId) {
    QString orderCipher;
    QString riderCipher;
    {
        TSqliteStatement& read = *FStmt->HideRead;
        auto use = read.Use();
        read.Bind(":TranId", ATranId);
        if (!read.Step())
            return false;
        // Both ciphers are read as Latin-1 bytes and deciphered with the order's own key.
        orderCipher = QString::fromLatin1(read.Bytes(0));
        riderCipher = QString::fromLatin1(read.Bytes(1));
    }
    const QString orderText = DecryptString(orderCipher, OrderKey(ATranId));
    nlohmann::ordered_json order = ParseJson(orderText);
    if (order.is_discarded()) {
        PrintLog(0, QStringLiteral("HidePrivateInfo: Failed Invalid Json String - ") + LogQuote(orderText));
        return false;
    }
    if (!order.is_object() || !order.contains("dlvInfo") || !order["dlvInfo"].is_object())
        return false;
    nlohmann::ordered_json& info = order["dlvInfo"];
    const QString phone = JsonPairText(info, "phone");
    const QString address = JsonPairText(info, "addr");
    if (phone.isEmpty() || address.isEmpty())
        return false;
    // Removed and added again, so that the masked values move to the end as the desk always did.
    info.erase(std::string("addr"));
    info.erase(std::string("phone"));
    info["addr"] = MaskAddress(address).toStdString();
    info["phone"] = MaskedPhone(phone).toStdString();

    // The rider column is written back unchanged unless a rider phone was masked. A rider value
    // that does not decipher to an object also stays as it was.
    QString riderOut = riderCipher;
    nlohmann::ordered_json rider = ParseJson(DecryptString(riderCipher, OrderKey(ATranId)));
    if (rider.is_object()) {
        const auto eatout = rider.find("eatoutinfo");
        if (eatout != rider.end() && eatout->is_object()) {
            const QString riderPhone = JsonPairText(*eatout, "riderphoneno");
            if (!riderPhone.isEmpty()) {
                (*eatout)["riderphoneno"] = MaskedPhone(riderPhone).toStdString();
                riderOut = WriteDocument(ATranId, rider);
            }
        }
    }
    TSqliteStatement& write = *FStmt->HideWrite;
    auto use = write.Use();
    // Both columns are written in one statement, enciphered again with the order's key.
    write.Bind(":JSON", WriteDocument(ATranId, order));
    write.Bind(":RiderJSON", riderOut);
    write.Bind(":TranId", ATranId);
    write.Execute();
    return true;
}

// The filter's upper bound is now minus 180 minutes, as order-time text. Every processing order at
// or before that time is finished.
bool TDBHandler::AutoCommit() {
    TListFilter filter;
    filter.Statuses.assign(kProcessingStatuses.begin(), kProcessingStatuses.end());
    filter.To = OrderTimeText(platform::Now().addSecs(-kAutoCommitMinutes * 60));
    const TOrderRows rows = GetList(filter);
    for (const TOrderRow& row : rows) {
        // The finish time is the order time plus 180 minutes, not now. An order placed at 10:00
        // gets a receptTime of 13:00 local, written as UTC.
        const QDateTime finished = ParseOrderTime(row.OrderDateTime).addSecs(kAutoCommitMinutes * 60);
        const nlohmann::ordered_json order = ReadDocument(row.TranId, row.JSON);
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        record["tranid"] = row.TranId.toStdString();
        record["mediatype"] = "PC";
        record["mediaid"] = row.MediaId.toStdString();
        record["receptTime"] = LocalToIsoUtc(finished).toStdString();
        record["ordstatus"] = "2";
        record["orddetail"] = "1";
        record["domain"] = JsonPairText(order, "domain").toStdString();
        PrintLog(0, QStringLiteral("AutoCommit: TranId - %1").arg(LogQuote(row.TranId)));
        // The result is ignored. An order whose move failed stays in a processing status, and the
        // next call finds it again.
        MoveToOrderStatus(osDone, row.TranId, record);
    }
    // The count is the number of rows found, not the number of moves that succeeded. The function
    // returns true in either case.
    PrintLog(0, QStringLiteral("AutoCommit: ") + QString::number(rows.size()) + QStringLiteral(" Item(s)"));
    return true;
}

} // namespace tav
