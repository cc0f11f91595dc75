/*
 * Reads incoming JSON documents into plain structs: orders with their nested items, payment and
 * delivery parts, status documents, rider records and cancellation records. Every field goes
 * through DocText, DocNumber, DocFlag or DocObject. These turn a missing or mistyped member into
 * empty text, a fallback number, false or a shared empty object, so an incomplete document gives a
 * partly empty struct. ReadOrderItem and ReadItems call each other so that submenus at any depth
 * are followed.
 */
#include "net/OrderDocument.h"

#include "core/JsonText.h"

namespace tav {

// Every other reader builds on this, so JsonPairText's handling of absent or non-text members
// holds for all fields.
QString DocText(const nlohmann::ordered_json& object, const char* key) {
    return JsonPairText(object, key);
}

// Trims first, so " 12 " reads 12, while "12a", "3.5", empty text or a value beyond int range all
// give the fallback.
int DocNumber(const nlohmann::ordered_json& object, const char* key, int fallback) {
    bool ok = false;
    const int value = DocText(object, key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The member is read as text, and JsonBoolText decides which texts count as true.
bool DocFlag(const nlohmann::ordered_json& object, const char* key) {
    return JsonBoolText(DocText(object, key));
}

const nlohmann::ordered_json& DocObject(const nlohmann::ordered_json& object, const char* key) {
    // The static empty object lets every path return a reference that outlives the call.
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    if (!object.is_object())
        return empty;
    const auto it = object.find(key);
    // A member that is present but is an array, a scalar or null also gives the empty object, so
    // "payInfo": null reads as zero amounts.
    return it != object.end() && it->is_object() ? *it : empty;
}

namespace {

std::vector<TOrderItem> ReadItems(const nlohmann::ordered_json& object, const char* key) {
    std::vector<TOrderItem> items;
    if (!object.is_object())
        return items;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return items;
    // Non-object elements are skipped: [ {…}, 3, {…} ] gives two items, and a missing or non-array
    // member gives none.
    for (const auto& element : *it)
        if (element.is_object())
            items.push_back(ReadOrderItem(element));
    return items;
}

} // namespace

TOrderItem ReadOrderItem(const nlohmann::ordered_json& item) {
    TOrderItem result;
    result.Menu = DocText(item, "menu");
    result.Opt = DocText(item, "opt");
    result.Qnt = DocNumber(item, "qnt");
    result.TotalAmt = DocNumber(item, "totalAmt");
    result.Amt = DocNumber(item, "amt");
    // Recurses through ReadItems, so a submenu inside a submenu is read as well.
    result.SubMenu = ReadItems(item, "submenu");
    return result;
}

TOrderDocument ReadOrderDocument(const nlohmann::ordered_json& document) {
    TOrderDocument order;
    order.TranId = DocText(document, "tranid");
    order.TranCode = DocText(document, "trancode");
    order.MediaId = DocText(document, "mediaid");
    order.Domain = DocText(document, "domain");
    order.OrdUtc = DocText(document, "ordutc");
    // Unlike the other numbers, an absent or unconvertible minpickuptime gives 5 rather than 0.
    order.MinPickupTime = DocNumber(document, "minpickuptime", TOrderDocument::kDefaultMinPickupTime);
    order.Items = ReadItems(document, "ordInfo");

    // Without payInfo, Prepost and Method are empty, so PaidInAdvance and CashOnDelivery are both
    // false.
    const auto& pay = DocObject(document, "payInfo");
    order.Pay.Pay = DocNumber(pay, "pay");
    order.Pay.Vat = DocNumber(pay, "vat");
    order.Pay.Sell = DocNumber(pay, "sell");
    order.Pay.Prepost = DocText(pay, "prepost");
    order.Pay.Method = DocText(pay, "method");

    const auto& delivery = DocObject(document, "dlvInfo");
    order.Delivery.Phone = DocText(delivery, "phone");
    order.Delivery.Addr = DocText(delivery, "addr");
    order.Delivery.Memo = DocText(delivery, "memo");
    order.Delivery.IsSecureNo = DocFlag(delivery, "isSecureNo");
    return order;
}

TStatusDocument ReadStatusDocument(const nlohmann::ordered_json& document) {
    TStatusDocument status;
    // No check happens here: IsUsable decides later whether tranid and mediaid are present.
    status.TranId = DocText(document, "tranid");
    status.TranCode = DocText(document, "trancode");
    status.MediaId = DocText(document, "mediaid");
    status.MsgCode = DocText(document, "msgcode");
    return status;
}

TRiderInfo ReadRiderDocument(const nlohmann::ordered_json& document) {
    TRiderInfo rider;
    // When eatoutinfo is an object, every field, pickuptime included, comes from inside it and a
    // top-level pickuptime is ignored; otherwise only the top-level pickuptime is read.
    const bool hasRecord =
        document.is_object() && document.contains("eatoutinfo") && document["eatoutinfo"].is_object();
    if (!hasRecord) {
        rider.PickupTime = DocText(document, "pickuptime");
        return rider;
    }
    // The const operator[] needs the key to exist, which hasRecord has just checked.
    const auto& info = document["eatoutinfo"];
    rider.DeliveryId = DocText(info, "deliveryid");
    rider.RiderName = DocText(info, "ridername");
    rider.RiderPhoneNo = DocText(info, "riderphoneno");
    rider.MessageUrl = DocText(info, "messageurl");
    rider.DeliveryFee = DocNumber(info, "deliveryfee");
    rider.Redelivery = DocFlag(info, "redelivery");
    rider.RedeliveryFee = DocNumber(info, "redeliveryfee");
    rider.PickupTime = DocText(info, "pickuptime");
    return rider;
}

TCancelRecord ReadCancelRecord(const nlohmann::ordered_json& document) {
    TCancelRecord record;
    record.CanUtc = DocText(document, "canutc");
    record.CanDate = DocText(document, "candate");
    record.CanTime = DocText(document, "cantime");
    record.CanCode = DocText(document, "cancode");
    record.CanDesc = DocText(document, "candesc");
    // Key names are matched exactly: "canReason" has an upper-case letter, unlike the other keys.
    record.CanReason = DocText(document, "canReason");
    return record;
}

} // namespace tav
