#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tav {

class TSingleRequest;

// Fills each "%s" of an address pattern in turn with the next value, URL-encoded.
QString FillAddress(const QString& pattern, const QStringList& values);

// Order API. Each returns the answer text (or the error envelope) and makes its own request object,
// so it carries the token headers of the moment it runs.

// POST "auth/PC/"; `authKey` receives the answer's "X-Auth" header when the request succeeds.
QString RequestLogin(const QString& uid, const QString& pwd, const QString& version, const QString& mac,
                     QString& authKey);
// Empties both tokens first, so the request carries none; logs "Logout Result: " + answer.
QString RequestLogout(const QString& mac);
// POST "merchant/info" with the owner number.
QString RequestShopList();
// GET "ord/cancelcode/PC/<owner>/qveatout".
QString RequestCancelCodes();
// Fetches the cancel codes and hands them to the settings when the answer is a JSON array;
// anything else leaves the reason list as it was. True when the list was taken.
bool UpdateCancelCodes();
// The second half of the above, for an answer fetched on another thread: call it on the thread that
// owns the settings, since order windows read the reason list there.
bool ApplyCancelCodes(const QString& answer);
// GET "node/PC/<owner>/alert"; `answered` tells whether the server answered (ServerAnswered).
QString RequestServerCommand(bool* answered = nullptr);
// PUT "node/PC/<owner>" with an empty body, through the shared request object.
QString RequestLiveCheck(TSingleRequest& shared);

// What the owner is told after a live check: nothing when `Text` is empty, else a status note shown
// for `Seconds`. `term` is the poll period, the time a lost-connection note stays.
struct TLiveCheckVerdict {
    bool InvalidJson = false; // the answer was no JSON at all (logged by the caller)
    QString Text;
    int Seconds = 0;
};
TLiveCheckVerdict JudgeLiveCheckAnswer(const QString& answer, int term);

// One shop of the login answer.
struct TLoginShop {
    QString ShopNo;
    QString ShopName;
    QString TakeType;
    QString Domain;
    bool TakesOrders = false; // `Use_Yn_Ord` "Y" in any letter case
};

// The login answer, and the shop-list answer of the same shape.
struct TLoginAnswer {
    enum class TKind { NotJson, NotObject, Refused, Accepted };
    TKind Kind = TKind::NotJson;
    // Refused: `resultCd` as given (not "200"); when it is empty, `rspCode` decides.
    QString ResultCd;
    QString RspCode;
    // Accepted: whether a `data` object came, and what it holds.
    bool HasData = false;
    std::optional<QDateTime> ServerTime; // `Server_Time` as local time; empty when it does not read
    QString ServerTimeError;             // why it did not
    QString OwnerName;                   // `Owner_nm`, else `Owner_Nm`
    QString OwnerNo;
    QString BusinessNo;
    bool HasShopList = false; // `Shop_List` is an array
    std::vector<TLoginShop> Shops;
};
TLoginAnswer ReadLoginAnswer(const QString& answer);

// A pending server command read from the command envelope.
struct TServerCommand {
    enum class TKind { None, RefreshShopList, UploadLogs };
    TKind Kind = TKind::None;
    nlohmann::ordered_json Load; // "UPLOG": the `load` object (`From`, `To`, `requestid`)
};
TServerCommand ReadServerCommand(const QString& answer);

// Delivery-agency API: POST "auth/token" by business number, or with the agency's account.
QString RequestCrowdToken(const QString& businessNo, const QString& version);
QString RequestCrowdLogin(const QString& username, const QString& password, const QString& version);
// True, with `token` = `accessToken`, when the answer is a JSON object with an empty `rspCode`.
bool ReadAccessToken(const QString& answer, QString& token);

// Update source: the answer with a leading byte-order mark removed.
QString RequestUpdateVersion();
// `version` of the update answer; empty when the answer is no object or has none.
QString ReadUpdateVersion(const QString& answer);

} // namespace tav
