/*
 * Runs the tav-simulator program as a child process for tests and talks to it over HTTPS through
 * libcurl. Start launches it in a fresh temporary folder and reads its first stdout line as a JSON
 * ready event. It keeps the port, CA files, tokens and URLs that event reports, and every later
 * call depends on them. Request is the single HTTP path: Control adds the control token and a
 * control/ prefix, and most helpers reduce its answer to a status check or a JSON array. Stop and
 * the destructor end the child.
 */
#include "SimulatorFixture.h"

#include "core/Cipher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <curl/curl.h>
#include <mutex>
#include <sys/prctl.h>

namespace tav::test {

using Json = nlohmann::ordered_json;

namespace {

// libcurl write callback that appends each chunk to the answer body. Returning the full size tells
// curl every byte was taken; any other count aborts the transfer.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// libcurl header callback, called once per header line. Names are lower-cased and values trimmed,
// so "X-Auth:  abc\r\n" is stored as x-auth with value abc. The status line and the closing blank
// line have no colon and are skipped. A repeated name keeps its last value.
std::size_t AppendHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(user);
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        (*headers)[name] = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    }
    return size * count;
}

// TAV_PROGRAM_DIR, when set and nonempty, overrides the folder fixed at build time.
QString ProgramPath() {
    const QByteArray dir = qgetenv("TAV_PROGRAM_DIR");
    return QDir(dir.isEmpty() ? QStringLiteral(TAV_TEST_PROGRAM_DIR) : QString::fromLocal8Bit(dir))
        .filePath(QStringLiteral("tav-simulator"));
}

} // namespace

// Parses without exceptions. A body that isn't JSON, including the empty body left by a failed
// request, yields a discarded value, which callers reject through is_object.
Json HttpAnswer::JsonBody() const {
    return nlohmann::ordered_json::parse(Body, nullptr, false);
}

SimulatorFixture::SimulatorFixture() : SimulatorFixture(Options{}) {}

SimulatorFixture::SimulatorFixture(Options options) : FOptions(std::move(options)) {
    // libcurl's global setup runs once per process, however many fixtures are built.
    static std::once_flag curlInit;
    std::call_once(curlInit, [] {
        LoadCryptoLibrary(); // libcrypto set up the desk's way before libcurl sets it up
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

SimulatorFixture::~SimulatorFixture() {
    Stop();
}

bool SimulatorFixture::Start(QString* error) {
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A second Start first ends any running simulator; the old temporary folder is then replaced.
    Stop();
    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid())
        return fail(QStringLiteral("cannot create a temporary folder"));

    QStringList args{QStringLiteral("--dir"), Folder()};
    if (FOptions.NoticeHttp)
        args << QStringLiteral("--notice-http-port") << QStringLiteral("0");
    if (!FOptions.AccountsFile.isEmpty())
        args << QStringLiteral("--accounts") << FOptions.AccountsFile;
    if (!FOptions.PrefIni.isEmpty())
        args << QStringLiteral("--write-pref-ini") << FOptions.PrefIni;
    if (FOptions.Demo)
        args << QStringLiteral("--demo") << QStringLiteral("--rate") << QString::number(FOptions.Rate);

    FProcess = std::make_unique<QProcess>();
    // Standard error passes through to the test's own. Only standard output is read here, and the
    // ready line arrives on it.
    FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies without its destructors (a crash, an abort) must not leave its server running.
    FProcess->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    FProcess->start(ProgramPath(), args);
    if (!FProcess->waitForStarted(10000))
        return fail(QStringLiteral("cannot start %1: %2").arg(ProgramPath(), FProcess->errorString()));

    QElapsedTimer clock;
    clock.start();
    // Waits up to 20 seconds, in 200 ms steps, for a complete line, and gives up early if the
    // process exits.
    while (!FProcess->canReadLine() && clock.elapsed() < 20000 && FProcess->state() == QProcess::Running)
        FProcess->waitForReadyRead(200);
    if (!FProcess->canReadLine()) {
        Stop();
        return fail(QStringLiteral("the simulator did not report ready"));
    }
    // Parsed without exceptions, so a line that isn't JSON fails the check below instead of
    // throwing.
    FReady = Json::parse(FProcess->readLine().toStdString(), nullptr, false);
    if (!FReady.is_object() || FReady.value("event", std::string()) != "ready") {
        Stop();
        return fail(QStringLiteral("unexpected first line from the simulator"));
    }
    // These keys are read as given: if one is missing or has another type, nlohmann::json throws
    // rather than Start returning false.
    FPort = FReady["port"].get<int>();
    FCaFile = QString::fromStdString(FReady["ca_file"].get<std::string>());
    FUntrustedCaFile = QString::fromStdString(FReady["untrusted_ca_file"].get<std::string>());
    FControlToken = QString::fromStdString(FReady["control_token"].get<std::string>());
    FChatToken = QString::fromStdString(FReady["chat_api_token"].get<std::string>());
    return true;
}

void SimulatorFixture::Stop() {
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        FProcess->terminate(); // SIGTERM to this process only
        // Allows 5 seconds to exit after SIGTERM, then kills the process and waits another 5.
        if (!FProcess->waitForFinished(5000)) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
    }
    // The temporary folder is kept until the next Start or the destructor, so its files can still
    // be read after Stop.
    FProcess.reset();
}

bool SimulatorFixture::IsRunning() const {
    return FProcess && FProcess->state() == QProcess::Running;
}

qint64 SimulatorFixture::Pid() const {
    return FProcess ? FProcess->processId() : 0;
}

QString SimulatorFixture::Folder() const {
    // A folder named in Options wins. Otherwise it is a "simulator" subfolder of the temporary
    // one, which is empty before the first Start.
    if (!FOptions.Folder.isEmpty())
        return FOptions.Folder;
    return FDir ? FDir->filePath(QStringLiteral("simulator")) : QString();
}

QString SimulatorFixture::Url(const char* name) const {
    const auto urls = FReady.find("urls");
    // Empty when the ready event had no urls object, no entry of that name, or a value that isn't
    // a string.
    if (urls == FReady.end() || !urls->contains(name) || !(*urls)[name].is_string())
        return {};
    return QString::fromStdString((*urls)[name].get<std::string>());
}

bool SimulatorFixture::WritePrefIni(const QString& path) const {
    // Writes the simulator's addresses and CA file into the Network Setting group. Returns true
    // only when sync reports no error.
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Network Setting"));
    ini.setValue(QStringLiteral("BaseUrl"), OrderApiUrl());
    ini.setValue(QStringLiteral("BaseCrowdURL"), CrowdApiUrl());
    ini.setValue(QStringLiteral("TavupdateUrl"), UpdateUrl());
    ini.setValue(QStringLiteral("BaseLogAnalysisURL"), LogStorageUrl());
    ini.setValue(QStringLiteral("EmergencyNoticeURL"), NoticeUrl());
    ini.setValue(QStringLiteral("CaFile"), CaFile());
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

HttpAnswer SimulatorFixture::Request(const std::string& method, const std::string& url,
                                     const std::string& body, const std::vector<std::string>& headers,
                                     const QString& caFile, long timeoutMs) const {
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.Error = "curl_easy_init failed";
        return answer;
    }
    // An empty caFile falls back to the CA file from the ready event.
    const std::string ca = (caFile.isEmpty() ? FCaFile : caFile).toStdString();
    curl_slist* list = nullptr;
    for (const std::string& h : headers)
        list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // GET and DELETE send no body; any other method sends body as given. POSTFIELDS keeps only the
    // pointer, so body must outlive curl_easy_perform, and the reference parameter ensures it
    // does.
    if (method != "GET" && method != "DELETE") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // Both the peer certificate and the host name are checked against that CA file.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.Headers);
    const CURLcode code = curl_easy_perform(curl);
    // Status is read only when the transfer completed, and an HTTP error such as 404 still
    // completes. A connection or TLS failure sets Error instead.
    if (code == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
    else
        answer.Error = curl_easy_strerror(code);
    // The header list must stay alive through perform, so it is freed only here.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return answer;
}

HttpAnswer SimulatorFixture::Control(const std::string& method, const std::string& path,
                                     const Json& body) const {
    // Every control call carries the token from the ready event. A null body sends neither a
    // Content-Type header nor any request body.
    std::vector<std::string> headers{"X-Control-Token: " + FControlToken.toStdString()};
    std::string text;
    if (!body.is_null()) {
        headers.push_back("Content-Type: application/json");
        text = body.dump();
    }
    // For example, Control("DELETE", "faults") goes to BaseUrl() + "control/faults".
    return Request(method, BaseUrl().toStdString() + "control/" + path, text, headers);
}

std::string SimulatorFixture::EnqueueOrder(const std::string& shopId, const Json& options) {
    // Options that aren't an object are replaced by an empty object. The shop key is set last, so
    // it overrides any shop in options.
    Json body = options.is_object() ? options : Json::object();
    body["shop"] = shopId;
    const HttpAnswer answer = Control("POST", "orders", body);
    const Json reply = answer.JsonBody();
    // Returns the new transaction id only on 201; any other status, or a reply without tranid,
    // gives an empty string.
    return answer.Status == 201 && reply.is_object() ? reply.value("tranid", std::string()) : std::string();
}

std::string SimulatorFixture::EnqueueOrderDocument(const Json& document) {
    // Sends a prepared document wrapped as {"order": document} to the same endpoint. The same 201
    // rule decides the result.
    const HttpAnswer answer = Control("POST", "orders", Json{{"order", document}});
    const Json reply = answer.JsonBody();
    return answer.Status == 201 && reply.is_object() ? reply.value("tranid", std::string()) : std::string();
}

bool SimulatorFixture::PushRaw(const std::string& id, const std::string& text) {
    // Calls Request directly, so the text goes unparsed, as raw octets, to the queue named by id.
    const HttpAnswer answer = Request(
        "POST", BaseUrl().toStdString() + "control/queues/" + id, text,
        {"X-Control-Token: " + FControlToken.toStdString(), "Content-Type: application/octet-stream"});
    return answer.Status == 200;
}

bool SimulatorFixture::SetRiderState(const std::string& tranId, int state) {
    return Control("POST", "orders/" + tranId + "/rider", Json{{"state", state}}).Status == 200;
}

bool SimulatorFixture::CancelOnPlatform(const std::string& tranId, int status, const std::string& cancode,
                                        const std::string& reason) {
    return Control("POST", "orders/" + tranId + "/cancel",
                   Json{{"status", status}, {"cancode", cancode}, {"reason", reason}})
               .Status == 200;
}

bool SimulatorFixture::ScheduleRefusal(const std::string& tranId, const std::string& action) {
    return Control("POST", "refusals", Json{{"tranid", tranId}, {"action", action}}).Status == 200;
}

bool SimulatorFixture::SetNotice(const std::string& documentText) {
    // Like PushRaw, this sends the text unparsed, though with a JSON content type, so text that
    // isn't valid JSON reaches the simulator unchanged.
    const HttpAnswer answer =
        Request("PUT", BaseUrl().toStdString() + "control/notice", documentText,
                {"X-Control-Token: " + FControlToken.toStdString(), "Content-Type: application/json"});
    return answer.Status == 200;
}

bool SimulatorFixture::ClearNotice() {
    return Control("DELETE", "notice").Status == 200;
}

bool SimulatorFixture::QueueCommand(const std::string& ownerNo, const std::string& cmd, const Json& load) {
    Json body = {{"owner", ownerNo}, {"cmd", cmd}};
    if (!load.is_null())
        body["load"] = load;
    return Control("POST", "commands", body).Status == 200;
}

bool SimulatorFixture::AddFault(const Json& fault) {
    return Control("POST", "faults", fault).Status == 200;
}

bool SimulatorFixture::ClearFaults() {
    return Control("DELETE", "faults").Status == 200;
}

Json SimulatorFixture::Requests(long long since) const {
    // since is passed as a query value. A failed request, or a reply without a requests key, gives
    // an empty array.
    const Json reply = Control("GET", "requests?since=" + std::to_string(since)).JsonBody();
    return reply.is_object() && reply.contains("requests") ? reply["requests"] : Json::array();
}

Json SimulatorFixture::Actions() const {
    const Json reply = Control("GET", "actions").JsonBody();
    return reply.is_object() && reply.contains("actions") ? reply["actions"] : Json::array();
}

Json SimulatorFixture::Uploads() const {
    const Json reply = Control("GET", "uploads").JsonBody();
    return reply.is_object() && reply.contains("uploads") ? reply["uploads"] : Json::array();
}

Json SimulatorFixture::State() const {
    return Control("GET", "state").JsonBody();
}

// Logs in through the order API rather than the control channel, so no control token is sent.
std::string SimulatorFixture::Login(const std::string& uid, const std::string& password) const {
    const Json body = {{"domain", "qvord"}, {"uid", uid},           {"pwd", password},
                       {"typ", "in"},       {"version", "1.0.0.1"}, {"mac", "00-00-00-00-00-00"}};
    const HttpAnswer answer = Request("POST", OrderApiUrl().toStdString() + "auth/PC/", body.dump(),
                                      {"Content-Type: application/json"});
    // Header names were lower-cased on arrival, so x-auth matches however the server capitalises
    // it. The result is empty unless the status is 200 and the header is present.
    const auto token = answer.Headers.find("x-auth");
    return answer.Status == 200 && token != answer.Headers.end() ? token->second : std::string();
}

} // namespace tav::test
