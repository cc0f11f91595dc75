// The delivery-agency tab's costs: creating the whole frame (four pages with their example rows), which
// the desk pays once at start; appending 10,000 rows to the delivery list one by one; and painting the
// list at the top and at the bottom of those rows (median of seven each). Runs headless by itself when
// no display is set (Qt's offscreen platform).

#include "delivery/DeliveryListPages.h"
#include "delivery/RiderMain.h"
#include "platform/Display.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tav;

namespace {

double MedianMs(const std::function<void()>& run, int times = 7) {
    std::vector<double> runs;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    tav::platform::UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("NanumBarunGothic"), 10));

    const double create = MedianMs([] {
        delivery::TFrRiderMain frame({});
        frame.resize(1024, 666);
    });
    std::printf("frame created (four pages, example rows): %.2f ms\n", create);

    delivery::TFrDeliveringPage page;
    page.resize(1024, 556);
    page.show();
    constexpr int rows = 10000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i)
        page.btnPlusClick();
    const double fill = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%d rows appended one by one: %.1f ms (%.2f us per row)\n", rows, fill, fill * 1000 / rows);

    const double top = MedianMs([&] { page.List()->viewport()->grab(); });
    page.List()->verticalScrollBar()->setValue(page.List()->verticalScrollBar()->maximum());
    const double bottom = MedianMs([&] { page.List()->viewport()->grab(); });
    std::printf("one paint of the list with %d rows: top %.2f ms, bottom %.2f ms\n", page.RowCount(), top,
                bottom);
    return 0;
}
