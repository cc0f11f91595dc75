/*
 * Wraps one httplib server so that routes are added in three ways. Service routes record the
 * request in the shared log and may meet a planned fault before their handler runs. Control routes
 * check the control token first. Reader routes are POST routes that stream their body. Handler
 * exceptions become a 500 JSON error envelope. Every route's method and pattern are also kept so
 * that the error handler can tell an unknown path (404) from a known path called with the wrong
 * method (405).
 */
#include "Router.h"

#include <sys/socket.h>

namespace tav::sim {

void ReplyJson(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(ToText(body), "application/json; charset=UTF-8");
}

void ReplyError(httplib::Response& res, int status, const std::string& message) {
    // The code is the status as text, for example 400 becomes "400".
    ReplyJson(res, status, {{"rspCode", std::to_string(status)}, {"rspMsg", message}});
}

// Both failure cases have already replied 400 when nullopt comes back, so callers only need to
// return.
std::optional<Json> JsonObjectBody(const httplib::Request& req, httplib::Response& res) {
    auto body = ParseJson(req.body);
    if (!body) {
        ReplyError(res, 400, "request body is not JSON");
        return std::nullopt;
    }
    if (!body->is_object()) {
        ReplyError(res, 400, "request body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

Router::Router(httplib::Server& Server, SimState& State, std::string ServerName)
    : FServer(Server), FState(State), FServerName(std::move(ServerName)) {}

void Router::Add(const std::string& method, const std::string& pattern, Handler handler) {
    // The compiled pattern is kept only for the 405 check in InstallErrorHandling; the server gets
    // the same pattern string separately.
    FRoutes.emplace_back(method, std::regex(pattern));
    // Only std::exception is caught here; anything else reaches the server's exception handler set
    // in InstallErrorHandling.
    const auto guarded = [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const std::exception& e) {
            ReplyError(res, 500, std::string("simulator error: ") + e.what());
        }
    };
    // Any other method throws at registration time, before the server runs.
    if (method == "GET")
        FServer.Get(pattern, guarded);
    else if (method == "POST")
        FServer.Post(pattern, guarded);
    else if (method == "PUT")
        FServer.Put(pattern, guarded);
    else if (method == "DELETE")
        FServer.Delete(pattern, guarded);
    else
        throw std::logic_error("unsupported method " + method);
}

void Router::Service(const std::string& method, const std::string& pattern, Handler handler) {
    Add(method, pattern,
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            // Recording comes before the fault, so delayed, failed and dropped requests all still
            // appear in the log.
            Record(req);
            if (ApplyFault(req, res))
                return;
            handler(req, res);
        });
}

void Router::ServicePostReader(const std::string& pattern, ReaderHandler handler) {
    // Registered directly rather than through Add because its handler takes a ContentReader, so it
    // repeats the record, fault and try/catch steps itself.
    FRoutes.emplace_back("POST", std::regex(pattern));
    FServer.Post(pattern,
                 [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                                      const httplib::ContentReader& reader) {
                     try {
                         Record(req);
                         if (ApplyFault(req, res))
                             return;
                         handler(req, res, reader);
                     } catch (const std::exception& e) {
                         ReplyError(res, 500, std::string("simulator error: ") + e.what());
                     }
                 });
}

void Router::Control(const std::string& method, const std::string& pattern, Handler handler) {
    Add(method, pattern,
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            // Control requests are never recorded and never meet faults.
            if (!SameSecret(req.get_header_value("X-Control-Token"), FState.ControlToken)) {
                ReplyError(res, 401, "missing or wrong X-Control-Token");
                return;
            }
            handler(req, res);
        });
}

void Router::Record(const httplib::Request& req) {
    Json headers = Json::object();
    for (const auto& [name, value] : req.headers) {
        if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT")
            continue; // the HTTP library's own notes, not sent by the client
        // Values that are not valid UTF-8 are stored as Base64. A repeated header is joined with
        // ", ", so two "Accept" headers "a" and "b" become "a, b".
        const std::string text = IsValidUtf8(value) ? value : Base64(value);
        if (headers.contains(name))
            headers[name] = headers[name].get<std::string>() + ", " + text;
        else
            headers[name] = text;
    }
    Json query = Json::object();
    for (const auto& [name, value] : req.params)
        query[name] = value;
    Json entry = {{"time", UtcText(Clock::now())},
                  {"server", FServerName},
                  {"method", req.method},
                  {"path", req.path},
                  {"query", query},
                  {"headers", headers},
                  {"body_size", req.body.size()}};
    // At most kMaxBodyBytes (256 KiB) are kept, while body_size holds the full length. A 300 KiB
    // body stores 256 KiB and sets body_truncated. A cut through a multibyte character makes the
    // kept part invalid UTF-8, so it is stored as Base64.
    const std::string body = req.body.substr(0, RequestLog::kMaxBodyBytes);
    if (IsValidUtf8(body))
        entry["body"] = body;
    else
        entry["body_base64"] = Base64(body);
    if (body.size() < req.body.size())
        entry["body_truncated"] = true;
    // The shared lock is held only for the append, not while the entry is built.
    std::lock_guard lock(FState.Mutex);
    FState.Log.Add(std::move(entry));
}

bool Router::ApplyFault(const httplib::Request& req, httplib::Response& res) {
    std::optional<Fault> fault;
    {
        // The fault is taken under the shared lock; the sleep or reply that follows runs without
        // it.
        std::lock_guard lock(FState.Mutex);
        fault = FState.Faults.Take(req.method, req.path);
    }
    if (!fault)
        return false;
    // A delay only slows the request, which then reaches its handler. SleepFor returns early when
    // the simulator stops.
    if (fault->Kind == "delay") {
        FState.SleepFor(std::chrono::milliseconds(fault->DelayMs));
        return false;
    }
    if (fault->Kind == "status" || fault->Kind == "non_json") {
        // "non_json" always answers 200 with the fault's body and content type; "status" uses the
        // fault's own status.
        res.status = fault->Kind == "status" ? fault->Status : 200;
        res.set_content(fault->Body, fault->ContentType.c_str());
        return true;
    }
    // "drop": close the connection before a byte of the answer is written.
    if (req.ssl) {
        ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
    } else {
        // For plain HTTP, the content provider returns false on its first call, so no body is
        // produced.
        res.set_chunked_content_provider("application/json",
                                         [](std::size_t, httplib::DataSink&) { return false; });
    }
    res.status = 200; // keeps the error handler away from a connection that is already gone
    return true;
}

void Router::InstallErrorHandling() {
    FServer.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
            // A response that already has a body, such as a fault reply, is left as it is.
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            // On a 404, every route whose pattern matches the path adds its method once. For
            // example, a GET on "/chat/channel/send" matches the POST route, so the answer is 405
            // with "Allow: POST".
            if (res.status == 404) {
                std::string allowed;
                for (const auto& [method, pattern] : FRoutes)
                    if (std::regex_match(req.path, pattern) && allowed.find(method) == std::string::npos)
                        allowed += (allowed.empty() ? "" : ", ") + method;
                if (!allowed.empty()) {
                    res.set_header("Allow", allowed);
                    ReplyError(res, 405, "method " + req.method + " not allowed on " + req.path);
                    return httplib::Server::HandlerResponse::Handled;
                }
                ReplyError(res, 404, "no such path: " + req.path);
                return httplib::Server::HandlerResponse::Handled;
            }
            // Every other status the library reports, such as 413 from the payload limit or 400,
            // keeps its status and gets a JSON envelope.
            ReplyError(res, res.status, res.status == 413 ? "request body too large" : "malformed request");
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Handles exceptions that escape the guarded wrappers; a non-standard exception is reported as
    // "unknown error".
    FServer.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        ReplyError(res, 500, "simulator error: " + what);
    });
}

} // namespace tav::sim
