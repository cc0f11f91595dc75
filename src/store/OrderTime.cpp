/*
 * Formats and parses the fixed-width local time texts of the order table, whose zero-padded fields
 * make text order match time order.
 */
#include "store/OrderTime.h"

namespace tav {

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
} // namespace

QString OrderTimeText(const QDateTime& local) {
    return local.toString(kTimeFormat);
}

QString OrderDateText(const QDate& date) {
    return date.toString(kDateFormat);
}

QDateTime ParseOrderTime(const QString& text) {
    // Read by position: lists and searches parse one time per row, and QDateTime::fromString
    // builds a whole format parser for each call.
    if (text.size() < 19)
        return {};
    // Yields -1 for any non-digit, which QDate or QTime then rejects as invalid. Characters past
    // position 18 are never read, so a trailing fraction is ignored.
    const auto number = [&text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto separator = [&text](int at, char16_t c) { return text.at(at).unicode() == c; };
    if (!separator(4, u'-') || !separator(7, u'-') || !separator(10, u' ') || !separator(13, u':') ||
        !separator(16, u':'))
        return {};
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

bool IsOrderTimeBound(const QString& text) {
    // A ten-character text must be a date and a nineteen-character one a date-time; any other
    // length is false.
    if (text.size() == 10)
        return QDate::fromString(text, kDateFormat).isValid();
    return text.size() == 19 && ParseOrderTime(text).isValid();
}

} // namespace tav
