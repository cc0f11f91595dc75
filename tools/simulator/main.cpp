// tav-simulator: the platform's servers on one machine, for the tests and the demo.
#include "Certificates.h"
#include "ControlApi.h"
#include "DemoDriver.h"
#include "Options.h"
#include "OrderApi.h"
#include "PrefIni.h"
#include "Router.h"
#include "SideServices.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <openssl/ssl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tav::sim;

namespace {

// Passed to the certificate callback as a void pointer; main's local `tls` outlives both servers.
struct TlsSetup {
    const CertificateSet* Certs;
    FaultPlan* Faults;
};

// Per handshake: present the untrusted certificate while a "wrong_certificate" fault is pending.
int ChooseCertificate(SSL* ssl, void* arg) {
    auto* setup = static_cast<TlsSetup*>(arg);
    // The compare-and-swap loop lowers the count only while it is positive, so one pending fault
    // is taken by exactly one handshake. With pending 1, the first thread swaps 1 to 0 and keeps
    // left = 1, and a second thread sees 0 and serves the normal certificate.
    std::atomic<int>& pending = setup->Faults->WrongCertificateHandshakes;
    int left = pending.load();
    while (left > 0 && !pending.compare_exchange_weak(left, left - 1)) {
    }
    // Returning 1 without changes keeps the server certificate set on the context.
    if (left <= 0)
        return 1;
    const CertAndKey& wrong = setup->Certs->Untrusted;
    // A 0 result makes OpenSSL fail the handshake.
    return SSL_use_certificate(ssl, wrong.Cert.get()) == 1 && SSL_use_PrivateKey(ssl, wrong.Key.get()) == 1
               ? 1
               : 0;
}

constexpr std::size_t kWorkerThreads = 64;

// Prefers the accounts file beside the executable, found through /proc/self/exe, or through argv0
// when that link cannot be read; otherwise it uses the copy in the source tree.
fs::path DefaultAccountsFile(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path beside = (ec ? fs::path(argv0) : self).parent_path() / "simulator-accounts.json";
    if (fs::exists(beside))
        return beside;
    return fs::path(TAV_SIMULATOR_SOURCE_DIR) / "simulator-accounts.json";
}

void Configure(httplib::Server& server) {
    // Every kept-alive connection holds a worker; the library's default of 8 would leave a desk that
    // polls ten shops at once waiting for the keep-alive timeout.
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // Reads and writes time out after 10 s; a kept-alive connection serves at most 100 requests
    // and idles at most 5 s.
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_max_count(100);
    server.set_keep_alive_timeout(5);
    // An answer goes out as several writes (headers, body, TLS records): with Nagle's algorithm each
    // write after the first waited for the client's delayed acknowledgement, about 40 ms a request.
    server.set_tcp_nodelay(true);
    // Bodies over 64 MiB get a 413, which InstallErrorHandling turns into a JSON error.
    server.set_payload_max_length(64 * 1024 * 1024);
}

int Bind(httplib::Server& server, const std::string& host, int port) {
    // Port 0 lets the system choose a free port, whose number is returned; a fixed port returns
    // itself, and -1 means failure.
    if (port == 0)
        return server.bind_to_any_port(host);
    return server.bind_to_port(host, port) ? port : -1;
}

std::string UrlHost(const std::string& host) {
    // IPv6 literals contain ':' and need brackets in a URL, so "::1" becomes "[::1]".
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::invalid_argument& e) {
        // Bad options exit with status 2 and the usage text; other exceptions are not caught here.
        std::cerr << "tav-simulator: " << e.what() << "\n" << UsageText();
        return 2;
    }
    if (options.Help) {
        std::cout << UsageText();
        return 0;
    }

    // Stop signals are taken by the main thread alone (sigwait below); broken pipes are plain errors.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread starts, so every server and driver thread inherits the mask and
    // only sigwait receives the stop signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    SimState state;
    CertificateSet certs;
    try {
        state.Accounts = AccountBook::Load(options.AccountsFile.empty() ? DefaultAccountsFile(argv[0])
                                                                        : options.AccountsFile);
        certs = LoadOrCreateCertificates(options.Folder);
    } catch (const std::exception& e) {
        std::cerr << "tav-simulator: " << e.what() << std::endl;
        return 1;
    }
    state.Folder = fs::weakly_canonical(fs::absolute(options.Folder));
    // Both tokens are new at each start and are published only in the ready line.
    state.ControlToken = RandomHex(24);
    state.ChatToken = RandomHex(20);
    // A seed makes the random generator repeat the same sequence from run to run.
    if (options.Seed)
        state.Rng.seed(*options.Seed);

    TlsSetup tls{&certs, &state.Faults};
    httplib::SSLServer https([&](SSL_CTX& ctx) {
        // SSL_CTX_set_cert_cb returns nothing, so the comma expression supplies true to the chain.
        return SSL_CTX_use_certificate(&ctx, certs.Server.Cert.get()) == 1 &&
               SSL_CTX_use_PrivateKey(&ctx, certs.Server.Key.get()) == 1 &&
               SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1 &&
               (SSL_CTX_set_cert_cb(&ctx, ChooseCertificate, &tls), true);
    });
    if (!https.is_valid()) {
        std::cerr << "tav-simulator: TLS setup failed" << std::endl;
        return 1;
    }
    Configure(https);
    Router router(https, state, "https");
    RegisterOrderApi(router, state);
    RegisterSideServices(router, state);
    RegisterChatApi(router, state);
    RegisterControlApi(router, state);
    // Called after every route has been added, as the header requires.
    router.InstallErrorHandling();

    // The plain-HTTP server carries only the notice document and is started only when a notice
    // port was given.
    httplib::Server http;
    Configure(http);
    Router plainRouter(http, state, "http");
    RegisterNotice(plainRouter, state);
    plainRouter.InstallErrorHandling();

    // Binding happens before the ready line, so a port-0 request reports the real port chosen.
    const int port = Bind(https, options.Host, options.Port);
    if (port <= 0) {
        std::cerr << "tav-simulator: cannot bind " << options.Host << ":" << options.Port << std::endl;
        return 1;
    }
    int noticePort = 0;
    if (options.NoticeHttpPort) {
        noticePort = Bind(http, options.Host, *options.NoticeHttpPort);
        if (noticePort <= 0) {
            std::cerr << "tav-simulator: cannot bind " << options.Host << ":" << *options.NoticeHttpPort
                      << std::endl;
            return 1;
        }
    }

    const std::string base = "https://" + UrlHost(options.Host) + ":" + std::to_string(port);
    // notice_http_port and urls.notice_http are null when there is no plain-HTTP listener.
    Json ready = {{"event", "ready"},
                  {"pid", static_cast<long>(getpid())},
                  {"host", options.Host},
                  {"port", port},
                  {"notice_http_port", noticePort > 0 ? Json(noticePort) : Json()},
                  {"control_token", state.ControlToken},
                  {"chat_api_token", state.ChatToken},
                  {"ca_file", certs.CaFile.string()},
                  {"untrusted_ca_file", certs.UntrustedCaFile.string()},
                  {"folder", state.Folder.string()},
                  {"urls",
                   {{"base", base + "/"},
                    {"order_api", base + kOrderApiPrefix},
                    {"crowd_api", base + kCrowdPrefix},
                    {"update", base + kUpdatePath},
                    {"notice", base + kNoticePath},
                    {"notice_http", noticePort > 0 ? Json("http://" + UrlHost(options.Host) + ":" +
                                                          std::to_string(noticePort) + kNoticePath)
                                                   : Json()},
                    {"log_storage", base + kLogStoragePrefix},
                    {"chat_api", base + "/chat"},
                    {"control", base + "/control/"}}}};
    // Pref.ini is rewritten before the listeners start, so a write failure exits without ever
    // serving.
    if (!options.PrefIni.empty()) {
        const Json& urls = ready["urls"];
        const std::string error =
            WriteNetworkSettings(options.PrefIni, {{"BaseUrl", urls["order_api"]},
                                                   {"BaseCrowdURL", urls["crowd_api"]},
                                                   {"TavupdateUrl", urls["update"]},
                                                   {"BaseLogAnalysisURL", urls["log_storage"]},
                                                   {"EmergencyNoticeURL", urls["notice"]},
                                                   {"CaFile", certs.CaFile.string()}});
        if (!error.empty()) {
            std::cerr << "tav-simulator: " << error << std::endl;
            return 1;
        }
    }
    const Account* demo = state.Accounts.ByUid(state.Accounts.DemoUid());
    // Demo credentials are added only in demo mode and only when the demo account exists.
    if (options.Demo && demo)
        ready["demo_login"] = {{"id", demo->Uid}, {"password", demo->Password}};
    // Serve only once everything that can fail has been done: the ready line promises a working server.
    std::thread httpsThread([&] { https.listen_after_bind(); });
    std::thread httpThread;
    if (noticePort > 0)
        httpThread = std::thread([&] { http.listen_after_bind(); });
    std::cout << ToText(ready) << std::endl;

    std::unique_ptr<DemoDriver> driver;
    if (options.Demo) {
        if (demo)
            std::cout << "데모 로그인: 아이디 " << demo->Uid << " / 비밀번호 " << demo->Password << std::endl;
        std::cout << "Pref.ini [Network Setting]: BaseUrl=" << base << kOrderApiPrefix
                  << " CaFile=" << certs.CaFile.string() << std::endl;
        // Started only after the servers are listening, at the requested rate.
        driver = std::make_unique<DemoDriver>(state, options.Rate);
    }

    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives.
    sigwait(&stopSignals, &signal);
    std::cerr << "tav-simulator: stopping on signal " << signal << std::endl;
    // RequestStop first wakes any SleepFor, such as fault delays; the driver is destroyed next,
    // then both servers stop and their threads are joined.
    state.RequestStop();
    driver.reset();
    https.stop();
    http.stop();
    httpsThread.join();
    if (httpThread.joinable())
        httpThread.join();
    return 0;
}
