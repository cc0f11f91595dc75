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

// One order as support and bookkeeping see it: deciphered, customer data as stored (masked once the
// order has ended).
struct TOrderReportLine {
    QString TranId;
    QString OrderDateTime;
    int Status = 0;
    QString StatusText;
    QString StateTime; // accepted, finished or cancelled, local time; empty when unknown
    QString MediaId;
    QString Menu;      // "name(option) xN, …"
    qint64 Amount = 0; // payInfo.pay in won
    QString Phone;
    QString Address;
};

// Orders of the days from `from` to `to` (both inclusive; an absent bound is open), oldest first.
std::vector<TOrderReportLine> OrderReport(TDBHandler& db, std::optional<QDate> from, std::optional<QDate> to);
TOrderReportLine OrderReportLine(const TDBHandler& db, const TOrderRow& row);

// When an order in `status` last changed state, read from its state record (local time); empty
// when the record does not tell.
QString OrderStateTime(int status, const nlohmann::ordered_json& state);

QStringList OrderReportHeader();
QStringList OrderReportFields(const TOrderReportLine& line);
// One CSV record (RFC 4180) ending in CR LF. Cells that a spreadsheet would run as a formula get a
// leading apostrophe.
QString CsvRecord(const QStringList& cells);
// "#,##0원"
QString WonText(qint64 amount);

} // namespace tav
