#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace tav {

// Shop kinds of an order's `domain`.
inline const QString kDomainPlatformRiders = QStringLiteral("qveatout");
inline const QString kDomainOwnDelivery = QStringLiteral("qvs");

// Reading rules shared by every document: absent or null keys read as empty text, numbers as 0
// when they do not convert, flags as false.
QString DocText(const nlohmann::ordered_json& object, const char* key);
int DocNumber(const nlohmann::ordered_json& object, const char* key, int fallback = 0);
bool DocFlag(const nlohmann::ordered_json& object, const char* key);
// The member when it is an object, else an empty object.
const nlohmann::ordered_json& DocObject(const nlohmann::ordered_json& object, const char* key);

struct TOrderItem {
    QString Menu;
    QString Opt;
    int Qnt = 0;
    int TotalAmt = 0;
    int Amt = 0;
    std::vector<TOrderItem> SubMenu;
};

struct TPayInfo {
    int Pay = 0;
    int Vat = 0;
    int Sell = 0;
    QString Prepost;
    QString Method;
    bool PaidInAdvance() const { return Prepost == QLatin1String("1"); }
    bool CashOnDelivery() const { return !PaidInAdvance() && Method == QLatin1String("1"); }
};

struct TDeliveryInfo {
    QString Phone;
    QString Addr;
    QString Memo;
    bool IsSecureNo = false;
};

// An order document (`trancode` "1").
struct TOrderDocument {
    static constexpr int kDefaultMinPickupTime = 5;

    QString TranId;
    QString TranCode;
    QString MediaId;
    QString Domain;
    QString OrdUtc;
    int MinPickupTime = kDefaultMinPickupTime;
    std::vector<TOrderItem> Items;
    TPayInfo Pay;
    TDeliveryInfo Delivery;

    bool IsPlatformRiders() const { return Domain == kDomainPlatformRiders; }
    bool IsOwnDelivery() const { return Domain == kDomainOwnDelivery; }
};

// The fields every status document carries; one that lacks `tranid` or `mediaid` is ignored.
struct TStatusDocument {
    QString TranId;
    QString TranCode;
    QString MediaId;
    QString MsgCode; // "3" only: "ORD.DNY" or "ORD.CFM"
    bool IsUsable() const { return !TranId.isEmpty() && !MediaId.isEmpty(); }
};

// A rider record: `eatoutinfo` of a rider document, or only `pickuptime` at its top level.
struct TRiderInfo {
    QString DeliveryId;
    QString RiderName;
    QString RiderPhoneNo;
    QString MessageUrl;
    int DeliveryFee = 0;
    bool Redelivery = false;
    int RedeliveryFee = 0;
    QString PickupTime;
};

// The cancellation record of a "2" document or of the cancellation check's answer.
struct TCancelRecord {
    QString CanUtc;
    QString CanDate;
    QString CanTime;
    QString CanCode;
    QString CanDesc;
    QString CanReason;
};

TOrderDocument ReadOrderDocument(const nlohmann::ordered_json& document);
TOrderItem ReadOrderItem(const nlohmann::ordered_json& item);
TStatusDocument ReadStatusDocument(const nlohmann::ordered_json& document);
TRiderInfo ReadRiderDocument(const nlohmann::ordered_json& document);
TCancelRecord ReadCancelRecord(const nlohmann::ordered_json& document);

} // namespace tav
