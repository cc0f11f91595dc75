/*
 * Searches one day's stored orders. SearchFilter turns the criteria into a day range and a status
 * list for the store query. SearchOrders then drops rows whose plain shop or order-number columns
 * do not match, fetches each remaining row's key, and deciphers and parses the documents in
 * parallel, applying the phone filter there. The surviving hits are returned in the store's row
 * order. The other helpers map a status caption to its codes and a date box's text to a day.
 */
#include "desk/orders/OrderSearch.h"

#include "core/Cipher.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/ParallelFor.h"
#include "core/PhoneText.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <algorithm>

namespace tav::orders {

namespace {

bool HoldsText(const QString& text) {
    return !text.trimmed().isEmpty();
}

// The phone filter: an order without a delivery part passes; otherwise its phone must hold the
// digits typed.
bool PhoneMatches(const nlohmann::ordered_json& order, const QString& digits) {
    // Only the delivery part holds a phone. An order without one is never dropped by the phone
    // filter.
    const auto dlv = order.find("dlvInfo");
    if (dlv == order.end() || !dlv->is_object())
        return true;
    return JsonPairText(*dlv, "phone").contains(digits);
}

// The stored cipher text straight to the document's bytes, with no round trip through QString.
QByteArray Decipher(const QByteArray& cipher, const QByteArray& key) {
    // An empty cipher column yields empty bytes without calling the decipher routine.
    return cipher.isEmpty() ? QByteArray() : DecryptBytes(cipher, key);
}

} // namespace

const QStringList& SearchStatusCaptions() {
    static const QStringList captions{QStringLiteral("전체"), QStringLiteral("접수대기"),
                                      QStringLiteral("처리중"), QStringLiteral("배달완료"),
                                      QStringLiteral("주문취소")};
    return captions;
}

std::vector<int> SearchStatuses(const QString& caption) {
    // indexOf gives 0 for the first caption and -1 for unknown text; both fall to the default case
    // and give an empty list.
    switch (SearchStatusCaptions().indexOf(caption)) {
    case 1:
        return {osNew};
    case 2:
        return {osAccepted, osRiderAssigned, osRiderPickedUp, osRiderDelivered};
    case 3:
        return {osDone};
    case 4:
        return {osCanceledByPlatform, osDenied, osCanceledByCheck};
    default:
        return {};
    }
}

QDate SearchDay(const QString& boxText) {
    const QDate day = QDate::fromString(boxText.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // Blank or malformed text, or a date that does not exist, falls back to today's date.
    return day.isValid() ? day : platform::Now().date();
}

TListFilter SearchFilter(const TSearchCriteria& criteria) {
    const QDate day = criteria.Day.isValid() ? criteria.Day : platform::Now().date();
    TListFilter filter;
    filter.Statuses = SearchStatuses(criteria.StatusCaption);
    // For a day D the range is D 00:00 to D+1 00:00. Whether each end is inclusive is decided by
    // the store's query.
    filter.From = OrderTimeText(QDateTime(day, QTime(0, 0)));
    filter.To = OrderTimeText(QDateTime(day.addDays(1), QTime(0, 0)));
    return filter;
}

std::vector<TSearchHit> SearchOrders(TDBHandler& db, const TSearchCriteria& criteria) {
    const bool byShop = HoldsText(criteria.ShopName);
    const bool byNumber = HoldsText(criteria.OrderNumber);
    const bool byPhone = HoldsText(criteria.Phone);
    // The order number is upper-cased before it is matched against TranId. The shop name is
    // matched exactly as typed.
    const QString number = criteria.OrderNumber.toUpper();
    // If the phone box holds only non-digits, byPhone is still true but digits is empty.
    // QString::contains("") is true, so every phone then matches.
    const QString digits = DigitsOnly(criteria.Phone);

    // The plain columns are checked before anything is deciphered.
    TOrderRows rows = db.GetList(SearchFilter(criteria));
    std::erase_if(rows, [&](const TOrderRow& row) {
        return (byShop && !MediaIdToName(row.MediaId).contains(criteria.ShopName)) ||
               (byNumber && !row.TranId.contains(number));
    });
    std::vector<QByteArray> keys;
    keys.reserve(rows.size());
    for (const TOrderRow& row : rows)
        keys.push_back(db.OrderKey(row.TranId).toLocal8Bit());

    // Deciphering and reading the documents is most of a search's time; the rows are shared among
    // a few threads, each writing only its own slots.
    std::vector<std::optional<TSearchHit>> slots(rows.size());
    const auto readRow = [&](size_t i) {
        TOrderRow& row = rows[i];
        nlohmann::ordered_json order = ParseJson(Decipher(row.JSON, keys[i]));
        if (!order.is_object() || (byPhone && !PhoneMatches(order, digits)))
            return;
        TSearchHit& hit = slots[i].emplace();
        // Moving out of the row is possible because each index is visited by exactly one call.
        hit.TranId = std::move(row.TranId);
        hit.MediaId = std::move(row.MediaId);
        hit.OrderDateTime = std::move(row.OrderDateTime);
        hit.OrderStatus = row.OrderStatus;
        hit.Json = std::move(order);
        nlohmann::ordered_json state = ParseJson(Decipher(row.StateJSON, keys[i]));
        // A state document that fails to parse (discarded) or is null leaves StatusJson empty.
        if (!state.is_discarded() && !state.is_null())
            hit.StatusJson = std::move(state);
        hit.RiderJsonStr = QString::fromLocal8Bit(Decipher(row.RiderJSON, keys[i]));
    };
    ForEachIndexInParallel(rows.size(), readRow);

    std::vector<TSearchHit> hits;
    hits.reserve(rows.size());
    // Collecting the slots in index order keeps the store's row order in the result.
    for (auto& slot : slots)
        if (slot)
            hits.push_back(std::move(*slot));
    return hits;
}

} // namespace tav::orders
