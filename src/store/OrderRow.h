#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tav {

// One row as the reads hand it out; the three document columns are still enciphered (ASCII cipher
// texts kept as bytes, so that reading a long list copies no more than it must).
struct TOrderRow {
    QString TranId;
    QString MediaId; // empty from GetItem, whose statement does not read it
    int OrderStatus = 0;
    QString OrderDateTime; // local time, "YYYY-MM-DD HH:NN:SS"
    QByteArray JSON;
    QByteArray StateJSON;
    QByteArray RiderJSON;
    QString AcceptTime; // when the owner accepted it, local time; GetList only, empty when not recorded
};
using TOrderRows = std::vector<TOrderRow>;

// Selection of GetList: fixed status codes and a time range, never free text. An empty status list
// selects every status; `From` is inclusive, `To` exclusive, each a date "YYYY-MM-DD" or a date-time
// "YYYY-MM-DD HH:NN:SS", empty for an open end.
struct TListFilter {
    std::vector<int> Statuses;
    QString From;
    QString To;
};

} // namespace tav
