#pragma once

#include "SimState.h"

#include <functional>
#include <httplib.h>
#include <regex>
#include <string>
#include <vector>

namespace tav::sim {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
using StateHandler = void (*)(SimState&, const httplib::Request&, httplib::Response&);

inline Handler BindState(SimState& state, StateHandler fn) {
    return [s = &state, fn](const httplib::Request& req, httplib::Response& res) { fn(*s, req, res); };
}

void ReplyJson(httplib::Response& res, int status, const Json& body);
// The error envelope the desk reads: {"rspCode":"<status>","rspMsg":message}.
void ReplyError(httplib::Response& res, int status, const std::string& message);
// The body as a JSON object; otherwise answers 400 and returns nullopt.
std::optional<Json> JsonObjectBody(const httplib::Request& req, httplib::Response& res);

// Registers routes on one server. Service routes are recorded for the control interface and meet
// planned faults; control routes need the control token and are neither recorded nor faulted.
class Router {
public:
    Router(httplib::Server& Server, SimState& State, std::string ServerName);

    void Service(const std::string& method, const std::string& pattern, Handler handler);
    void Control(const std::string& method, const std::string& pattern, Handler handler);
    // A POST service route that reads its body itself (multipart uploads, parts in the order sent).
    using ReaderHandler =
        std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>;
    void ServicePostReader(const std::string& pattern, ReaderHandler handler);
    // JSON bodies for 404/405/413 and for handler exceptions; call after the routes.
    void InstallErrorHandling();

private:
    void Add(const std::string& method, const std::string& pattern, Handler handler);
    void Record(const httplib::Request& req);
    bool ApplyFault(const httplib::Request& req, httplib::Response& res);

    httplib::Server& FServer;
    SimState& FState;
    std::string FServerName;
    std::vector<std::pair<std::string, std::regex>> FRoutes;
};

} // namespace tav::sim
