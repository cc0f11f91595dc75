// The day report over a file of 30,000 orders (90 days) of which 1,000 fall on the day reported:
// the store's query alone and the whole report with deciphering (median of seven), with the
// figures it gives as a check that every order was read.
// Usage: bench_day_report

#include "BenchDayFile.h"
#include "store/DayReport.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <functional>

using namespace tav;

namespace {
double MedianMs(const std::function<size_t()>& run) {
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::Median(runs);
}
} // namespace

int main() {
    QStandardPaths::setTestModeEnabled(true);
    const QDate day(2026, 3, 2);
    bench::TBenchDayFile file(day);
    TDBHandler& db = *file.Db;
    const QDateTime now = file.Now;

    TListFilter filter;
    filter.From = QStringLiteral("2026-03-02");
    filter.To = QStringLiteral("2026-03-03");
    const double queryMs = MedianMs([&] { return db.GetList(filter).size(); });
    TDayReport report;
    const double reportMs = MedianMs([&] {
        report = MakeDayReport(db, day, QString(), now);
        return report.Orders.size();
    });

    std::printf("orders in the file: 30000, on the day reported: %zu (unreadable %d)\n", report.Orders.size(),
                report.Unreadable);
    std::printf("done %d, in progress %d, waiting %d; prepaid %d; rider fees %d\n",
                report.Group(TReportGroup::Done).Count, report.Group(TReportGroup::InProgress).Count,
                report.Group(TReportGroup::Waiting).Count, report.PayKind(TPayKind::Prepaid).Count,
                report.DeliveryFees.Count);
    std::printf("store query alone:                  %7.1f ms\n", queryMs);
    std::printf("day report (query + deciphering):   %7.1f ms  (%.2fx the query)\n", reportMs,
                queryMs > 0 ? reportMs / queryMs : 0.0);
    std::printf("target: <= 150 ms\n");
    return 0;
}
