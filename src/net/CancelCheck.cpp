/*
 * Builds the cancel-check address, fetches the answer with a blocking GET, and judges that answer.
 * An answer that is not a JSON object stops the check quietly, and one without "trancode" shows a
 * retry popup. A cancel code of 3 or 6 moves the order and announces it; any other code lets the
 * check continue.
 */
#include "net/CancelCheck.h"

#include "core/AppInfo.h"
#include "core/JsonText.h"
#include "net/ServerApi.h"
#include "net/SingleRequest.h"

namespace tav {

namespace {
constexpr int kCancelledByPlatform = 3;
constexpr int kCancelledAsChecked = 6;
constexpr int kShortPopupTimeout = 5;
} // namespace

QString CancelCheckAddress(const QString& tranId, const QString& domain) {
    // Without AppInfo, both the owner number and the address template are empty.
    const QString owner = AppInfo ? AppInfo->UserInfo().UserNumber() : QString();
    return FillAddress(AppInfo ? AppInfo->CancelCheckURL() : QString(), {owner, tranId, domain});
}

QString RequestCancelCheck(const QString& address) {
    TSingleRequest http;
    return http.Get(address);
}

bool JudgeCancelCheckAnswer(const QString& tranId, const QString& answer, ICancelCheckReporter& reporter) {
    nlohmann::ordered_json document = ParseJson(answer);
    // An answer that cannot be parsed, or is not an object, stops the check without a popup.
    if (document.is_discarded() || !document.is_object())
        return true;
    if (!document.contains("trancode")) {
        reporter.ShowStatusPopup(QStringLiteral("인터넷 연결 후 다시 시도해주세요."),
                                 AppInfo ? AppInfo->OrderCheckTerm() : 30);
        return true;
    }
    bool numeric = false;
    // A missing or non-numeric "cancode" becomes -1, which matches neither cancel code, so the
    // answer gives false.
    int code = JsonPairText(document, "cancode").trimmed().toInt(&numeric);
    if (!numeric)
        code = -1;
    if (code != kCancelledByPlatform && code != kCancelledAsChecked)
        return false;

    const QString reason = JsonPairText(document, "canReason");
    if (!reason.isEmpty() && AppInfo) {
        const int reasonCode = AppInfo->ReasonCancelTextToCode(reason);
        // Only a reason text with a known code above 0 replaces "candesc"; otherwise the record
        // keeps what the server sent.
        if (reasonCode > 0)
            document["candesc"] = std::to_string(reasonCode);
    }
    // The order is moved before the popup shows, and the result of the move is not checked.
    reporter.MoveToOrderStatus(code, tranId, document);
    reporter.ShowStatusPopup(QStringLiteral("이미 취소된 주문입니다."), kShortPopupTimeout);
    return true;
}

} // namespace tav
