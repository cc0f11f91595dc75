#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

namespace tav {

enum class TOrderAction { Accept, Deny, Cancel, Done };

// The order an action is about, as its document names it.
struct TActionTarget {
    QString TranId;
    QString Domain;
    QString MediaId;
};

// The status an action moves the order to once the server took it: 1, 5, 5, 2.
int ActionOrderStatus(TOrderAction action);
// A reason code as sent: at least two digits, zero-padded (1 gives "01").
QString ReasonCodeText(int code);

// The action request, keys in the server's order, every value a string, times in UTC form.
// `detail` is the minutes of an accept or the reason code of a deny or cancel; a finish ignores it.
nlohmann::ordered_json BuildActionRequest(TOrderAction action, const TActionTarget& target, int detail,
                                          const QString& userId, const QDateTime& nowLocal);
// The state record auto-commit keeps for an order it finishes (stored, never sent).
nlohmann::ordered_json BuildAutoCommitRecord(const QString& tranId, const QString& mediaId,
                                             const QDateTime& orderLocalTime, const QString& domain);

struct TActionPostResult {
    bool Sent = false;
    QString ErrorText; // the failure's message when not sent
    int ErrorCode = 0; // HTTP status or socket error number; 0 for other failures
};

// What an action POST sends: the order-confirm address and the request as the body's text. Made on
// the user-interface thread, which owns the settings.
struct TActionPost {
    QString Address; // empty when the desk has no settings
    QString Body;
};
TActionPost PrepareOrderAction(const nlohmann::ordered_json& request);

// POSTs the prepared request. Any answer without a transport or HTTP error counts as sent; its body
// is not read. Blocks until the server answered: run it on a request worker.
TActionPostResult PostOrderAction(const TActionPost& post);

} // namespace tav
