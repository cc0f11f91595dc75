#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

namespace tav::orders {

// "#,##0" (the receipt's number format).
QString GroupedNumber(qint64 value);
// GroupedNumber followed by "원".
QString WonText(qint64 value);

// The order number on two lines: a 10-character number breaks after its 5th character, any other
// after its 6th.
QString SplitOrderNumber(const QString& tranId);
// The same in the search's rows: a number shorter than 12 characters breaks after its 5th character,
// any other after its 6th.
QString SplitSearchOrderNumber(const QString& tranId);

// "MM월DD일(ddd)" with the Korean short weekday name.
QString CardDateText(const QDateTime& local);
// "MM월DD일(ddd)HH:NN"
QString DetailDateTimeText(const QDateTime& local);

// The server's UTC text as local time; an unreadable text gives an invalid time instead of throwing.
QDateTime OrderLocalTime(const QString& utcText);

// "[메뉴 n개] 12,000원" and "메뉴1개 / 메뉴2개"; both empty without `payInfo` or `ordInfo`.
struct TCardSummary {
    QString Summary;
    QString ItemLine;
};
TCardSummary CardSummary(const nlohmann::ordered_json& order);

// How a card's status badge and print box look in a status.
struct TBadgeStyle {
    QColor Colour;
    int Left = 53;
    int Width = 59;
    bool PrintLabelShown = true;
};
TBadgeStyle BadgeStyleFor(int status);

// The moment a waiting order turns urgent: order time + server time gap + warning minutes.
QDateTime WaitingDeadline(const QDateTime& orderDate, qint64 timeGapSeconds, int warnMinutes);

} // namespace tav::orders
