/*
 * Turns stored order rows into report lines. OrderReport fetches a day range through GetList, and
 * OrderReportLine reads each row's order and state documents through ReadDocument. From those it
 * takes the status text, state time, menu summary, amount and delivery contact. OrderReportHeader
 * and OrderReportFields give matching ten-cell lists that CsvRecord joins into one record.
 */
#include "store/OrderReport.h"

#include "core/JsonText.h"
#include "core/TimeText.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <QLocale>

namespace tav {

namespace {

using Json = nlohmann::ordered_json;

// Empty input stays empty. A stamp that IsoUtcToLocal rejects is shown as stored rather than
// dropped.
QString LocalTimeText(const QString& utc) {
    if (utc.isEmpty())
        return {};
    try {
        return OrderTimeText(IsoUtcToLocal(utc));
    } catch (const TConvertError&) {
        return utc;
    }
}

// Each ordInfo item becomes "menu(opt) xqnt": menu Tea, opt Hot, qnt 2 gives "Tea(Hot) x2", and a
// qnt that is not a number reads as x0. Without an ordInfo array the summary is empty.
QString MenuSummary(const Json& order) {
    QStringList parts;
    const Json& items = JsonMember(order, "ordInfo");
    if (!items.is_array())
        return {};
    for (const Json& item : items) {
        QString part = JsonPairText(item, "menu");
        const QString option = JsonPairText(item, "opt");
        if (!option.isEmpty())
            part += QLatin1Char('(') + option + QLatin1Char(')');
        parts << part + QStringLiteral(" x") + QString::number(JsonPairText(item, "qnt").toInt());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Cancellations prefer canutc and otherwise fall back to the stored candate and cantime joined by
// a space, unconverted. A denial uses canutc only, so it is empty when that is missing. Every
// other status takes receptTime.
QString OrderStateTime(int status, const Json& state) {
    if (status == osCanceledByPlatform || status == osCanceledByCheck || status == osDenied) {
        const QString canutc = JsonPairText(state, "canutc");
        if (!canutc.isEmpty() || status == osDenied)
            return LocalTimeText(canutc);
        const QString date = JsonPairText(state, "candate");
        return date.isEmpty() ? QString() : date + QLatin1Char(' ') + JsonPairText(state, "cantime");
    }
    return LocalTimeText(JsonPairText(state, "receptTime"));
}

TOrderReportLine OrderReportLine(const TDBHandler& db, const TOrderRow& row) {
    const Json order = db.ReadDocument(row.TranId, row.JSON);
    const Json state = db.ReadDocument(row.TranId, row.StateJSON);
    TOrderReportLine line;
    line.TranId = row.TranId;
    line.OrderDateTime = row.OrderDateTime;
    line.Status = row.OrderStatus;
    line.StatusText = OrderStatusText(row.OrderStatus, JsonPairText(order, "domain"));
    line.StateTime = OrderStateTime(row.OrderStatus, state);
    line.MediaId = row.MediaId;
    line.Menu = MenuSummary(order);
    line.Amount = JsonPairText(JsonMember(order, "payInfo"), "pay").toLongLong();
    const Json& delivery = JsonMember(order, "dlvInfo");
    line.Phone = JsonPairText(delivery, "phone");
    line.Address = JsonPairText(delivery, "addr");
    return line;
}

std::vector<TOrderReportLine> OrderReport(TDBHandler& db, std::optional<QDate> from,
                                          std::optional<QDate> to) {
    TListFilter filter;
    if (from)
        filter.From = OrderDateText(*from);
    // TListFilter.To is exclusive, so the following day is passed; every time text of day `to`
    // sorts below that date text and is included.
    if (to)
        filter.To = OrderDateText(to->addDays(1));
    std::vector<TOrderReportLine> lines;
    for (const TOrderRow& row : db.GetList(filter))
        lines.push_back(OrderReportLine(db, row));
    return lines;
}

QStringList OrderReportHeader() {
    return {QStringLiteral("주문번호"), QStringLiteral("주문일시"), QStringLiteral("상태코드"),
            QStringLiteral("상태"),     QStringLiteral("처리일시"), QStringLiteral("매장"),
            QStringLiteral("메뉴"),     QStringLiteral("금액"),     QStringLiteral("전화번호"),
            QStringLiteral("주소")};
}

QStringList OrderReportFields(const TOrderReportLine& line) {
    return {line.TranId,  line.OrderDateTime, QString::number(line.Status), line.StatusText, line.StateTime,
            line.MediaId, line.Menu,          QString::number(line.Amount), line.Phone,      line.Address};
}

QString CsvRecord(const QStringList& cells) {
    QStringList quoted;
    for (QString cell : cells) {
        // The apostrophe goes in before the quoting test, so -5 becomes '-5, and a"b,c becomes
        // "a""b,c" with its inner quote doubled.
        if (!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
            cell.prepend(QLatin1Char('\''));
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
            cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r')))
            cell =
                QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        quoted << cell;
    }
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString WonText(qint64 amount) {
    return QLocale(QLocale::Korean).toString(amount) + QStringLiteral("원");
}

} // namespace tav
