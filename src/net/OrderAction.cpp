/*
 * Builds the JSON bodies of order actions (accept, deny, cancel, finish) and the record
 * auto-commit keeps, then turns a request into a post and sends it. BuildActionRequest adds its
 * keys in a fixed order, and ordered_json keeps that order when dumped. PrepareOrderAction reads
 * the confirm address from AppInfo and writes the request as text. PostOrderAction then sends that
 * text and turns a TRequestError into the result's text and code. The calls run in that order:
 * build, prepare, post.
 */
#include "net/OrderAction.h"

#include "core/AppInfo.h"
#include "core/TimeText.h"
#include "net/RequestError.h"
#include "net/SingleRequest.h"

namespace tav {

namespace {
// An order at 12:00 local gets an auto-commit receptTime of 15:00 local, written in UTC form.
constexpr int kAutoCommitMinutes = 180;

std::string Utf8(const QString& text) {
    return text.toStdString();
}
} // namespace

int ActionOrderStatus(TOrderAction action) {
    switch (action) {
    case TOrderAction::Accept:
        return 1;
    case TOrderAction::Deny:
    case TOrderAction::Cancel:
        return 5;
    case TOrderAction::Done:
        return 2;
    }
    // Reached only for a value outside the four enumerators, since every case above returns.
    return 0;
}

// Width 2 with '0' fill is a minimum: 1 gives "01", 12 stays "12", and 123 stays "123".
QString ReasonCodeText(int code) {
    return QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
}

nlohmann::ordered_json BuildActionRequest(TOrderAction action, const TActionTarget& target, int detail,
                                          const QString& userId, const QDateTime& nowLocal) {
    // One timestamp serves both receptTime and canutc, so a withdrawal's two times always match.
    const std::string now = Utf8(LocalToIsoUtc(nowLocal));
    const bool withdraws = action == TOrderAction::Deny || action == TOrderAction::Cancel;
    nlohmann::ordered_json request;
    request["tranid"] = Utf8(target.TranId);
    request["mediatype"] = "PC";
    request["domain"] = Utf8(target.Domain);
    request["mediaid"] = Utf8(target.MediaId);
    request["receptTime"] = now;
    // Inserted between receptTime and ordstatus, which fixes where canutc sits in the sent text.
    if (withdraws)
        request["canutc"] = now;
    request["ordstatus"] = std::to_string(ActionOrderStatus(action));
    switch (action) {
    case TOrderAction::Accept:
        // Accept minutes go unpadded (5 gives "5"), while reason codes are padded (3 gives "03").
        request["orddetail"] = std::to_string(detail);
        break;
    case TOrderAction::Deny:
    case TOrderAction::Cancel:
        request["orddetail"] = Utf8(ReasonCodeText(detail));
        break;
    case TOrderAction::Done:
        request["orddetail"] = "1";
        break;
    }
    request["mid"] = Utf8(userId);
    return request;
}

// Carries the same ordstatus and orddetail as a Done request, but it has no mid or canutc, and its
// time comes from the order time rather than from now.
nlohmann::ordered_json BuildAutoCommitRecord(const QString& tranId, const QString& mediaId,
                                             const QDateTime& orderLocalTime, const QString& domain) {
    nlohmann::ordered_json record;
    record["tranid"] = Utf8(tranId);
    record["mediatype"] = "PC";
    record["mediaid"] = Utf8(mediaId);
    record["receptTime"] = Utf8(LocalToIsoUtc(orderLocalTime.addSecs(kAutoCommitMinutes * 60)));
    record["ordstatus"] = "2";
    record["orddetail"] = "1";
    record["domain"] = Utf8(domain);
    return record;
}

TActionPost PrepareOrderAction(const nlohmann::ordered_json& request) {
    TActionPost post;
    // With no settings object, Address stays empty, and PostOrderAction reports "no settings"
    // without sending.
    if (!AppInfo)
        return post;
    post.Address = AppInfo->OrderConfirmURL();
    // Compact output with non-ASCII kept as UTF-8; invalid UTF-8 in a value is replaced by U+FFFD
    // rather than throwing.
    post.Body = QString::fromStdString(
        request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return post;
}

TActionPostResult PostOrderAction(const TActionPost& post) {
    TActionPostResult result;
    if (post.Address.isEmpty()) {
        result.ErrorText = QStringLiteral("no settings");
        return result;
    }
    try {
        TSingleRequest http;
        http.PostNoException(post.Address, post.Body);
        // Set only when the post returned without a TRequestError; the answer itself is not
        // examined.
        result.Sent = true;
    } catch (const TRequestError& e) {
        result.ErrorText = e.Message();
        result.ErrorCode = e.Code();
    }
    return result;
}

} // namespace tav
