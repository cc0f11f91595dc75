#pragma once

#include "SimState.h"

#include <set>
#include <thread>
#include <vector>

namespace tav::sim {

// A busy evening for the demo account: new orders at the chosen rate across its active shops,
// riders moving through 11, 12, 13 on accepted "qveatout" orders, who write into their order's chat
// once assigned and once on their way, a branch channel with a greeting, and now and then an order
// the platform cancels while it still waits.
class DemoDriver {
public:
    DemoDriver(SimState& State, double OrdersPerMinute);
    ~DemoDriver();
    DemoDriver(const DemoDriver&) = delete;
    DemoDriver& operator=(const DemoDriver&) = delete;

private:
    struct Event {
        Clock::time_point When;
        std::string TranId;
        int Kind; // 11, 12, 13 rider; 3 platform cancel while waiting; 21, 22 the rider writes
    };
    void Run();
    void Tick(Clock::time_point now);
    void OpenBranchChannel();
    void RiderWrites(const std::string& tranId, int kind);
    Clock::time_point NextArrival(Clock::time_point now);

    static constexpr std::size_t kMaxEvents = 10000;
    SimState& FState;
    double FRate;
    std::vector<Event> FEvents;
    std::set<std::string> FTracked; // accepted orders whose riders are planned
    Clock::time_point FNextOrder;
    std::thread FThread;
};

} // namespace tav::sim
