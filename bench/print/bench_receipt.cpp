// Time to compose both copies of a 30-line order into the capture printer.
#include "ReceiptSamples.h"
#include "print/EscPosHandler.h"
#include "print/OrderPrint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto order = tav::test::LongOrder(30);
    const QDateTime date(QDate(2026, 12, 15), QTime(12, 20));
    QStringList pool;
    tav::TESCPOSHandler printer(&pool);
    auto once = [&] {
        tav::PrintOrderReceipt(printer, order, QStringLiteral("2312150001"), QStringLiteral("모락반점"), date,
                               QStringLiteral("qvs"));
    };
    // Fifty untimed receipts come first, so the timed rounds leave out the costs of the first
    // calls.
    for (int i = 0; i < 50; ++i)
        once();
    constexpr int kRounds = 15;
    constexpr int kPerRound = 200;
    std::vector<double> perReceiptUs;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kPerRound; ++i)
            once();
        // A round's nanoseconds divided by 1000 and by 200 give microseconds per receipt:
        // 40,000,000 ns in a round is 200 us.
        perReceiptUs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kPerRound);
    }
    std::sort(perReceiptUs.begin(), perReceiptUs.end());
    // With 15 rounds the median is the eighth smallest, at index 7; after the sort, front and back
    // are the best and the worst round.
    const double median = perReceiptUs[perReceiptUs.size() / 2];
    std::printf("receipt of 30 lines, both copies, capture printer: %zu lines per receipt\n",
                static_cast<size_t>(pool.size()));
    // The ratio divides by the 1000 us target, so any figure below 1.000 meets it.
    std::printf("  median %.1f us per receipt (best %.1f, worst %.1f); target 1000 us, ratio %.3f\n", median,
                perReceiptUs.front(), perReceiptUs.back(), median / 1000.0);
    return 0;
}
