/*
 * Text and style helpers for order cards and the detail view. They cover grouped won amounts,
 * splitting a transaction id over two lines, Korean date texts, and UTC-to-local conversion that
 * yields an invalid time when it fails. They also build the menu summary, choose the badge style
 * for each status and compute the waiting deadline.
 */
#include "desk/orders/OrderText.h"

#include "core/JsonText.h"
#include "core/TimeText.h"
#include "print/ReceiptFormat.h"
#include "store/OrderStatus.h"

#include <QLocale>

namespace tav::orders {

QString GroupedNumber(qint64 value) {
    return FormatNumber(value);
}

QString WonText(qint64 value) {
    return GroupedNumber(value) + QStringLiteral("원");
}

namespace {
QString SplitAfter(const QString& tranId, int cut) {
    // An id that is no longer than the cut is returned as it is, with no line break.
    if (tranId.size() <= cut)
        return tranId;
    return tranId.left(cut) + QLatin1Char('\n') + tranId.mid(cut);
}
} // namespace

QString SplitOrderNumber(const QString& tranId) {
    // A 10-character id splits 5 + 5. Any other length longer than 6 splits after the sixth
    // character; a 12-character id, for example, becomes 6 + 6.
    return SplitAfter(tranId, tranId.size() == 10 ? 5 : 6);
}

QString SplitSearchOrderNumber(const QString& tranId) {
    // Ids shorter than 12 characters split after the fifth character, so an 11-character id
    // becomes 5 + 6. Longer ids split after the sixth.
    return SplitAfter(tranId, tranId.size() < 12 ? 5 : 6);
}

namespace {
QString KoreanShortDay(const QDate& day) {
    // dayName's short format in the Korean locale; dayOfWeek runs from 1 for Monday to 7 for
    // Sunday.
    return QLocale(QLocale::Korean, QLocale::SouthKorea).dayName(day.dayOfWeek(), QLocale::ShortFormat);
}
} // namespace

QString CardDateText(const QDateTime& local) {
    if (!local.isValid())
        return {};
    // The format is month and day with the Korean month and day suffixes, followed by the short
    // weekday in parentheses.
    return local.toString(QStringLiteral("MM월dd일")) + QLatin1Char('(') + KoreanShortDay(local.date()) +
           QLatin1Char(')');
}

QString DetailDateTimeText(const QDateTime& local) {
    if (!local.isValid())
        return {};
    // The time follows the closing parenthesis directly, with no space.
    return CardDateText(local) + local.toString(QStringLiteral("HH:mm"));
}

QDateTime OrderLocalTime(const QString& utcText) {
    if (utcText.isEmpty())
        return {};
    // Only TConvertError is caught; it is turned into an invalid time, just as an empty input is.
    try {
        return IsoUtcToLocal(utcText);
    } catch (const TConvertError&) {
        return {};
    }
}

TCardSummary CardSummary(const nlohmann::ordered_json& order) {
    TCardSummary out;
    if (!order.is_object())
        return out;
    const auto pay = order.find("payInfo");
    const auto items = order.find("ordInfo");
    if (pay == order.end() || !pay->is_object() || items == order.end() || !items->is_array())
        return out;
    // A pay text that is not a number converts to 0, since toLongLong returns 0 on failure.
    const qint64 amount = JsonPairText(*pay, "pay").trimmed().toLongLong();
    // The menu count is the size of the whole array, so it includes entries that are left out of
    // the item line below.
    out.Summary = QStringLiteral("[메뉴 %1개] %2원").arg(items->size()).arg(GroupedNumber(amount));
    QStringList parts;
    for (const auto& item : *items) {
        // Entries that lack menu or qnt, or are not objects, are skipped in the item line.
        if (!item.is_object() || !item.contains("menu") || !item.contains("qnt"))
            continue;
        parts << JsonPairText(item, "menu") + JsonPairText(item, "qnt") + QStringLiteral("개");
    }
    out.ItemLine = parts.join(QStringLiteral(" / "));
    return out;
}

TBadgeStyle BadgeStyleFor(int status) {
    static const QColor grey(0x8A, 0x89, 0x8F);
    static const QColor teal(0x49, 0xBA, 0xB2);
    static const QColor red(0xE8, 0x55, 0x55);
    static const QColor darkGrey(0x89, 0x88, 0x8E);
    TBadgeStyle style;
    // Grey is the fallback colour. Statuses with no case, osNew among them, keep TBadgeStyle's
    // default left position, width and print label.
    style.Colour = grey;
    switch (status) {
    case osAccepted:
        style.Colour = teal;
        style.Left = 58;
        style.Width = 53;
        break;
    case osDone:
        style.PrintLabelShown = false;
        break;
    case osCanceledByPlatform:
    case osDenied:
    case osCanceledByCheck:
        style.Colour = red;
        style.PrintLabelShown = false;
        break;
    case osRiderAssigned:
        style.Colour = teal;
        break;
    case osRiderPickedUp:
        style.Colour = darkGrey;
        break;
    case osRiderDelivered:
        style.Colour = darkGrey;
        style.PrintLabelShown = false;
        break;
    default:
        break;
    }
    return style;
}

QDateTime WaitingDeadline(const QDateTime& orderDate, qint64 timeGapSeconds, int warnMinutes) {
    // For example, a 30 s gap and a 10-minute warning put the deadline 30 + 600 = 630 seconds
    // after the order time.
    return orderDate.addSecs(timeGapSeconds + qint64(warnMinutes) * 60);
}

} // namespace tav::orders
