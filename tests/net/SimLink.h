#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

namespace tav::test {

// The order server simulator as the net tests and the benchmark use it: started on a free loopback
// port for one test program, its addresses, its authority's certificate and its control interface.
class TSimLink {
public:
    TSimLink();
    ~TSimLink();

    // False (with Error() telling why) when the simulator cannot be started.
    bool Start();
    QString Error() const { return FError; }

    // "https://localhost:<port>" followed by `path`.
    QString Url(const QString& path) const;
    QString OrderBaseUrl() const { return Url(QStringLiteral("/api/v2/")); }
    QString CaFile() const;
    // An https address on a loopback port where nothing listens.
    static QString ClosedPortUrl();

    // A call of the control interface; the answer's JSON (a discarded value when it was none).
    nlohmann::json Control(const char* method, const QString& path, const nlohmann::json& body = nullptr);
    // The requests the simulator received since the last call, oldest first.
    nlohmann::json TakeRequests();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    QString FError;
};

} // namespace tav::test
