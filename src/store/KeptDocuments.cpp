// Documents the store could not write: kept in memory and in a file beside the database until a
// later try stores them, in the order the server handed them over.
#include "core/Cipher.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/TimeText.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "store/DBHandler.h"
#include "store/DBStatements.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <unistd.h>

namespace tav {

namespace {

QString TranIdOf(const QString& json) {
    const nlohmann::ordered_json document = ParseJson(json);
    return document.is_object() ? JsonPairText(document, "tranid") : QString();
}

} // namespace

QString TDBHandler::KeptFileName() const {
    return QFileInfo(FDBFileName).absolutePath() + QStringLiteral("/OrderList.kept");
}

int TDBHandler::StoreKept() {
    std::lock_guard<std::mutex> lock(FCS);
    if (FKept.empty())
        return 0;
    const int result = StoreKeptLocked();
    if (!FKept.empty())
        ++FKeptFailures;
    return result;
}

int TDBHandler::StoreKeptLocked() {
    if (FReopen) {
        try {
            OpenConnection();
            PrepareStatements();
            FReopen = false;
        } catch (const TSqliteError& error) {
            PrintLog(0, QStringLiteral("StoreKept: the database cannot be opened again - ") +
                            ExceptionLine(TSqliteError::ClassName(), error));
            return 0;
        }
    }
    int result = 0;
    while (!FKept.empty()) {
        const TKeptDocument& document = FKept.front();
        try {
            result |= StoreDocument(document.JSON, document.ReceivedAt);
        } catch (const TSqliteError& error) {
            FReopen = error.IsConnectionFault();
            PrintLog(0, QStringLiteral("StoreKept: %1 document(s) still kept - ").arg(FKept.size()) +
                            ExceptionLine(TSqliteError::ClassName(), error));
            return result;
        }
        PrintLog(0, QStringLiteral("StoreKept: stored ") + TranIdOf(document.JSON));
        FKept.erase(FKept.begin());
        WriteKeptFile();
    }
    FKeptFailures = 0;
    return result;
}

void TDBHandler::Keep(const QString& JSON, const QDateTime& receivedAt, const QString& reason) {
    // The file first: a document the server no longer holds must outlive this process.
    FKept.push_back({JSON, receivedAt});
    WriteKeptFile();
    if (FKeptFailures == 0)
        FKeptFailures = 1;
    PrintLog(0, QStringLiteral("InsertNewOrder: not stored, kept for the next cycle - ") +
                    LogQuote(TranIdOf(JSON)) + QStringLiteral(" (") + reason + QLatin1Char(')'));
}

void TDBHandler::WriteKeptFile() {
    const QString path = KeptFileName();
    if (FKept.empty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            PrintLog(0, QStringLiteral("StoreKept: cannot remove ") + path);
        return;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TKeptDocument& document : FKept) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["at"] = LocalToIsoUtc(document.ReceivedAt).toStdString();
        // The documents carry the customer's phone and address: enciphered like the database.
        entry["doc"] = EncryptString(document.JSON, FEncKey).remove(QStringLiteral("\r\n")).toStdString();
        list.push_back(entry);
    }
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        written = file.write(QByteArray::fromStdString(list.dump())) >= 0 && file.flush() &&
                  ::fsync(file.handle()) == 0 && file.commit();
    }
    if (!written)
        PrintLog(0, QStringLiteral("InsertNewOrder: cannot write ") + path + QStringLiteral(" - ") +
                        file.errorString() + QStringLiteral("; the documents stay in memory"));
}

void TDBHandler::ReadKeptFile() {
    const QString path = KeptFileName();
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        PrintLog(0, QStringLiteral("TDBHandler: cannot read ") + path + QStringLiteral(" - ") +
                        file.errorString());
        return;
    }
    const nlohmann::ordered_json list = ParseJson(file.readAll());
    file.close();
    std::vector<TKeptDocument> kept;
    bool readable = list.is_array();
    for (const auto& entry : readable ? list : nlohmann::ordered_json::array()) {
        const QString json = DecryptString(JsonPairText(entry, "doc"), FEncKey);
        QDateTime at;
        try {
            at = IsoUtcToLocal(JsonPairText(entry, "at"));
        } catch (const TConvertError&) {
            at = platform::Now();
        }
        if (json.isEmpty()) {
            readable = false;
            break;
        }
        kept.push_back({json, at});
    }
    if (!readable) {
        // Not ours to guess at: set aside for support, like a damaged database.
        const QString aside =
            path + QStringLiteral(".damaged-") + platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::rename(path, aside);
        PrintLog(0, QStringLiteral("TDBHandler: unreadable ") + path + QStringLiteral(" kept as ") + aside);
        return;
    }
    FKept = std::move(kept);
    FKeptFailures = 1;
    PrintLog(0, QStringLiteral("TDBHandler: %1 document(s) kept by an earlier run wait to be stored")
                    .arg(FKept.size()));
}

} // namespace tav
