// Prints how long MaskAddress takes on ordinary addresses and on hostile 5,000-character texts.
// Target: a hostile address masks in well under 50 ms.
#include "core/AddressMask.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <vector>

namespace {
// One timed input: its printed label, the address to mask, and how many calls to average over
// (2,000 for ordinary addresses, 20 for the long hostile ones).
struct Case {
    const char* name;
    QString address;
    int rounds;
};

double MillisecondsPerCall(const QString& address, int rounds) {
    QElapsedTimer timer;
    timer.start();
    // Summing the masked lengths keeps each call's result in use.
    qsizetype sink = 0;
    for (int i = 0; i < rounds; ++i)
        sink += tav::MaskAddress(address).size();
    // Total elapsed nanoseconds become milliseconds per call: 40,000,000 ns over 20 rounds gives 2
    // ms.
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6 / rounds;
    // Yields -1 when every masked result was empty.
    return sink > 0 ? ms : -1;
}
} // namespace

int main() {
    QString nested;
    for (int i = 0; i < 1250; ++i)
        nested += QStringLiteral("가1동");
    const std::vector<Case> cases = {
        {"ordinary lot address", QStringLiteral("서울특별시 강남구 역삼동 123-4 101호"), 2000},
        {"ordinary province address", QStringLiteral("경기도 성남시 분당구 정자동 178-1 A동 1203호"), 2000},
        {"hostile: repeated dong pieces (5,001 chars)", nested + QStringLiteral("x"), 20},
        {"hostile: digits then dashes (5,008 chars)",
         QStringLiteral("서울시 강남구 ") + QString(2500, QLatin1Char('1')) + QString(2500, QLatin1Char('-')),
         20},
        {"hostile: hangul run (5,000 chars)", QString(5000, QChar(0xAC00)), 20},
        {"hostile: digit-dash pairs (5,000 chars)", QStringLiteral("1-").repeated(2500), 20},
    };
    double worstHostile = 0;
    for (const Case& c : cases) {
        const double ms = MillisecondsPerCall(c.address, c.rounds);
        std::printf("%-46s %9.3f ms per call\n", c.name, ms);
        // Only labels beginning with "hostile" feed the worst figure.
        if (QString::fromUtf8(c.name).startsWith(QStringLiteral("hostile")))
            worstHostile = std::max(worstHostile, ms);
    }
    // The ratio is the worst time over 50 ms, so 10 ms prints 0.200; the exit code stays 0 either
    // way.
    std::printf("worst hostile case: %.3f ms (target < 50 ms, ratio %.3f)\n", worstHostile,
                worstHostile / 50.0);
    return 0;
}
