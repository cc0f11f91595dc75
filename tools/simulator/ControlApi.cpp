/*
 * Serves the "/control" routes through which tests and the demo inspect and steer the shared
 * SimState: orders, rider and cancel documents, raw queue documents, refusals, the notice, desk
 * commands, update settings, faults, the clock offset, shop lists and chat. Each handler checks
 * its body or query first, then takes s.Mutex for the whole state change, so no two calls
 * interleave. Order handlers go through the order book (s.Orders), chat handlers through s.Chat
 * and fault handlers through s.Faults. Reply turns an error string from those calls into 404 or
 * 400. EnqueueGeneratedOrder and AdvanceRider are exported for the demo driver, and every caller
 * shown holds the state lock when it calls them.
 */
#include "ControlApi.h"

#include "OrderFactory.h"

namespace tav::sim {

std::string EnqueueGeneratedOrder(SimState& s, const ShopInfo& shop, const OrderOptions& options,
                                  Json* order) {
    // The time is read once, so the generated transaction id and the order document carry the same
    // instant.
    const Clock::time_point now = s.Now();
    *order = MakeOrder(s.Rng, shop, s.Orders.NextTranId(now), now, options);
    // AddOrder's error text, empty on success, is handed back to the caller; *order is filled
    // before the add, so it holds the document even when the add fails.
    return s.Orders.AddOrder(*order);
}

std::string RiderChatId(const Json& riderInfo) {
    return "rider_" + MemberText(riderInfo, "deliveryid");
}

// The caller must hold s.Mutex. A missing order yields an error that starts with "unknown", which
// Reply turns into 404.
std::string AdvanceRider(SimState& s, const std::string& tranId, int state, const Json& riderInfo) {
    const OrderRecord* order = s.Orders.Find(tranId);
    if (!order)
        return "unknown order " + tranId;
    Json info = riderInfo;
    // An empty or non-object riderInfo means the rider record is built here; a caller-given object
    // is queued as sent, and its pick-up time is left alone.
    if (!info.is_object() || info.empty()) {
        // Keep the rider of the earlier documents; only the pick-up time moves on.
        const int cook = order->CookMinutes > 0 ? order->CookMinutes : 15;
        info = order->Rider.is_object() ? order->Rider
                                        : MakeRiderInfo(s.Rng, tranId, s.Now() + std::chrono::minutes(cook));
        // From state 12 on, the reused record gets the current time as its pick-up time,
        // overwriting the planned one.
        if (state >= 12)
            info["pickuptime"] = UtcText(s.Now());
    }
    // The order's chat: the owner of the shop and the rider are its members.
    const std::string channel = MemberText(info, "messageurl");
    // Without a "messageurl" no chat channel is made, but the rider document is still queued.
    if (!channel.empty()) {
        std::vector<std::string> members{RiderChatId(info)};
        // When the shop has no known owner, the channel gets the rider as its only member.
        if (const Account* owner = s.Accounts.OwnerOfShop(order->ShopId))
            members.push_back(owner->OwnerNo);
        // The result of EnsureChannel is ignored here, so a refused channel does not stop the
        // rider document.
        s.Chat.EnsureChannel(channel, members);
    }
    return s.Orders.RiderState(tranId, state, info);
}

namespace {

void Reply(httplib::Response& res, const std::string& error, const Json& ok, int okStatus = 200) {
    if (!error.empty())
        return ReplyError(res, error.rfind("unknown", 0) == 0 ? 404 : 400, error);
    ReplyJson(res, okStatus, ok);
}

Json OrderSummary(const std::string& tranId, const OrderRecord& order) {
    return {{"tranid", tranId},       {"mediaid", order.ShopId},           {"domain", order.Domain},
            {"status", order.Status}, {"cook_minutes", order.CookMinutes}, {"cancel", order.Cancel},
            {"rider", order.Rider},   {"document", order.Document}};
}

// Reports the size and SHA-256 of the upload instead of its bytes, which are served separately by
// UploadFile under the same index.
Json UploadJson(std::size_t index, const Upload& u) {
    return {{"index", index},
            {"time", u.Time},
            {"key", u.Key},
            {"filename", u.FileName},
            {"content_type", u.ContentType},
            {"size", u.Bytes.size()},
            {"sha256", Sha256Hex(u.Bytes)},
            {"key_before_file", u.KeyBeforeFile}};
}

// One snapshot of all inspectable state, built under the lock so that orders, queues and counters
// agree with each other.
void State(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    Json orders = Json::array();
    for (const auto& [id, order] : s.Orders.Orders())
        orders.push_back(OrderSummary(id, order));
    Json refusals = Json::array();
    for (const Refusal& r : s.Orders.Refusals())
        refusals.push_back({{"tranid", r.TranId}, {"action", r.Action}});
    Json commands = Json::object();
    for (const auto& [owner, queue] : s.Commands)
        commands[owner] = Json(std::vector<Json>(queue.begin(), queue.end()));
    Json live = Json::object();
    for (const auto& [owner, entry] : s.LiveChecks)
        live[owner] = entry;
    std::map<std::string, int> sessions;
    // Counts the sessions per mapped value rather than listing them; for example, three sessions
    // with the same value give {value: 3}.
    for (const auto& session : s.Sessions)
        ++sessions[session.second];
    ReplyJson(res, 200,
              {{"orders", orders},
               {"queues", s.Orders.QueuesJson()},
               {"refusals", refusals},
               {"commands", commands},
               {"live_checks", live},
               {"sessions", sessions},
               {"crowd_tokens", s.CrowdTokens.size()},
               {"notice", s.Notice ? Json(*s.Notice) : Json()},
               {"update", {{"version", s.UpdateVersion}, {"bom", s.UpdateBom}}},
               {"clock_offset_seconds", s.ClockOffsetSeconds},
               {"faults", s.Faults.StateJson()},
               {"last_request_seq", s.Log.LastSequence()}});
}

void Requests(SimState& s, const httplib::Request& req, httplib::Response& res) {
    long long since = 0;
    // The parameter is parsed before the lock is taken, so a bad value costs no lock time. Without
    // it, since stays 0 and the whole log is returned.
    if (req.has_param("since")) {
        try {
            since = std::stoll(req.get_param_value("since"));
        } catch (const std::exception&) {
            return ReplyError(res, 400, "since must be a number");
        }
    }
    std::lock_guard lock(s.Mutex);
    // last_seq lets the caller pass it back as "since" on its next poll.
    ReplyJson(res, 200, {{"requests", s.Log.Since(since)}, {"last_seq", s.Log.LastSequence()}});
}

void ClearRequests(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    s.Log.Clear();
    ReplyJson(res, 200, {{"cleared", true}});
}

void Actions(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    ReplyJson(res, 200, {{"actions", s.Orders.Actions()}});
}

void Uploads(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    Json list = Json::array();
    for (std::size_t i = 0; i < s.Uploads.size(); ++i)
        list.push_back(UploadJson(i, s.Uploads[i]));
    ReplyJson(res, 200, {{"uploads", list}});
}

void UploadFile(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    // The route only matches one to six digits, so stoul cannot fail or overflow here; the bounds
    // check below handles indexes past the end.
    const std::size_t index = std::stoul(req.matches[1]);
    if (index >= s.Uploads.size())
        return ReplyError(res, 404, "no upload " + std::string(req.matches[1]));
    res.status = 200;
    res.set_content(s.Uploads[index].Bytes, "application/octet-stream");
}

void AddOrder(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    std::lock_guard lock(s.Mutex);
    // Two modes: an explicit "order" document is queued almost as sent, and otherwise an order is
    // generated for the named shop.
    if (body->contains("order")) {
        Json order = (*body)["order"];
        if (!order.is_object())
            return ReplyError(res, 400, "\"order\" must be an object");
        // Only missing fields are filled in: an empty tranid gets a fresh one, and trancode
        // defaults to "1". Every other field stays as given.
        if (MemberText(order, "tranid").empty())
            order["tranid"] = s.Orders.NextTranId(s.Now());
        if (!order.contains("trancode"))
            order["trancode"] = "1";
        const std::string error = s.Orders.AddOrder(order);
        return Reply(res, error, {{"tranid", order["tranid"]}, {"document", order}}, 201);
    }
    // Generated mode needs a known shop. Options of the wrong JSON type are ignored and keep the
    // OrderOptions defaults.
    const ShopInfo* shop = s.Accounts.Shop(MemberText(*body, "shop"));
    if (!shop)
        return ReplyError(res, 404, "unknown shop \"" + MemberText(*body, "shop") + "\"");
    OrderOptions options;
    if (body->contains("prepaid") && (*body)["prepaid"].is_boolean())
        options.Prepaid = (*body)["prepaid"].get<bool>();
    options.PhoneKind = MemberText(*body, "phone_kind");
    // An empty phone_kind is allowed and leaves the choice to the order factory.
    if (!options.PhoneKind.empty() && options.PhoneKind != "mobile" && options.PhoneKind != "050" &&
        options.PhoneKind != "090")
        return ReplyError(res, 400, "phone_kind must be mobile, 050 or 090");
    if (body->contains("items") && (*body)["items"].is_number_integer())
        options.ItemCount = (*body)["items"].get<int>();
    Json order;
    const std::string error = EnqueueGeneratedOrder(s, *shop, options, &order);
    Reply(res, error, {{"tranid", order["tranid"]}, {"document", order}}, 201);
}

void GetOrder(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    const OrderRecord* order = s.Orders.Find(req.matches[1]);
    if (!order)
        return ReplyError(res, 404, "unknown order " + std::string(req.matches[1]));
    ReplyJson(res, 200, OrderSummary(req.matches[1], *order));
}

void Rider(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    // atoi turns a missing or non-numeric state into 0, which is passed on unchecked.
    const int state = std::atoi(MemberText(*body, "state").c_str());
    std::lock_guard lock(s.Mutex);
    const std::string error =
        AdvanceRider(s, req.matches[1], state, body->value("eatoutinfo", Json::object()));
    Reply(res, error, {{"queued", true}});
}

void PlatformCancel(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    const std::string status = MemberText(*body, "status");
    const std::string code = MemberText(*body, "cancode");
    const std::string reason = MemberText(*body, "reason");
    std::lock_guard lock(s.Mutex);
    // Empty fields fall back to status 3, cancel code "17" and a fixed reason text. A non-numeric
    // status becomes 0 through atoi.
    const std::string error =
        s.Orders.PlatformCancel(req.matches[1], status.empty() ? 3 : std::atoi(status.c_str()),
                                code.empty() ? "17" : code, reason.empty() ? "고객취소" : reason, s.Now());
    Reply(res, error, {{"queued", true}});
}

void RawDocument(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    // The body is pushed to the queue named in the path as raw text, without parsing; Push
    // returning false is reported as a full queue.
    if (!s.Orders.Push(req.matches[1], req.body))
        return ReplyError(res, 400, "queue full");
    ReplyJson(res, 200, {{"queued", true}});
}

void AddRefusal(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    Refusal refusal{MemberText(*body, "tranid"), MemberText(*body, "action")};
    // A missing action means "any". Any value other than the four accepted names is rejected
    // before the lock is taken.
    if (refusal.Action.empty())
        refusal.Action = "any";
    if (refusal.Action != "any" && refusal.Action != "accept" && refusal.Action != "deny" &&
        refusal.Action != "done")
        return ReplyError(res, 400, "action must be accept, deny, done or any");
    std::lock_guard lock(s.Mutex);
    s.Orders.ScheduleRefusal(refusal);
    ReplyJson(res, 200, {{"scheduled", true}});
}

void SetNotice(SimState& s, const httplib::Request& req, httplib::Response& res) {
    // The 64 KiB limit is checked before locking, so oversized bodies never touch the state.
    if (req.body.size() > 64 * 1024)
        return ReplyError(res, 400, "notice too long");
    std::lock_guard lock(s.Mutex);
    s.Notice = req.body; // stored as sent, so that tests can publish broken documents too
    ReplyJson(res, 200, {{"published", true}});
}

void ClearNotice(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    s.Notice.reset();
    ReplyJson(res, 200, {{"published", false}});
}

void AddCommand(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    const std::string owner = MemberText(*body, "owner");
    std::lock_guard lock(s.Mutex);
    // Commands are only queued for owners the account book knows.
    if (!s.Accounts.ByOwner(owner))
        return ReplyError(res, 404, "unknown owner \"" + owner + "\"");
    Json envelope;
    // With "rspMsg" present the envelope is built from the body as is; rspCode defaults to "200",
    // and "cmd" is then ignored.
    if (body->contains("rspMsg")) {
        // Sent exactly as given, for commands in shapes the desk must ignore.
        const std::string code = MemberText(*body, "rspCode");
        envelope = {{"rspCode", code.empty() ? std::string("200") : code}, {"rspMsg", (*body)["rspMsg"]}};
    } else {
        const std::string cmd = MemberText(*body, "cmd");
        if (cmd.empty())
            return ReplyError(res, 400, "cmd (or rspMsg) is required");
        Json command = {{"cmd", cmd}};
        if (body->contains("load"))
            command["load"] = (*body)["load"];
        // The built command is serialized to text and carried as the string value of rspMsg, not
        // as a nested object.
        envelope = {{"rspCode", "200"}, {"rspMsg", ToText(command)}};
    }
    // operator[] creates the owner's queue on first use. The per-owner limit is checked before
    // appending, so a rejected command leaves the queue unchanged.
    auto& queue = s.Commands[owner];
    if (queue.size() >= SimState::kMaxCommands)
        return ReplyError(res, 400, "too many pending commands");
    queue.push_back(envelope);
    ReplyJson(res, 200, {{"queued", envelope}});
}

void SetUpdate(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    std::lock_guard lock(s.Mutex);
    // Only the fields that are present change; an empty body just reports the current settings.
    if (body->contains("version"))
        s.UpdateVersion = MemberText(*body, "version");
    if (body->contains("bom"))
        s.UpdateBom = MemberText(*body, "bom") == "true";
    ReplyJson(res, 200, {{"version", s.UpdateVersion}, {"bom", s.UpdateBom}});
}

void AddFault(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    std::lock_guard lock(s.Mutex);
    Json added;
    // FaultPlan::Add validates and records the fault; on error, added stays null and Reply answers
    // 400.
    const std::string error = s.Faults.Add(*body, &added);
    Reply(res, error, added);
}

void ListFaults(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    ReplyJson(res, 200, s.Faults.StateJson());
}

void ClearFaults(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    s.Faults.Clear();
    ReplyJson(res, 200, s.Faults.StateJson());
}

void SetClock(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    const auto it = body->find("offset_seconds");
    // A year here is 366 days, 31,622,400 seconds either way. The offset must be a JSON integer;
    // the string "60" is rejected.
    if (it == body->end() || !it->is_number_integer() || std::llabs(it->get<long long>()) > 366LL * 24 * 3600)
        return ReplyError(res, 400, "offset_seconds must be a whole number within a year");
    const auto sends = body->find("server_time");
    if (sends != body->end() && !sends->is_boolean())
        return ReplyError(res, 400, "server_time must be true or false");
    std::lock_guard lock(s.Mutex);
    // The offset is read as long after being range-checked as long long.
    s.ClockOffsetSeconds = it->get<long>();
    // server_time is optional; when it is absent, the previous setting stays.
    if (sends != body->end())
        s.SendsServerTime = sends->get<bool>();
    ReplyJson(res, 200, {{"offset_seconds", s.ClockOffsetSeconds}, {"server_time", s.SendsServerTime}});
}

void SetShops(SimState& s, const httplib::Request& req, httplib::Response& res) {
    // The body is parsed as any JSON value; ParseShops then decides whether its shape is
    // acceptable.
    const auto list = ParseJson(req.body);
    if (!list)
        return ReplyError(res, 400, "request body is not JSON");
    std::string error;
    std::vector<ShopInfo> shops = AccountBook::ParseShops(*list, &error);
    if (!error.empty())
        return ReplyError(res, 400, error);
    std::lock_guard lock(s.Mutex);
    // The shops are parsed before the lock and replaced under it. An unknown account uid in the
    // path gives 404.
    if (!s.Accounts.ReplaceShops(req.matches[1], std::move(shops)))
        return ReplyError(res, 404, "unknown account " + std::string(req.matches[1]));
    // Dereferences ByUid without a check, relying on ReplaceShops having just found the same uid.
    ReplyJson(res, 200, AccountBook::LoginData(*s.Accounts.ByUid(req.matches[1]), s.Now()));
}

void ChatMessage(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    const std::string url = MemberText(*body, "channel_url");
    const std::string id = MemberText(*body, "id");
    const std::string text = MemberText(*body, "message");
    if (url.empty() || id.empty() || text.empty())
        return ReplyError(res, 400, "channel_url, id and message are required");
    std::vector<std::string> members;
    // Non-string members are skipped silently, and a missing "members" list passes an empty list.
    if (body->contains("members") && (*body)["members"].is_array())
        for (const Json& m : (*body)["members"])
            if (m.is_string())
                members.push_back(m.get<std::string>());
    std::lock_guard lock(s.Mutex);
    // The channel is made, or reused, before sending; a refusal here is reported as too many
    // channels.
    if (!s.Chat.EnsureChannel(url, members, MemberText(*body, "custom_type")))
        return ReplyError(res, 400, "too many channels");
    Json message;
    const std::string error =
        s.Chat.Send(url, id, MemberText(*body, "nickname"), text, Clock::now(), &message);
    Reply(res, error, message);
}

void ChatState(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    ReplyJson(res, 200, s.Chat.StateJson());
}

} // namespace

// Each capture group in a route pattern reaches its handler as req.matches[1]. Every handler is
// bound to the same SimState reference, which must outlive the router.
void RegisterControlApi(Router& router, SimState& state) {
    const auto bind = [&state](StateHandler fn) { return BindState(state, fn); };
    const std::string c = "/control";
    router.Control("GET", c + "/state", bind(State));
    router.Control("GET", c + "/requests", bind(Requests));
    router.Control("DELETE", c + "/requests", bind(ClearRequests));
    router.Control("GET", c + "/actions", bind(Actions));
    router.Control("GET", c + "/uploads", bind(Uploads));
    router.Control("GET", c + "/uploads/(\\d{1,6})/file", bind(UploadFile));
    router.Control("POST", c + "/orders", bind(AddOrder));
    router.Control("GET", c + "/orders/([^/]+)", bind(GetOrder));
    router.Control("POST", c + "/orders/([^/]+)/rider", bind(Rider));
    router.Control("POST", c + "/orders/([^/]+)/cancel", bind(PlatformCancel));
    router.Control("POST", c + "/queues/([^/]+)", bind(RawDocument));
    router.Control("POST", c + "/refusals", bind(AddRefusal));
    router.Control("PUT", c + "/notice", bind(SetNotice));
    router.Control("DELETE", c + "/notice", bind(ClearNotice));
    router.Control("POST", c + "/commands", bind(AddCommand));
    router.Control("PUT", c + "/update", bind(SetUpdate));
    router.Control("GET", c + "/faults", bind(ListFaults));
    router.Control("POST", c + "/faults", bind(AddFault));
    router.Control("DELETE", c + "/faults", bind(ClearFaults));
    router.Control("PUT", c + "/clock", bind(SetClock));
    router.Control("PUT", c + "/accounts/([^/]+)/shops", bind(SetShops));
    router.Control("POST", c + "/chat/messages", bind(ChatMessage));
    router.Control("GET", c + "/chat", bind(ChatState));
}

} // namespace tav::sim
