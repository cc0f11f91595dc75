#pragma once

#include "store/OrderRow.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tav {
class TDBHandler;
}

namespace tav::orders {

// The captions of the search's status list, in their order; the first selects every status.
const QStringList& SearchStatusCaptions();
// The status codes a caption of the status list selects; empty for "전체" (and any other text).
std::vector<int> SearchStatuses(const QString& caption);

// The day a date box names: its "YYYY-MM-DD" date, or today when it holds no valid date.
QDate SearchDay(const QString& boxText);

// What the search bar asks for. The texts are taken as typed; a filter whose text is only blanks
// is not applied.
struct TSearchCriteria {
    QDate Day;
    QString StatusCaption;
    QString ShopName;
    QString OrderNumber;
    QString Phone;
};

// One order of the day that passed the filters, its documents deciphered.
struct TSearchHit {
    QString TranId;
    QString MediaId;
    QString OrderDateTime; // local time, "YYYY-MM-DD HH:NN:SS"
    int OrderStatus = 0;
    nlohmann::ordered_json Json;                      // the order document, always an object
    std::optional<nlohmann::ordered_json> StatusJson; // the state document when it is valid JSON
    QString RiderJsonStr;
};

// The store's selection: the day from 00:00:00 up to the next day's 00:00:00 and the status codes.
TListFilter SearchFilter(const TSearchCriteria& criteria);

// The orders of the day that pass the filters, oldest first. Rows whose order document does not
// read back as a JSON object are left out.
std::vector<TSearchHit> SearchOrders(TDBHandler& db, const TSearchCriteria& criteria);

} // namespace tav::orders
