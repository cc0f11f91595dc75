#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tav::test {

// One HTTP exchange made by the fixture (libcurl, certificate and host name always checked).
struct HttpAnswer {
    long Status = 0; // 0 when no HTTP answer arrived
    std::string Body;
    std::map<std::string, std::string> Headers; // names in lower case
    std::string Error;                          // libcurl's message when the transfer failed
    bool Ok() const { return Error.empty(); }
    // The body as JSON; discarded (is_discarded()) when it is not JSON.
    nlohmann::ordered_json JsonBody() const;
};

// Starts tav-simulator on a free loopback port in a temporary folder, hands out its addresses,
// CA file and control token, drives its control interface, and stops it by its own process id.
class SimulatorFixture {
public:
    struct Options {
        bool NoticeHttp = true; // also serve the notice over plain HTTP
        bool Demo = false;
        double Rate = 2.0;
        QString AccountsFile; // empty: the default data file beside the program
        QString Folder;       // certificates and data; empty: a new temporary folder
        QString PrefIni;      // a desk's "Pref.ini" whose [Network Setting] the simulator points at itself
    };

    // The published accounts of the default data file (tools/simulator/simulator-accounts.json).
    static constexpr const char* kDemoUid = "demo";
    static constexpr const char* kDemoPassword = "demo1234!";
    static constexpr const char* kDemoOwnerNo = "1000234";
    static constexpr const char* kDemoBusinessNo = "1208812345";
    static constexpr const char* kChickenShop = "3001001"; // "qveatout", active
    static constexpr const char* kBunsikShop = "3001002";  // "qvs", active
    static constexpr const char* kPizzaShop = "3001003";   // "qveatout", active
    static constexpr const char* kClosedShop = "3001004";  // "qvs", not taking orders
    static constexpr const char* kOtherUid = "owner2";
    static constexpr const char* kOtherPassword = "owner2pass";
    static constexpr const char* kOtherOwnerNo = "1000777";
    static constexpr const char* kOtherShop = "3002001";
    static constexpr const char* kInactiveUid = "waiting"; // every shop inactive
    static constexpr const char* kInactivePassword = "waiting1";
    static constexpr const char* kCrowdUser = "crowd";
    static constexpr const char* kCrowdPassword = "crowd1234";

    SimulatorFixture();
    explicit SimulatorFixture(Options options);
    ~SimulatorFixture();
    SimulatorFixture(const SimulatorFixture&) = delete;
    SimulatorFixture& operator=(const SimulatorFixture&) = delete;

    // Starts the program and waits (at most 20 s) for its ready line. False with *error on failure.
    bool Start(QString* error = nullptr);
    // Terminates the process (SIGTERM to its pid, then SIGKILL after 5 s). Safe to call twice.
    void Stop();
    bool IsRunning() const;
    qint64 Pid() const;

    int Port() const { return FPort; }
    QString Folder() const;
    QString CaFile() const { return FCaFile; }
    QString UntrustedCaFile() const { return FUntrustedCaFile; }
    QString ControlToken() const { return FControlToken; }
    QString ChatApiToken() const { return FChatToken; }
    QString BaseUrl() const { return Url("base"); }          // https://127.0.0.1:<port>/
    QString OrderApiUrl() const { return Url("order_api"); } // the desk's BaseUrl
    QString CrowdApiUrl() const { return Url("crowd_api"); }
    QString UpdateUrl() const { return Url("update"); }
    QString NoticeUrl() const { return Url("notice"); }          // over HTTPS
    QString NoticeHttpUrl() const { return Url("notice_http"); } // over plain HTTP (Options::NoticeHttp)
    QString LogStorageUrl() const { return Url("log_storage"); }
    QString ChatApiUrl() const { return Url("chat_api"); }
    const nlohmann::ordered_json& ReadyInfo() const { return FReady; }

    // Writes the "[Network Setting]" keys of a Pref.ini that points the desk at this running simulator
    // (Options::PrefIni has the simulator itself do it at start).
    bool WritePrefIni(const QString& path) const;

    // A request to any address, verified against caFile (empty: the simulator's CA);
    // timeoutMs bounds the whole exchange (an answer that takes longer fails with libcurl's time-out).
    HttpAnswer Request(const std::string& method, const std::string& url, const std::string& body = {},
                       const std::vector<std::string>& headers = {}, const QString& caFile = {},
                       long timeoutMs = 60000) const;
    // A call of the control interface (path below "/control/", e.g. "orders"); JSON body unless null.
    HttpAnswer Control(const std::string& method, const std::string& path,
                       const nlohmann::ordered_json& body = nullptr) const;

    // Control helpers: true (or a non-empty order number) when the simulator accepted the call.
    std::string EnqueueOrder(const std::string& shopId,
                             const nlohmann::ordered_json& options = nlohmann::ordered_json::object());
    std::string EnqueueOrderDocument(const nlohmann::ordered_json& document);
    bool PushRaw(const std::string& id, const std::string& text);
    bool SetRiderState(const std::string& tranId, int state);
    bool CancelOnPlatform(const std::string& tranId, int status = 3, const std::string& cancode = "17",
                          const std::string& reason = "고객취소");
    bool ScheduleRefusal(const std::string& tranId, const std::string& action = "any");
    bool SetNotice(const std::string& documentText);
    bool ClearNotice();
    bool QueueCommand(const std::string& ownerNo, const std::string& cmd,
                      const nlohmann::ordered_json& load = nullptr);
    bool AddFault(const nlohmann::ordered_json& fault);
    bool ClearFaults();
    nlohmann::ordered_json Requests(long long since = 0) const;
    nlohmann::ordered_json Actions() const;
    nlohmann::ordered_json Uploads() const;
    nlohmann::ordered_json State() const;

    // Logs in through the order API and returns the "X-Auth" token (empty on failure).
    std::string Login(const std::string& uid = kDemoUid, const std::string& password = kDemoPassword) const;

private:
    QString Url(const char* name) const;

    Options FOptions;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QProcess> FProcess;
    nlohmann::ordered_json FReady;
    int FPort = 0;
    QString FCaFile;
    QString FUntrustedCaFile;
    QString FControlToken;
    QString FChatToken;
};

} // namespace tav::test
