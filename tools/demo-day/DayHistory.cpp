#include "DayHistory.h"

#include <algorithm>

namespace tav::demo {

using sim::Between;

namespace {

// Orders in an hour of the day: quiet mornings, a lunch peak, a dip, a longer dinner peak.
double HourlyRate(int hour) {
    static const double kRates[24] = {0.5, 0.3, 0.2, 0.1, 0.1, 0.1, 0.2, 0.4, 0.8, 1.2, 2.0, 5.0,
                                      8.0, 6.0, 3.0, 2.0, 2.5, 6.0, 9.0, 8.0, 5.0, 3.0, 2.0, 1.0};
    return kRates[std::clamp(hour, 0, 23)];
}

} // namespace

std::vector<TPlannedOrder> PlanDay(std::mt19937_64& rng, const std::vector<const sim::ShopInfo*>& shops,
                                   const QDateTime& lastArrival) {
    const QDateTime& until = lastArrival;
    std::vector<TPlannedOrder> day;
    if (shops.empty())
        return day;
    const QDateTime midnight(until.date(), QTime(0, 0));
    // A shop opens at half past ten. A demo run in the morning has too little of the day behind it:
    // its hours since midnight then take the shape of a whole business day, peaks included.
    const QDateTime opening = midnight.addSecs(10 * 3600 + 30 * 60);
    const bool wholeDay = until >= midnight.addSecs(14 * 3600);
    const QDateTime first = wholeDay ? opening : midnight.addSecs(10 * 60);
    const double span = std::max<double>(1, first.secsTo(until));
    const QString datePart = until.date().toString(QStringLiteral("yyMMdd"));
    int number = 900000;
    for (QDateTime hourStart = first; hourStart < until; hourStart = hourStart.addSecs(3600)) {
        const QDateTime middle = hourStart.addSecs(1800);
        const double profileHour =
            wholeDay ? middle.time().hour() : 10.5 + 11.5 * std::min(1.0, first.secsTo(middle) / span);
        std::poisson_distribution<int> arrivals(1.5 * HourlyRate(static_cast<int>(profileHour)));
        const int count = arrivals(rng);
        for (int i = 0; i < count; ++i) {
            TPlannedOrder order;
            order.Arrived = hourStart.addSecs(Between(rng, 0, 3599));
            if (order.Arrived >= until)
                continue;
            order.Shop = shops[std::uniform_int_distribution<std::size_t>(0, shops.size() - 1)(rng)];
            day.push_back(order);
        }
    }
    std::sort(day.begin(), day.end(),
              [](const TPlannedOrder& a, const TPlannedOrder& b) { return a.Arrived < b.Arrived; });

    for (TPlannedOrder& order : day) {
        order.TranId = datePart + QString::number(++number);
        const int fate = Between(rng, 1, 100);
        if (fate <= 6) {
            order.PlatformCanceled = order.Arrived.addSecs(Between(rng, 60, 240));
        } else if (fate <= 12) {
            order.Refused = order.Arrived.addSecs(Between(rng, 30, 180));
        } else {
            order.Accepted = order.Arrived.addSecs(Between(rng, 20, 420));
            order.CookMinutes = Between(rng, 2, 8) * 5;
            const QDateTime ready = order.Accepted.addSecs(order.CookMinutes * 60);
            if (fate <= 15) {
                order.ShopCanceled = order.Accepted.addSecs(Between(rng, 120, 600));
            } else {
                if (order.Shop->Domain == "qveatout") {
                    order.RiderAssigned = order.Accepted.addSecs(Between(rng, 60, 300));
                    order.RiderPickedUp = ready.addSecs(Between(rng, 0, 300));
                    order.RiderDelivered = order.RiderPickedUp.addSecs(Between(rng, 600, 1500));
                }
                order.Finished = ready.addSecs(Between(rng, 1200, 2400));
                // The shop marks a delivery done after the rider delivered it.
                if (order.RiderDelivered.isValid() && order.Finished <= order.RiderDelivered)
                    order.Finished = order.RiderDelivered.addSecs(Between(rng, 60, 300));
            }
        }
    }
    return day;
}

} // namespace tav::demo
