/*
 * Starts the simulator program as a child process in a temporary folder on a port it picks, reads
 * its first output line for the base address, authority file and control token, and builds an HTTP
 * client that sends that token with every control call. Start must succeed before Url, Control or
 * TakeRequests is used, because those read the fields it fills. TakeRequests keeps the last
 * sequence number seen, so each call returns only newer requests, leaving out the control calls
 * themselves.
 */
#include "SimLink.h"

#include "net/HttpClient.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace tav::test {

struct TSimLink::TImpl {
    QTemporaryDir folder;
    QProcess process;
    QString base;
    QString caFile;
    QByteArray controlToken;
    long long lastSeq = 0;
    std::unique_ptr<THttpClient> control;

    ~TImpl() {
        // Terminate first so the simulator can exit on its own; kill only if it has not finished
        // within five seconds.
        if (process.state() != QProcess::NotRunning) {
            process.terminate(); // SIGTERM to this child only
            if (!process.waitForFinished(5000))
                process.kill();
        }
    }
};

TSimLink::TSimLink() : FImpl(std::make_unique<TImpl>()) {}

TSimLink::~TSimLink() = default;

bool TSimLink::Start() {
    const QString program = QDir(qEnvironmentVariable("TAV_PROGRAM_DIR")).filePath(QStringLiteral("tav-simulator"));
    FImpl->process.setProgram(program);
    // Port 0 asks the simulator to choose a free port, which it reports on its ready line.
    FImpl->process.setArguments({QStringLiteral("--dir"), FImpl->folder.path(), QStringLiteral("--port"),
                                 QStringLiteral("0")});
    FImpl->process.setProcessChannelMode(QProcess::SeparateChannels);
    FImpl->process.start();
    if (!FImpl->process.waitForStarted(10000)) {
        FError = QStringLiteral("cannot start %1: %2").arg(program, FImpl->process.errorString());
        return false;
    }
    // The first line is the "ready" document with the port, the authority and the control token.
    QByteArray line;
    // Output can arrive in pieces, so reading goes on until a full line is buffered, with 15
    // seconds allowed for each wait.
    while (!line.contains('\n')) {
        if (!FImpl->process.waitForReadyRead(15000)) {
            FError = QStringLiteral("no ready line: ") + QString::fromLocal8Bit(FImpl->process.readAllStandardError());
            return false;
        }
        line += FImpl->process.readAllStandardOutput();
    }
    // Only the first line is parsed, without exceptions; a parse failure yields a value that is
    // not an object and is rejected below.
    const auto ready = nlohmann::json::parse(line.left(line.indexOf('\n')).toStdString(), nullptr, false);
    if (!ready.is_object() || !ready.contains("urls")) {
        FError = QStringLiteral("unreadable ready line: ") + QString::fromUtf8(line);
        return false;
    }
    FImpl->base = QString::fromStdString(ready["urls"].value("base", std::string()));
    FImpl->caFile = QString::fromStdString(ready.value("ca_file", std::string()));
    FImpl->controlToken = QByteArray::fromStdString(ready.value("control_token", std::string()));
    TClientSettings settings;
    settings.CaFile = FImpl->caFile;
    settings.Headers = {{QByteArrayLiteral("X-Control-Token"), FImpl->controlToken}};
    // A limit of 64 MiB leaves room for large request lists from the control interface.
    settings.MaxAnswerBytes = 64 * 1024 * 1024;
    FImpl->control = std::make_unique<THttpClient>(settings);
    // Start succeeds only if the ready line named a base address.
    return !FImpl->base.isEmpty();
}

QString TSimLink::Url(const QString& path) const {
    QString base = FImpl->base;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QString TSimLink::CaFile() const { return FImpl->caFile; }

QString TSimLink::ClosedPortUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more
    return QStringLiteral("https://127.0.0.1:%1").arg(port);
}

nlohmann::json TSimLink::Control(const char* method, const QString& path, const nlohmann::json& body) {
    const QByteArray verb(method);
    const THttpMethod how = verb == "GET"      ? THttpMethod::Get
                            : verb == "PUT"    ? THttpMethod::Put
                            : verb == "DELETE" ? THttpMethod::Delete
                                               : THttpMethod::Post;
    const QByteArray payload = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
    const TTransferResult r = FImpl->control->Perform(how, Url(path), QByteArrayLiteral("application/json"), payload);
    // Parsed without exceptions, so an empty or non-JSON body gives a discarded value instead of
    // throwing.
    return nlohmann::json::parse(r.Body.toStdString(), nullptr, false);
}

nlohmann::json TSimLink::TakeRequests() {
    const auto answer = Control("GET", QStringLiteral("/control/requests?since=%1").arg(FImpl->lastSeq));
    if (!answer.is_object())
        return nlohmann::json::array();
    // Without a last_seq field the stored number stays as it was, so the next call asks from the
    // same point.
    FImpl->lastSeq = answer.value("last_seq", FImpl->lastSeq);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& request : answer["requests"])
        if (!QString::fromStdString(request.value("path", std::string())).startsWith(QLatin1String("/control")))
            list.push_back(request);
    return list;
}

} // namespace tav::test
