#include "desk/orders/OrderSearch.h"

#include "core/Cipher.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/PhoneText.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

namespace tav::orders {

namespace {

bool HoldsText(const QString& text) {
    return !text.trimmed().isEmpty();
}

// The phone filter: an order without a delivery part passes; otherwise its phone must hold the
// digits typed.
bool PhoneMatches(const nlohmann::ordered_json& order, const QString& digits) {
    const auto dlv = order.find("dlvInfo");
    if (dlv == order.end() || !dlv->is_object())
        return true;
    return JsonPairText(*dlv, "phone").contains(digits);
}

QString Decipher(const QByteArray& cipher, const QString& key) {
    return cipher.isEmpty() ? QString() : DecryptString(QString::fromLatin1(cipher), key);
}

} // namespace

const QStringList& SearchStatusCaptions() {
    static const QStringList captions{QStringLiteral("전체"), QStringLiteral("접수대기"),
                                      QStringLiteral("처리중"), QStringLiteral("배달완료"),
                                      QStringLiteral("주문취소")};
    return captions;
}

std::vector<int> SearchStatuses(const QString& caption) {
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
    return day.isValid() ? day : platform::Now().date();
}

TListFilter SearchFilter(const TSearchCriteria& criteria) {
    const QDate day = criteria.Day.isValid() ? criteria.Day : platform::Now().date();
    TListFilter filter;
    filter.Statuses = SearchStatuses(criteria.StatusCaption);
    filter.From = OrderTimeText(QDateTime(day, QTime(0, 0)));
    filter.To = OrderTimeText(QDateTime(day.addDays(1), QTime(0, 0)));
    return filter;
}

std::vector<TSearchHit> SearchOrders(TDBHandler& db, const TSearchCriteria& criteria) {
    const bool byShop = HoldsText(criteria.ShopName);
    const bool byNumber = HoldsText(criteria.OrderNumber);
    const bool byPhone = HoldsText(criteria.Phone);
    const QString number = criteria.OrderNumber.toUpper();
    const QString digits = DigitsOnly(criteria.Phone);

    std::vector<TSearchHit> hits;
    for (TOrderRow& row : db.GetList(SearchFilter(criteria))) {
        // The plain columns are checked before anything is deciphered.
        if (byShop && !MediaIdToName(row.MediaId).contains(criteria.ShopName))
            continue;
        if (byNumber && !row.TranId.contains(number))
            continue;
        const QString key = db.OrderKey(row.TranId);
        nlohmann::ordered_json order = ParseJson(Decipher(row.JSON, key));
        if (!order.is_object())
            continue;
        if (byPhone && !PhoneMatches(order, digits))
            continue;
        TSearchHit& hit = hits.emplace_back();
        hit.TranId = std::move(row.TranId);
        hit.MediaId = std::move(row.MediaId);
        hit.OrderDateTime = std::move(row.OrderDateTime);
        hit.OrderStatus = row.OrderStatus;
        hit.Json = std::move(order);
        nlohmann::ordered_json state = ParseJson(Decipher(row.StateJSON, key));
        if (!state.is_discarded() && !state.is_null())
            hit.StatusJson = std::move(state);
        hit.RiderJsonStr = Decipher(row.RiderJSON, key);
    }
    return hits;
}

} // namespace tav::orders
