/*
 * Runs the demo's simulated evening on its own thread. Every 250 ms, Tick takes the state lock,
 * may generate an order for a random active shop, plans rider events for newly accepted delivery
 * orders, and carries out the events that are due. Planned events live in FEvents with a due time,
 * the order's transaction id and a kind. FTracked keeps an order from being planned twice. The
 * constructor seeds the branch chat before the thread starts, and the destructor stops and joins
 * that thread.
 */
#include "DemoDriver.h"

#include "ControlApi.h"
#include "OrderFactory.h"

#include <algorithm>
#include <iostream>

namespace tav::sim {

namespace {
using std::chrono::milliseconds;
using std::chrono::seconds;
} // namespace

DemoDriver::DemoDriver(SimState& State, double OrdersPerMinute) : FState(State), FRate(OrdersPerMinute) {
    // The first demo order arrives three seconds after start, and later ones follow NextArrival.
    FNextOrder = Clock::now() + seconds(3);
    // Called before the thread is created, so the seeded history exists before the first tick
    // runs.
    OpenBranchChannel();
    FThread = std::thread([this] { Run(); });
}

DemoDriver::~DemoDriver() {
    // RequestStop makes SleepFor in Run return false, which ends the loop so that join can return.
    FState.RequestStop();
    if (FThread.joinable())
        FThread.join();
}

Clock::time_point DemoDriver::NextArrival(Clock::time_point now) {
    // Poisson arrivals around the chosen rate, each gap kept between one second and ten minutes.
    std::exponential_distribution<double> gap(FRate / 60.0);
    // At the lowest rate, 0.1 per minute, the mean gap is 600 s, so many draws hit the ten-minute
    // cap.
    const double secondsToNext = std::clamp(gap(FState.Rng), 1.0, 600.0);
    return now + milliseconds(static_cast<long long>(secondsToNext * 1000));
}

void DemoDriver::OpenBranchChannel() {
    std::lock_guard lock(FState.Mutex);
    const Account* account = FState.Accounts.ByUid(FState.Accounts.DemoUid());
    if (!account)
        return;
    const std::string url = "sendbird_group_channel_branch_" + account->OwnerNo;
    const std::string branch = "branch_yeoksam";
    // Without a channel, for example when the chat refuses one, no history is written.
    if (!FState.Chat.EnsureChannel(url, {account->OwnerNo, branch}, "SHOP_ALL_DELIVERY_STATUS"))
        return;
    // A short history over two days, so that the branch chat opens on a conversation.
    const auto now = Clock::now();
    using std::chrono::hours;
    using std::chrono::minutes;
    const std::string branchName = "모락배달 역삼지점";
    FState.Chat.Send(url, branch, branchName,
                     "안녕하세요, 모락배달 역삼지점입니다. 배달 관련 문의는 이 채널로 남겨주세요.",
                     now - hours(26), nullptr);
    FState.Chat.Send(url, account->OwnerNo, account->OwnerName,
                     "네, 오늘 저녁 주문이 많을 것 같아요. 잘 부탁드립니다.", now - hours(26) + minutes(3),
                     nullptr);
    FState.Chat.Send(url, branch, branchName,
                     "비가 와서 배달이 10분 정도 늦어질 수 있습니다. 양해 부탁드립니다.", now - hours(25),
                     nullptr);
    FState.Chat.Send(url, branch, branchName,
                     "오늘은 라이더 6명이 대기 중입니다. 주문이 몰리면 미리 알려주세요.", now - minutes(12),
                     nullptr);
    FState.Chat.Send(url, account->OwnerNo, account->OwnerName, "알겠습니다. 7시쯤 주문이 몰릴 것 같아요.",
                     now - minutes(10), nullptr);
}

void DemoDriver::RiderWrites(const std::string& tranId, int kind) {
    const OrderRecord* order = FState.Orders.Find(tranId);
    // Only orders with a rider record are written to; orders in status 2 or 13 are skipped.
    if (!order || !order->Rider.is_object() || order->Status == 2 || order->Status == 13)
        return;
    const std::string url = MemberText(order->Rider, "messageurl");
    if (url.empty())
        return;
    // Kind 21 sends the assignment message; any other kind, in practice 22, sends the pick-up
    // message.
    const std::string text = kind == 21 ? "사장님, 배정된 라이더입니다. 조리 시간에 맞춰 픽업하러 가겠습니다."
                                        : "픽업했습니다. 바로 출발합니다!";
    FState.Chat.Send(url, RiderChatId(order->Rider), "라이더 " + MemberText(order->Rider, "ridername"), text,
                     Clock::now(), nullptr);
}

void DemoDriver::Run() {
    while (FState.SleepFor(milliseconds(250))) {
        try {
            // An exception from one tick is logged and the loop goes on with the next.
            Tick(Clock::now());
        } catch (const std::exception& e) {
            std::cerr << "demo: " << e.what() << std::endl;
        }
    }
}

void DemoDriver::Tick(Clock::time_point now) {
    // The lock is held for the whole tick, so control calls never see a half-planned order.
    std::lock_guard lock(FState.Mutex);
    std::mt19937_64& rng = FState.Rng;
    const Account* account = FState.Accounts.ByUid(FState.Accounts.DemoUid());
    if (!account)
        return;

    if (now >= FNextOrder) {
        FNextOrder = NextArrival(now);
        std::vector<const ShopInfo*> open;
        // Only shops with type code "17" that are in use, with "Y" or "y", receive demo orders.
        for (const ShopInfo& shop : account->Shops)
            if (shop.TypeCode == "17" && (shop.UseYn == "Y" || shop.UseYn == "y"))
                open.push_back(&shop);
        if (!open.empty()) {
            Json order;
            const ShopInfo& shop = *open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(rng)];
            // When the order was added and a draw from 1 to 100 comes out 6 or less, a platform
            // cancel is planned 40 to 120 s later.
            if (EnqueueGeneratedOrder(FState, shop, {}, &order).empty() && Between(rng, 1, 100) <= 6 &&
                FEvents.size() < kMaxEvents)
                FEvents.push_back(
                    {now + seconds(Between(rng, 40, 120)), order["tranid"].get<std::string>(), 3});
        }
    }

    // Accepted platform deliveries get a rider: assigned soon, picked up when the food should be ready
    // (a tenth of the promised minutes, so that the demo moves), delivered a little later.
    for (const auto& [tranId, order] : FState.Orders.Orders()) {
        // Five events are planned per order, so planning waits when fewer than five slots remain
        // below kMaxEvents.
        if (order.Status != 1 || order.Domain != "qveatout" || FTracked.count(tranId) ||
            FEvents.size() + 5 > kMaxEvents)
            continue;
        FTracked.insert(tranId);
        const auto assigned = now + seconds(Between(rng, 5, 20));
        // Six seconds per promised minute is a tenth of the cook time. For example, 20 minutes
        // gives a pick-up 120 s after assignment, and values are clamped to 5–60 minutes, so 30 s
        // to 6 min.
        const auto picked = assigned + seconds(std::clamp(order.CookMinutes, 5, 60) * 6);
        FEvents.push_back({assigned, tranId, 11});
        FEvents.push_back({assigned + seconds(Between(rng, 3, 8)), tranId, 21});
        FEvents.push_back({picked, tranId, 12});
        FEvents.push_back({picked + seconds(2), tranId, 22});
        FEvents.push_back({picked + seconds(Between(rng, 60, 150)), tranId, 13});
    }

    for (auto it = FEvents.begin(); it != FEvents.end();) {
        if (it->When > now) {
            ++it;
            continue;
        }
        const OrderRecord* order = FState.Orders.Find(it->TranId);
        // The cancel only applies if the order is still in status 0; an order already handled by
        // then is left alone.
        if (order && it->Kind == 3 && order->Status == 0) {
            FState.Orders.PlatformCancel(it->TranId, 3, Between(rng, 0, 1) ? "17" : "18",
                                         Between(rng, 0, 1) ? "고객취소" : "자동취소", FState.Now());
        } else if (order && it->Kind >= 21) {
            RiderWrites(it->TranId, it->Kind);
        } else if (order && it->Kind >= 11 && (order->Status == 1 || order->Status >= 11)) {
            // The owner may have finished the order already; riders stop once it is done or cancelled.
            AdvanceRider(FState, it->TranId, it->Kind, Json::object());
        }
        // Every due event is removed, whether or not it was carried out, including events for
        // orders that no longer exist.
        it = FEvents.erase(it);
    }
}

} // namespace tav::sim
