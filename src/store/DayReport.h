#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tav {

class TDBHandler;

// Where an order of the day ended, counted once by its last state.
enum class TReportGroup : int {
    Done,              // finished, also by auto-commit 180 minutes after the order time
    InProgress,        // accepted, rider assigned, picked up or delivered, not yet finished
    Waiting,           // still waiting for the owner
    Refused,           // denied or cancelled by the shop
    PlatformCancelled, // cancelled by the platform, also as the cancellation check found it
};

// How a done or in-progress order is paid.
enum class TPayKind : int {
    Prepaid,        // paid online in advance (payInfo.prepost "1")
    CashOnDelivery, // payInfo.method "1"
    CardOnDelivery,
};

// One order of the day as the report reads it. No customer data.
struct TDayReportOrder {
    QString TranId;
    QString MediaId;
    QString OrderDateTime; // local, "YYYY-MM-DD HH:NN:SS"
    QString AcceptTime;    // local; empty when not known
    QString StateTime;     // finished or cancelled, local; empty when not known
    int Status = 0;
    bool Readable = true; // false: its order document could not be deciphered; counted apart
    TReportGroup Group = TReportGroup::Waiting;
    TPayKind Pay = TPayKind::CardOnDelivery;
    qint64 Amount = 0;      // payInfo.pay in won
    qint64 DeliveryFee = 0; // the rider record's deliveryfee in won; 0 when it carries none
    bool HasDeliveryFee = false;
};

struct TReportFigure {
    int Count = 0;
    qint64 Amount = 0;
    void Add(qint64 amount) {
        ++Count;
        Amount += amount;
    }
};

// The day's takings of one shop or of all shops.
struct TDayReport {
    QDate Day;
    QString MediaId;                     // empty: all shops
    std::vector<TDayReportOrder> Orders; // oldest first, the undecipherable ones included

    std::array<TReportFigure, 5> ByGroup{}; // indexed by TReportGroup
    // Of the done and in-progress orders.
    std::array<TReportFigure, 3> ByPay{}; // indexed by TPayKind
    TReportFigure DeliveryFees;           // orders whose rider record carries a fee, and their sum

    std::array<int, 24> PerHour{}; // readable orders by the hour of their order time
    int BusiestHour = -1;          // the first hour with the most orders; -1 on a day without orders

    // From the order time to the acceptance, of the done and in-progress orders whose acceptance
    // time is known.
    int WaitCounted = 0;
    qint64 AverageWaitSeconds = 0;
    qint64 LongestWaitSeconds = 0;
    QString LongestWaitTranId;
    int WaitUnknown = 0; // done or in-progress orders accepted before the time was kept

    int Unreadable = 0;

    const TReportFigure& Group(TReportGroup group) const { return ByGroup[size_t(group)]; }
    const TReportFigure& PayKind(TPayKind kind) const { return ByPay[size_t(kind)]; }
    int ReadableCount() const { return int(Orders.size()) - Unreadable; }
};

// The report of `day` for the shop `mediaId` (empty: every shop). `now` decides which orders
// auto-commit has finished or would have finished by then. Throws TSqliteError when the store
// cannot be read.
TDayReport MakeDayReport(TDBHandler& db, const QDate& day, const QString& mediaId, const QDateTime& now);

// The summary as lines of label, count and amount (amount empty where none is summed); the
// screen, the receipt, the terminal and the spreadsheet show these same lines.
struct TReportLine {
    enum TKind { Heading, Figure, Note };
    TKind Kind = Figure;
    QString Label;
    QString Count;
    QString Amount;
};
std::vector<TReportLine> DayReportLines(const TDayReport& report, const QString& shopName);

QString GroupText(TReportGroup group);
QString PayKindText(TPayKind kind);
// "3분 05초" style duration of a wait.
QString WaitText(qint64 seconds);

// The day as a spreadsheet: a byte-order mark (written as UTF-8 it tells spreadsheet programs the
// encoding), one record per order (number, shop, times, state, amounts, payment kind; no customer
// data), then the summary lines.
QString DayReportCsv(const TDayReport& report, const QString& shopName);

} // namespace tav
