/*
 * Builds one day's takings report from the order store and renders it as labelled lines and as
 * CSV. MakeDayReport reads the day's rows through GetList and keeps only one shop's rows when
 * asked. It then deciphers each row's documents in parallel into a TDayReportOrder. Tally sums
 * these by group, payment kind, hour and acceptance wait. DayReportLines turns the totals into
 * label, count and amount lines, and DayReportCsv writes them after one record per order.
 */
#include "store/DayReport.h"

#include "core/Cipher.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/ParallelFor.h"
#include "store/DBHandler.h"
#include "store/OrderReport.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"

#include <algorithm>

namespace tav {

namespace {

using Json = nlohmann::ordered_json;

// 180 minutes in seconds: 10,800.
constexpr qint64 kAutoCommitSeconds = 180 * 60;

// A document column deciphered and parsed; not an object when it cannot be read.
Json ReadColumn(const QByteArray& cipher, const QByteArray& key) {
    // An empty column gives a null value without deciphering; it is not an object, so callers
    // treat it as unreadable.
    return cipher.isEmpty() ? Json() : ParseJson(DecryptBytes(cipher, key));
}

// Only the five statuses named here are mapped directly; every other status, such as accepted or
// rider assigned, counts as InProgress.
TReportGroup GroupOf(int status) {
    switch (status) {
    case osDone:
        return TReportGroup::Done;
    case osDenied:
        return TReportGroup::Refused;
    case osCanceledByPlatform:
    case osCanceledByCheck:
        return TReportGroup::PlatformCancelled;
    case osNew:
        return TReportGroup::Waiting;
    default:
        return TReportGroup::InProgress;
    }
}

// Only these groups count toward takings: payment kinds, delivery fees and acceptance waits.
bool IsTaking(TReportGroup group) {
    return group == TReportGroup::Done || group == TReportGroup::InProgress;
}

TPayKind PayKindOf(const Json& pay) {
    // prepost "1" is checked first, so a prepaid order counts as Prepaid whatever its method says;
    // any method text other than "1" gives CardOnDelivery.
    if (JsonPairText(pay, "prepost") == QLatin1String("1"))
        return TPayKind::Prepaid;
    return JsonPairText(pay, "method") == QLatin1String("1") ? TPayKind::CashOnDelivery
                                                             : TPayKind::CardOnDelivery;
}

// The acceptance time of an order: its own column, else (an order accepted before the column
// was kept and not yet ended) the accept request that is still its state record.
QString AcceptTimeOf(const TOrderRow& row, const Json& state) {
    if (!row.AcceptTime.isEmpty())
        return row.AcceptTime;
    // Only an in-progress row whose state record still has ordstatus "1" takes that record's time.
    // Otherwise the time stays empty, and Tally counts such an order under WaitUnknown.
    if (GroupOf(row.OrderStatus) == TReportGroup::InProgress &&
        JsonPairText(state, "ordstatus") == QLatin1String("1"))
        return OrderStateTime(row.OrderStatus, state);
    return {};
}

TDayReportOrder ReadOrder(TOrderRow& row, const QByteArray& key, const QDateTime& now) {
    TDayReportOrder order;
    order.TranId = row.TranId;
    order.MediaId = row.MediaId;
    order.OrderDateTime = row.OrderDateTime;
    order.Status = row.OrderStatus;
    order.Group = GroupOf(row.OrderStatus);
    const Json document = ReadColumn(row.JSON, key);
    // An order whose main document does not read as an object keeps only its number, shop, order
    // time and status. Its state and rider records are not read, and Tally counts it only under
    // Unreadable.
    if (!document.is_object()) {
        order.Readable = false;
        return order;
    }
    const Json state = ReadColumn(row.StateJSON, key);
    const Json rider = ReadColumn(row.RiderJSON, key);
    // Auto-commit finishes an accepted order 180 minutes after its order time; one the desk has not
    // reached yet (it was closed) counts as it will end.
    if (order.Group == TReportGroup::InProgress) {
        const QDateTime at = ParseOrderTime(row.OrderDateTime);
        // Example: an order time of 10:00 with now at 13:00 gives 10,800 seconds, so the order
        // becomes Done with StateTime 13:00; at 12:59:59 it stays InProgress. An order time that
        // cannot be parsed also keeps it InProgress.
        if (at.isValid() && at.secsTo(now) >= kAutoCommitSeconds) {
            order.Group = TReportGroup::Done;
            order.StateTime = OrderTimeText(at.addSecs(kAutoCommitSeconds));
        }
    }
    // The state record's time is used only for ended groups, and only when auto-commit has not
    // already set a time.
    if (order.StateTime.isEmpty() && order.Group != TReportGroup::Waiting &&
        order.Group != TReportGroup::InProgress)
        order.StateTime = OrderStateTime(row.OrderStatus, state);
    // AcceptTimeOf looks at the stored status, not the changed group, so an auto-committed order
    // can still find its accept request.
    order.AcceptTime = AcceptTimeOf(row, state);
    const Json& pay = JsonMember(document, "payInfo");
    order.Amount = JsonPairText(pay, "pay").toLongLong();
    order.Pay = PayKindOf(pay);
    const Json& riderInfo = JsonMember(rider, "eatoutinfo");
    const QString fee = JsonPairText(riderInfo, "deliveryfee");
    // An empty deliveryfee text means the rider record carries none, so the order is left out of
    // DeliveryFees instead of adding a zero fee.
    order.HasDeliveryFee = !fee.isEmpty();
    order.DeliveryFee = fee.toLongLong();
    return order;
}

void Tally(TDayReport& report) {
    qint64 waitSum = 0;
    for (const TDayReportOrder& order : report.Orders) {
        if (!order.Readable) {
            ++report.Unreadable;
            continue;
        }
        // Each readable order counts in one group and in at most one hour; an unreadable order
        // counts only in Unreadable.
        report.ByGroup[size_t(order.Group)].Add(order.Amount);
        const int hour = ParseOrderTime(order.OrderDateTime).time().hour();
        // An order time that cannot be parsed gives hour -1, which this guard leaves out of
        // PerHour.
        if (hour >= 0 && hour < 24)
            ++report.PerHour[size_t(hour)];
        if (!IsTaking(order.Group))
            continue;
        report.ByPay[size_t(order.Pay)].Add(order.Amount);
        if (order.HasDeliveryFee)
            report.DeliveryFees.Add(order.DeliveryFee);
        const QDateTime arrived = ParseOrderTime(order.OrderDateTime);
        const QDateTime accepted = ParseOrderTime(order.AcceptTime);
        if (!arrived.isValid() || !accepted.isValid()) {
            ++report.WaitUnknown;
            continue;
        }
        // Clamped at zero, so an acceptance stamped before the order time cannot lower the sum.
        const qint64 wait = std::max<qint64>(0, arrived.secsTo(accepted));
        ++report.WaitCounted;
        waitSum += wait;
        // The empty-id test takes the first counted order, even at 0 seconds. Because the
        // comparison is strict, a tie keeps the earlier order.
        if (report.LongestWaitTranId.isEmpty() || wait > report.LongestWaitSeconds) {
            report.LongestWaitSeconds = wait;
            report.LongestWaitTranId = order.TranId;
        }
    }
    if (report.WaitCounted > 0)
        report.AverageWaitSeconds = (waitSum + report.WaitCounted / 2) / report.WaitCounted;
    // max_element returns the first maximum, so a tie goes to the earliest hour. If every hour is
    // zero, BusiestHour stays -1.
    const auto busiest = std::max_element(report.PerHour.begin(), report.PerHour.end());
    if (*busiest > 0)
        report.BusiestHour = int(busiest - report.PerHour.begin());
}

QString CountText(int count) {
    return QString::number(count) + QStringLiteral("건");
}

TReportLine FigureLine(const QString& label, const TReportFigure& figure) {
    return {TReportLine::Figure, label, CountText(figure.Count), WonText(figure.Amount)};
}

} // namespace

TDayReport MakeDayReport(TDBHandler& db, const QDate& day, const QString& mediaId, const QDateTime& now) {
    TDayReport report;
    report.Day = day;
    report.MediaId = mediaId;
    TListFilter filter;
    // GetList is given the day's date and the next day's date; the shop filter is applied below,
    // on the rows it returns.
    filter.From = OrderDateText(day);
    filter.To = OrderDateText(day.addDays(1));
    TOrderRows rows = db.GetList(filter);
    if (!mediaId.isEmpty())
        std::erase_if(rows, [&mediaId](const TOrderRow& row) { return row.MediaId != mediaId; });
    // The keys are built on this thread first, so the parallel workers only read rows, keys and
    // their own output slot.
    std::vector<QByteArray> keys;
    keys.reserve(rows.size());
    for (const TOrderRow& row : rows)
        keys.push_back(db.OrderKey(row.TranId).toLocal8Bit());
    // Deciphering is most of the time; each thread writes only its own slots.
    report.Orders.resize(rows.size());
    ForEachIndexInParallel(rows.size(),
                           [&](size_t i) { report.Orders[i] = ReadOrder(rows[i], keys[i], now); });
    Tally(report);
    return report;
}

QString GroupText(TReportGroup group) {
    switch (group) {
    case TReportGroup::Done:
        return QStringLiteral("배달완료");
    case TReportGroup::InProgress:
        return QStringLiteral("처리중");
    case TReportGroup::Waiting:
        return QStringLiteral("접수대기");
    case TReportGroup::Refused:
        return QStringLiteral("주문거부·매장취소");
    case TReportGroup::PlatformCancelled:
        return QStringLiteral("주문취소(플랫폼)");
    }
    return {};
}

QString PayKindText(TPayKind kind) {
    switch (kind) {
    case TPayKind::Prepaid:
        return QStringLiteral("사전결제");
    case TPayKind::CashOnDelivery:
        return QStringLiteral("만나서결제 현금");
    case TPayKind::CardOnDelivery:
        return QStringLiteral("만나서결제 카드");
    }
    return {};
}

QString WaitText(qint64 seconds) {
    // Example: 185 seconds gives 3 minutes and 5 seconds, with the seconds padded to "05".
    return QStringLiteral("%1분 %2초").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::vector<TReportLine> DayReportLines(const TDayReport& report, const QString& shopName) {
    std::vector<TReportLine> lines;
    const auto heading = [&lines](const QString& text) {
        lines.push_back({TReportLine::Heading, text, {}, {}});
    };
    const auto note = [&lines](const QString& text) { lines.push_back({TReportLine::Note, text, {}, {}}); };
    note(QStringLiteral("영업일 : ") + OrderDateText(report.Day));
    note(QStringLiteral("매장 : ") + (report.MediaId.isEmpty() ? QStringLiteral("전체 매장") : shopName));

    heading(QStringLiteral("주문 현황"));
    // The total sums all five groups, so it covers readable orders only.
    TReportFigure all;
    for (const TReportFigure& figure : report.ByGroup) {
        all.Count += figure.Count;
        all.Amount += figure.Amount;
    }
    lines.push_back(FigureLine(QStringLiteral("전체 주문"), all));
    for (const TReportGroup group : {TReportGroup::Done, TReportGroup::InProgress, TReportGroup::Waiting,
                                     TReportGroup::Refused, TReportGroup::PlatformCancelled})
        lines.push_back(FigureLine(GroupText(group), report.Group(group)));

    heading(QStringLiteral("결제 방법 (배달완료·처리중)"));
    for (const TPayKind kind : {TPayKind::Prepaid, TPayKind::CashOnDelivery, TPayKind::CardOnDelivery})
        lines.push_back(FigureLine(PayKindText(kind), report.PayKind(kind)));
    lines.push_back(FigureLine(QStringLiteral("배달비(라이더)"), report.DeliveryFees));

    heading(QStringLiteral("시간대"));
    // -1 means no readable order had a usable hour, so a dash is shown in place of an hour and
    // count.
    if (report.BusiestHour < 0)
        lines.push_back({TReportLine::Figure, QStringLiteral("가장 바쁜 시간"), QStringLiteral("-"), {}});
    else
        lines.push_back(
            {TReportLine::Figure,
             QStringLiteral("가장 바쁜 시간 %1시").arg(report.BusiestHour, 2, 10, QLatin1Char('0')),
             CountText(report.PerHour[size_t(report.BusiestHour)]),
             {}});

    heading(QStringLiteral("접수 시간"));
    const QString none = QStringLiteral("-");
    // In this line the count column holds the number of waits measured, and the amount column
    // holds the average.
    lines.push_back({TReportLine::Figure, QStringLiteral("평균 접수 대기"), CountText(report.WaitCounted),
                     report.WaitCounted > 0 ? WaitText(report.AverageWaitSeconds) : none});
    lines.push_back({TReportLine::Figure, QStringLiteral("가장 긴 대기"),
                     report.WaitCounted > 0 ? report.LongestWaitTranId : none,
                     report.WaitCounted > 0 ? WaitText(report.LongestWaitSeconds) : none});
    // These notes are added only when the count is nonzero, so a complete day ends at the wait
    // lines.
    if (report.WaitUnknown > 0)
        note(QStringLiteral("접수시각이 기록되지 않은 주문 %1건 제외").arg(report.WaitUnknown));
    if (report.Unreadable > 0)
        note(QStringLiteral("읽을 수 없는 주문 %1건").arg(report.Unreadable));
    return lines;
}

QString DayReportCsv(const TDayReport& report, const QString& shopName) {
    // A byte-order mark first: spreadsheet programs then read the Korean text as UTF-8.
    QString text(QChar(0xFEFF));
    text += CsvRecord({QStringLiteral("주문번호"), QStringLiteral("매장"), QStringLiteral("주문일시"),
                       QStringLiteral("접수일시"), QStringLiteral("처리일시"), QStringLiteral("상태"),
                       QStringLiteral("결제금액"), QStringLiteral("배달비"), QStringLiteral("결제방법")});
    for (const TDayReportOrder& order : report.Orders) {
        if (!order.Readable) {
            // An unreadable order still gets a row with its number, shop and order time, so the
            // spreadsheet's order count matches the store.
            text += CsvRecord({order.TranId,
                               MediaIdToName(order.MediaId),
                               order.OrderDateTime,
                               {},
                               {},
                               QStringLiteral("읽을 수 없음"),
                               {},
                               {},
                               {}});
            continue;
        }
        text += CsvRecord({order.TranId, MediaIdToName(order.MediaId), order.OrderDateTime, order.AcceptTime,
                           order.StateTime, GroupText(order.Group), QString::number(order.Amount),
                           order.HasDeliveryFee ? QString::number(order.DeliveryFee) : QString(),
                           PayKindText(order.Pay)});
    }
    // An empty line parts the order records from the summary.
    text += QStringLiteral("\r\n");
    // Heading and note lines are written too, with empty count and amount cells.
    for (const TReportLine& line : DayReportLines(report, shopName))
        text += CsvRecord({line.Label, line.Count, line.Amount});
    return text;
}

} // namespace tav
