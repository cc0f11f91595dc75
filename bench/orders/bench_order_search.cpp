// The order search over a file of 30,000 orders (90 days) of which 1,000 fall on the day searched:
// the time from "검색" to the rows laid out (median of seven), beside the store's query alone and
// the query plus deciphering and filtering; also with the phone filter, and one paint of the list.
// Run headless: QT_QPA_PLATFORM=offscreen bench_order_search

#include "../store/BenchDayFile.h"
#include "desk/orders/OrderSearch.h"
#include "desk/orders/SearchOrderFrame.h"
#include "platform/Display.h"
#include "store/DBHandler.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QStandardPaths>
#include <functional>

using namespace tav;

namespace {
double MedianMs(const std::function<size_t()>& run, size_t* count = nullptr) {
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        const size_t n = run();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (count)
            *count = n;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // free the previous rows
    }
    return bench::Median(runs);
}
} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    tav::platform::UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const QDate day(2026, 3, 2);
    bench::TBenchDayFile file(day);
    TDBHandler& db = *file.Db;

    orders::TSearchCriteria criteria;
    criteria.Day = day;
    criteria.StatusCaption = QStringLiteral("전체");
    const TListFilter filter = orders::SearchFilter(criteria);

    size_t rows = 0;
    const double queryMs = MedianMs([&] { return db.GetList(filter).size(); }, &rows);
    const double decipherMs = MedianMs([&] { return orders::SearchOrders(db, criteria).size(); });

    orders::TFrSearchOrder frame(true);
    frame.resize(800, 700);
    frame.show();
    size_t shown = 0;
    const double searchMs = MedianMs(
        [&] {
            frame.btnSearchClick();
            return frame.Rows().size();
        },
        &shown);
    frame.PhoneBox()->setText(QStringLiteral("010-1234-5678"));
    const double phoneMs = MedianMs([&] {
        frame.btnSearchClick();
        return frame.Rows().size();
    });
    QElapsedTimer paint;
    paint.start();
    const QPixmap picture = frame.grab();
    const double paintMs = double(paint.nsecsElapsed()) / 1e6;

    std::printf("orders in the file: 30000, on the day searched: %zu, rows listed: %zu\n", rows, shown);
    std::printf("store query alone:                 %7.1f ms\n", queryMs);
    std::printf("query + deciphering + filters:     %7.1f ms\n", decipherMs);
    std::printf("\"검색\" to rows laid out:          %7.1f ms  (%.2fx the query + deciphering)\n", searchMs,
                decipherMs > 0 ? searchMs / decipherMs : 0.0);
    std::printf("the same with the phone filter:    %7.1f ms\n", phoneMs);
    std::printf("painting the visible list once:    %7.1f ms (%dx%d)\n", paintMs, picture.width(),
                picture.height());
    std::printf("target: <= 100 ms and <= 3x the query + deciphering\n");
    return 0;
}
