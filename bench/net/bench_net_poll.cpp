// Poll benchmark: one poll of 10 shops with 20 waiting documents each over loopback TLS, against the
// floor of the same GETs made by 10 plain libcurl threads that hand nothing over. Prints the wall
// times, their ratio (target: at most 1.3) and the longest stretch the user-interface thread was
// kept from its events during the poll (target: at most 50 ms).
#include "SimulatorFixture.h"
#include "core/AppInfo.h"
#include "core/JsonText.h"
#include "net/RestHandler.h"
#include "net/Tokens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <curl/curl.h>
#include <thread>
#include <vector>

using namespace tav;

namespace {

constexpr int kShops = 10;
constexpr int kDocumentsPerShop = 20;
constexpr int kRounds = 5;

// Stands in for the store: reads the document as the store would and reports a new order.
class TCountingSink : public IOrderDocumentSink {
public:
    int InsertNewOrder(const QString& json) override {
        QElapsedTimer t;
        t.start();
        const auto document = ParseJson(json);
        const int bits = JsonPairText(document, "tranid").isEmpty() ? 0 : 1;
        stored += bits;
        longestMs = std::max(longestMs, t.nsecsElapsed() / 1e6);
        return bits;
    }
    int stored = 0;
    double longestMs = 0;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One plain libcurl thread: GETs its shop's documents until an answer holds no order.
int DrainWithCurl(const std::string& url, const std::string& caFile, const std::string& owner,
                  const std::string& token) {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("X-MchN: " + owner).c_str());
    headers = curl_slist_append(headers, ("X-Auth: " + token).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    int fetched = 0;
    for (;;) {
        std::string body;
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) != CURLE_OK)
            break;
        ++fetched;
        if (body.find("\"tranid\"") == std::string::npos)
            break;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return fetched;
}

// Measures the longest gap between ticks of a 1 ms timer on this thread: how long its events waited.
class TStallProbe {
public:
    TStallProbe() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 now = FClock.nsecsElapsed();
            FLongestMs = std::max(FLongestMs, (now - FLast) / 1e6);
            FLast = now;
        });
        FClock.start();
        FTimer.start();
    }
    double LongestMs() const { return FLongestMs; }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    double FLongestMs = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    test::SimulatorFixture sim;
    QString error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "bench_net_poll: simulator did not start: %s\n", qPrintable(error));
        return 1;
    }
    nlohmann::ordered_json shops = nlohmann::ordered_json::array();
    QStringList ids;
    for (int i = 0; i < kShops; ++i) {
        const std::string id = std::to_string(3101001 + i);
        shops.push_back(
            {{"Shop_No", id}, {"Shop_Nm", "벤치 매장 " + std::to_string(i + 1)}, {"Domain", "qvs"}});
        ids << QString::fromStdString(id);
    }
    if (sim.Control("PUT", std::string("accounts/") + test::SimulatorFixture::kDemoUid + "/shops", shops)
            .Status != 200) {
        std::fprintf(stderr, "bench_net_poll: the simulator refused the shop list\n");
        return 1;
    }
    const std::string token = sim.Login();
    const std::string owner = test::SimulatorFixture::kDemoOwnerNo;

    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("Pref.ini"));
    sim.WritePrefIni(ini);
    TAppInfo info(ini);
    info.UserInfo().SetUserNumber(QString::fromStdString(owner));
    SetXAuthToken(QString::fromStdString(token));
    const QString pollUrl = info.OrderCheckURL();

    auto fill = [&] {
        for (const QString& id : ids)
            for (int n = 0; n < kDocumentsPerShop; ++n)
                if (sim.EnqueueOrder(id.toStdString()).empty())
                    return false;
        return true;
    };

    std::vector<double> pollMs;
    std::vector<double> floorMs;
    double worstStallMs = 0;
    double idleStallMs = 0;
    double worstHandOverMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (!fill()) {
            std::fprintf(stderr, "bench_net_poll: could not queue the documents\n");
            return 1;
        }
        // The poll, with fresh clients (handshakes included, as in the floor).
        TCountingSink sink;
        TRestHandler handler(ids, sink);
        int bits = 0;
        {
            TStallProbe probe;
            QElapsedTimer wall;
            wall.start();
            // The poll's answers are stored through this thread's events; its future ends with the last.
            const QFuture<int> poll = handler.CheckNewOrder(pollUrl);
            while (!poll.isFinished())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            bits = poll.result();
            pollMs.push_back(wall.nsecsElapsed() / 1e6);
            worstStallMs = std::max(worstStallMs, probe.LongestMs());
        }
        worstHandOverMs = std::max(worstHandOverMs, sink.longestMs);
        if (bits != 1 || sink.stored != kShops * kDocumentsPerShop) {
            std::fprintf(stderr, "bench_net_poll: the poll stored %d of %d documents\n", sink.stored,
                         kShops * kDocumentsPerShop);
            return 1;
        }

        // The floor: the same GETs from 10 plain libcurl threads. This thread only waits in its event
        // loop meanwhile, so its longest gap is what the machine alone costs.
        if (!fill())
            return 1;
        std::atomic<int> fetched{0};
        std::atomic<int> finished{0};
        QEventLoop waiting;
        TStallProbe idleProbe;
        QElapsedTimer wall;
        wall.start();
        std::vector<std::thread> threads;
        for (const QString& id : ids)
            threads.emplace_back([&, url = (pollUrl + id).toStdString()] {
                fetched += DrainWithCurl(url, sim.CaFile().toStdString(), owner, token);
                if (++finished == kShops)
                    QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
            });
        waiting.exec();
        floorMs.push_back(wall.nsecsElapsed() / 1e6);
        idleStallMs = std::max(idleStallMs, idleProbe.LongestMs());
        for (auto& t : threads)
            t.join();
        if (fetched != kShops * (kDocumentsPerShop + 1)) {
            std::fprintf(stderr, "bench_net_poll: the floor made %d GETs\n", fetched.load());
            return 1;
        }
    }

    const double poll = Median(pollMs);
    const double floor = Median(floorMs);
    std::printf("bench_net_poll: %d shops x %d documents, %d rounds (medians)\n", kShops, kDocumentsPerShop,
                kRounds);
    std::printf("  poll wall time            %8.1f ms\n", poll);
    std::printf("  plain libcurl floor       %8.1f ms\n", floor);
    std::printf("  ratio poll / floor        %8.2f   (target <= 1.30)\n", poll / floor);
    std::printf("  longest interface stall   %8.1f ms (target <= 50)\n", worstStallMs);
    std::printf("  same, idle during floor   %8.1f ms (the machine's own scheduling delay)\n", idleStallMs);
    std::printf("  longest single hand-over  %8.2f ms\n", worstHandOverMs);
    ClearTokens();
    return 0;
}
