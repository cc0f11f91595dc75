// tav-demo-day: the demo owner's orders of today up to an hour and a half ago, written into the desk's
// store as the desk itself would have written them (arrival, acceptance, riders, the end), so that the
// demo's day report and done list show a day with history.
// Usage: tav-demo-day [--accounts FILE] [--folder DIR] [--key-prefix P] [--now yyyy-MM-ddTHH:mm] [--seed N]

#include "DayHistory.h"
#include "OrderFactory.h"
#include "core/AppInfo.h"
#include "net/OrderAction.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"
#include "store/OrderStatus.h"
#include "store/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <filesystem>

using namespace tav;

namespace {

// Parsed command line. Without --now the day ends at the current time, and without --seed a fresh
// random seed is drawn, so two runs plan different days unless a seed is given.
struct TArguments {
    QString Accounts;
    QString Folder;
    QString KeyPrefix = TAppInfo::DefaultAuthKeyPrefix();
    QDateTime Now = QDateTime::currentDateTime();
    unsigned long long Seed = std::random_device{}();
};

// Reads options as flag/value pairs from index 1, since index 0 is the program. It fails on an
// unknown flag, on a flag with no value after it, or when --now does not parse as an ISO date and
// leaves Now invalid.
bool ReadArguments(const QStringList& args, TArguments& out) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& key = args[i];
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        if (key == QLatin1String("--accounts"))
            out.Accounts = value;
        else if (key == QLatin1String("--folder"))
            out.Folder = value;
        else if (key == QLatin1String("--key-prefix"))
            out.KeyPrefix = value;
        else if (key == QLatin1String("--now"))
            out.Now = QDateTime::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("--seed"))
            out.Seed = value.toULongLong();
        else
            return false;
    }
    return out.Now.isValid();
}

// Turns a local time into the simulator clock's time_point by counting its milliseconds since the
// epoch.
sim::Clock::time_point SimTime(const QDateTime& local) {
    return sim::Clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Writes one planned order step by step, the clock set to each step's time.
void WriteOrder(TDBHandler& db, platform::FixedClock& clock, std::mt19937_64& rng, const sim::Account& owner,
                const demo::TPlannedOrder& order) {
    const std::string tranId = order.TranId.toStdString();
    const TActionTarget target{order.TranId, QString::fromStdString(order.Shop->Domain),
                               QString::fromStdString(order.Shop->Id)};
    const QString uid = QString::fromStdString(owner.Uid);
    auto act = [&](TOrderAction action, const QDateTime& at, int detail) {
        // The clock moves before each write, so the store stamps the step with its planned time
        // rather than the run's.
        clock.set(at);
        db.MoveToOrderStatus(ActionOrderStatus(action), order.TranId,
                             BuildActionRequest(action, target, detail, uid, at));
    };
    auto platformDocument = [&](const QDateTime& at, const char* code, nlohmann::ordered_json extra) {
        clock.set(at);
        nlohmann::ordered_json document = {{"tranid", tranId},
                                           {"trancode", code},
                                           {"mediaid", order.Shop->Id},
                                           {"domain", order.Shop->Domain}};
        // Keys in `extra` are added to the base document and replace any base key of the same
        // name.
        for (auto& [key, value] : extra.items())
            document[key] = value;
        db.InsertNewOrder(QString::fromStdString(document.dump()));
    };

    // The arrival goes in first as the platform's new-order document, so every later step finds
    // the order in the store.
    clock.set(order.Arrived);
    db.InsertNewOrder(
        QString::fromStdString(sim::MakeOrder(rng, *order.Shop, tranId, SimTime(order.Arrived)).dump()));
    if (order.PlatformCanceled.isValid())
        platformDocument(order.PlatformCanceled, "2",
                         {{"canutc", sim::UtcText(SimTime(order.PlatformCanceled))},
                          {"cancode", "3"},
                          {"candesc", "17"},
                          {"canReason", "고객취소"}});
    if (order.Refused.isValid())
        act(TOrderAction::Deny, order.Refused, 1);
    // Refused and platform-cancelled orders end here: with no acceptance there are no riders, shop
    // cancellation or finish to write.
    if (!order.Accepted.isValid())
        return;
    act(TOrderAction::Accept, order.Accepted, order.CookMinutes);
    if (order.RiderAssigned.isValid()) {
        // One rider record, dated at the pickup or else at the acceptance, is shared by all three
        // rider documents.
        const sim::Json rider = sim::MakeRiderInfo(
            rng, tranId, SimTime(order.RiderPickedUp.isValid() ? order.RiderPickedUp : order.Accepted));
        const QDateTime steps[] = {order.RiderAssigned, order.RiderPickedUp, order.RiderDelivered};
        // The codes pair with the steps by index: assigned "11", picked up "12", delivered "13".
        const char* codes[] = {"11", "12", "13"};
        for (int i = 0; i < 3; ++i)
            if (steps[i].isValid())
                platformDocument(steps[i], codes[i], {{"eatoutinfo", rider}});
    }
    // A shop cancellation is written before the finish, so when both are set the finish is the
    // last step in the store.
    if (order.ShopCanceled.isValid())
        act(TOrderAction::Cancel, order.ShopCanceled, 2);
    if (order.Finished.isValid())
        act(TOrderAction::Done, order.Finished, 0);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TArguments args;
    if (!ReadArguments(app.arguments(), args)) {
        std::fprintf(stderr, "usage: tav-demo-day [--accounts FILE] [--folder DIR] [--key-prefix P] "
                             "[--now yyyy-MM-ddTHH:mm] [--seed N]\n");
        // Exit code 2 means bad arguments; 1 means the accounts or the store failed.
        return 2;
    }
    // With no --accounts, the file next to the executable is used.
    if (args.Accounts.isEmpty())
        args.Accounts = QCoreApplication::applicationDirPath() + QStringLiteral("/simulator-accounts.json");
    try {
        const sim::AccountBook accounts =
            sim::AccountBook::Load(std::filesystem::path(args.Accounts.toStdString()));
        const sim::Account* owner = accounts.ByUid(accounts.DemoUid());
        if (!owner) {
            std::fprintf(stderr, "tav-demo-day: the accounts file names no demo account\n");
            return 1;
        }
        std::vector<const sim::ShopInfo*> shops;
        // Only the owner's shops with TypeCode "17" and UseYn "Y" or "y" get orders; an owner with
        // none gets an empty shop list for PlanDay.
        for (const sim::ShopInfo& shop : owner->Shops)
            if (shop.TypeCode == "17" && (shop.UseYn == "Y" || shop.UseYn == "y"))
                shops.push_back(&shop);

        std::mt19937_64 rng(args.Seed);
        // The last arrival is set kLongestOrderMinutes before now, so every order has ended by
        // now. For example, with --now 14:00 the last order arrives at 12:30.
        const auto day = demo::PlanDay(rng, shops, args.Now.addSecs(-demo::kLongestOrderMinutes * 60));

        // The clock starts at now; WriteOrder then sets it to each step's time.
        platform::FixedClock clock(args.Now);
        platform::ScopedClock scoped(clock);
        TDBHandler::TOptions options;
        options.UserNumber = QString::fromStdString(owner->OwnerNo);
        options.KeyPrefix = args.KeyPrefix;
        options.Folder = args.Folder;
        // The folder is created first so the store can be opened inside it.
        if (!options.Folder.isEmpty())
            QDir().mkpath(options.Folder);
        TDBHandler db(options);
        for (const demo::TPlannedOrder& order : day)
            WriteOrder(db, clock, rng, *owner, order);
        std::printf("tav-demo-day: %zu orders of today written for owner %s\n", day.size(),
                    owner->OwnerNo.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tav-demo-day: %s\n", e.what());
        return 1;
    }
}
