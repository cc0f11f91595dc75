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
    return QDateTime::fromString(text.left(19), kTimeFormat);
}

bool IsOrderTimeBound(const QString& text) {
    if (text.size() == 10)
        return QDate::fromString(text, kDateFormat).isValid();
    return text.size() == 19 && ParseOrderTime(text).isValid();
}

} // namespace tav
