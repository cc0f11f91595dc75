#pragma once

#include <QDateTime>
#include <QString>

namespace tav {

// `OrderDateTime` texts: local time "YYYY-MM-DD HH:NN:SS", dates "YYYY-MM-DD"; text order is time order.
QString OrderTimeText(const QDateTime& local);
QString OrderDateText(const QDate& date);
// The local time of an `OrderDateTime` text; invalid when the text is not of that form.
QDateTime ParseOrderTime(const QString& text);
// True for a date or a date-time of the two forms above.
bool IsOrderTimeBound(const QString& text);

} // namespace tav
