#pragma once

#include "Accounts.h"
#include "ChatService.h"
#include "Common.h"
#include "FaultPlan.h"
#include "OrderBook.h"
#include "RequestLog.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace tav::sim {

struct Upload {
    std::string Time;
    std::string Key;
    std::string FileName;
    std::string ContentType;
    std::string Bytes;
    bool KeyBeforeFile = false;
};

// Everything the simulated platform knows. One lock (`Mutex`) guards all of it; handlers hold it
// only while they read or change state, never while they wait.
struct SimState {
    static constexpr std::size_t kMaxUploads = 50;
    static constexpr std::size_t kMaxSessions = 10000;
    static constexpr std::size_t kMaxCommands = 100;

    std::mutex Mutex;
    AccountBook Accounts;
    std::map<std::string, std::string> Sessions; // "X-Auth" token -> owner number
    std::set<std::string> CrowdTokens;           // "X-APP-TOKEN" values handed out
    OrderBook Orders;
    std::map<std::string, std::deque<Json>> Commands; // owner number -> pending server commands
    std::map<std::string, Json> LiveChecks;           // owner number -> last live check
    std::optional<std::string> Notice;                // the notice document's text, absent when none
    std::string UpdateVersion = "1.0.0.1";
    bool UpdateBom = false;
    std::vector<Upload> Uploads;
    ChatService Chat;
    RequestLog Log;
    FaultPlan Faults;
    long ClockOffsetSeconds = 0;
    bool SendsServerTime = true; // false: login answers lack `Server_Time`, as some gateways strip it
    std::mt19937_64 Rng{std::random_device{}()};

    // Fixed at start.
    std::string ControlToken;
    std::string ChatToken;
    std::filesystem::path Folder;

    Clock::time_point Now() const { return Clock::now() + std::chrono::seconds(ClockOffsetSeconds); }

    // Waits that end early when the simulator stops; false once it is stopping.
    bool SleepFor(std::chrono::milliseconds duration);
    void RequestStop();
    bool Stopping();

private:
    std::mutex FStopMutex;
    std::condition_variable FStopCv;
    bool FStopping = false;
};

} // namespace tav::sim
