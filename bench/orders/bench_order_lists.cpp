// Rebuilds the done list with 300, 1,000 and 3,000 stored orders and prints the time per rebuild
// (median of five), the cost per order, and the process's resident memory with 3,000 cards listed.
// Runs headless by itself when no display is set (Qt's offscreen platform).

#include "OrderDocs.h"
#include "QuietOrderDeskHost.h"
#include "StoreFixture.h"
#include "core/Cipher.h"
#include "desk/orders/OrdersTab.h"
#include "platform/Display.h"
#include "store/OrderStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tav;

namespace {
// Reads the process's resident memory in KiB from the VmRSS line of /proc/self/status: a line
// "VmRSS:   123456 kB" gives 123456. It returns -1 when the file cannot be opened or holds no such
// line, so the printed figure comes out negative where /proc is absent.
long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The store's part of a rebuild: the query and deciphering the three documents of each row.
double StoreOnlyMs(TDBHandler& db) {
    QElapsedTimer timer;
    timer.start();
    qsizetype chars = 0;
    // Each done row has three enciphered documents, each deciphered with the store's key for its
    // TranId; empty ones are skipped.
    for (const TOrderRow& row : db.GetDoneList()) {
        const QString key = db.OrderKey(row.TranId);
        for (const QByteArray* cipher : {&row.JSON, &row.StateJSON, &row.RiderJSON})
            if (!cipher->isEmpty())
                chars += DecryptString(QString::fromLatin1(*cipher), key).size();
    }
    return chars >= 0 ? double(timer.nsecsElapsed()) / 1e6 : 0.0;
}

double MedianRebuildMs(orders::TFrOrdersTab& tab) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        tab.GetDoneList();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // free the previous cards
    }
    std::sort(runs.begin(), runs.end());
    // With five runs the median is the third smallest, at index 2 after the sort.
    return runs[runs.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    tav::platform::UseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const QDateTime now(QDate(2026, 3, 2), QTime(23, 30, 0));
    tav::testing::TStoreFixture store(now);
    std::unique_ptr<TDBHandler> db = store.Open();
    tav::testing::TQuietOrderDeskHost host;
    orders::TFrOrdersTab tab(host);
    tab.resize(1000, 800);
    tab.show();

    std::printf("orders  rebuild_ms  per_order_us  store_and_decipher_ms\n");
    int stored = 0;
    double perOrder300 = 0;
    double perOrder3000 = 0;
    for (int count : {300, 1000, 3000}) {
        // Orders spread over yesterday and today, all finished.
        const qint64 step = 40LL * 3600 / 3000;
        // stored is kept across the three counts, so each pass inserts only the missing orders:
        // 300, then 700 more, then 2,000 more.
        for (; stored < count; ++stored) {
            // The id is "26" followed by stored padded to eight digits, e.g. 42 gives
            // "2600000042"; ids stay distinct because stored only grows.
            const QString tranId = QStringLiteral("26%1").arg(stored, 8, 10, QLatin1Char('0'));
            const QDateTime at = now.addSecs(-step * (stored + 1));
            db->InsertNewOrder(tav::testing::Text(tav::testing::NewOrderDoc(tranId, at)));
            db->ChangeOrderStatus(osDone, tranId);
        }
        const double ms = MedianRebuildMs(tab);
        // Multiplying by 1000 and dividing by the count turns milliseconds per rebuild into
        // microseconds per order: 30 ms over 300 orders is 100 us.
        const double perOrder = ms * 1000.0 / count;
        if (count == 300)
            perOrder300 = perOrder;
        if (count == 3000)
            perOrder3000 = perOrder;
        std::printf("%6d  %10.1f  %12.1f  %21.1f\n", count, ms, perOrder, StoreOnlyMs(*db));
        // Printed only when the number of cards the tab lists differs from the number of stored
        // orders.
        if (tab.Cards().size() != size_t(count))
            std::printf("  (listed %zu cards)\n", tab.Cards().size());
    }
    // One more rebuild and one pass over the events leave the 3,000 cards in place, for both the
    // grab and the memory reading below.
    tab.GetDoneList();
    QCoreApplication::processEvents();
    // Falls back to 0 when the 300 pass measured zero, rather than dividing by it.
    std::printf("per-order cost, 3000 vs 300: %.2f\n", perOrder300 > 0 ? perOrder3000 / perOrder300 : 0.0);
    QElapsedTimer paint;
    paint.start();
    const QPixmap shot = tab.grab();
    std::printf("painting the visible list once: %.1f ms (%dx%d)\n", double(paint.nsecsElapsed()) / 1e6,
                shot.width(), shot.height());
    std::printf("resident memory with 3000 orders listed: %.1f MB\n", double(ResidentKiB()) / 1024.0);
    return 0;
}
