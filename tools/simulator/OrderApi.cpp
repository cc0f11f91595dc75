/*
 * Serves the desk-facing order server under /api/v2: login and logout, the shop list, cancel
 * codes, the per-id poll queues, live checks, server commands, the cancellation check and order
 * actions. Handlers that take a JSON body parse it before taking SimState's mutex, and hold that
 * mutex for the rest, so token checks, queue pops and order changes happen under one lock. Login
 * maps a random X-Auth token to the owner number in Sessions, and every other handler passes
 * Authorize, or AuthorizePathOwner for owner paths, before it touches accounts or orders. Order
 * documents reach the desk from OrderBook's queues through Poll, and desk actions return to
 * OrderBook through OrderAction.
 */
#include "OrderApi.h"

namespace tav::sim {

namespace {

// Prefix of every route registered below, so in a pattern such as P + "/ord/PC/([^/]+)" the first
// captured group lands in req.matches[1].
const std::string P = "/api/v2";

// The owner's login data as the login and the shop-list answers give it.
Json OwnerData(const SimState& s, const Account& account) {
    Json data = AccountBook::LoginData(account, s.Now());
    // When SendsServerTime is off, the "Server_Time" member that LoginData adds is removed, and
    // the login and shop-list answers go out without it.
    if (!s.SendsServerTime)
        data.erase("Server_Time");
    return data;
}

Json LoginFailed() {
    // A failure is reported in the body as resultCd "401" while the HTTP status stays 200; both a
    // bad login and a bad logout answer this way.
    return {{"resultCd", "401"}, {"resultMsg", "아이디와 비밀번호를 확인해주세요."}};
}

// The owner number behind a valid "X-Auth" token (and matching "X-MchN" / "X-APP-TOKEN"),
// or empty after a 401 answer. Called with the state lock held.
std::string Authorize(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_header_value("X-Auth");
    const auto session = token.empty() ? s.Sessions.end() : s.Sessions.find(token);
    if (session == s.Sessions.end()) {
        ReplyError(res, 401, "X-Auth 토큰이 없거나 유효하지 않습니다.");
        return {};
    }
    // X-MchN and X-APP-TOKEN are optional. Each is checked only when its header is present, and a
    // present one must equal the session's owner or be a known crowd token.
    if (req.has_header("X-MchN") && req.get_header_value("X-MchN") != session->second) {
        ReplyError(res, 401, "X-MchN이 로그인한 사장님 번호와 다릅니다.");
        return {};
    }
    if (req.has_header("X-APP-TOKEN") && !s.CrowdTokens.count(req.get_header_value("X-APP-TOKEN"))) {
        ReplyError(res, 401, "X-APP-TOKEN이 유효하지 않습니다.");
        return {};
    }
    return session->second;
}

// Authorize, and the owner number in the path must be the logged-in owner's; empty after a 401 or
// 403 answer. Called with the state lock held.
std::string AuthorizePathOwner(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const std::string owner = Authorize(s, req, res);
    if (owner.empty())
        return {};
    // matches[1] is the owner segment of paths like /ord/cancelcode/PC/{owner}/{domain}, so a
    // valid token used on another owner's path gets 403 rather than 401.
    if (req.matches[1] != owner) {
        ReplyError(res, 403, "not the logged-in owner");
        return {};
    }
    return owner;
}

// An id belongs to an account when it is the owner number itself or one of its shop ids, so Poll
// accepts either one as a queue name.
bool OwnsId(const Account& account, const std::string& id) {
    if (id == account.OwnerNo)
        return true;
    for (const ShopInfo& shop : account.Shops)
        if (shop.Id == id)
            return true;
    return false;
}

Json CancelCodes(const std::string& domain) {
    // Only "qveatout" gets its own list; every other domain, which CancelCodeList narrows to
    // "qvs", gets the four-entry default list.
    if (domain == "qveatout")
        return Json::array({{{"code", 1}, {"codeName", "배달 지역 아님"}, {"enabled", true}},
                            {{"code", 20}, {"codeName", "재료소진"}, {"enabled", true}},
                            {{"code", 24}, {"codeName", "업소사정 취소"}, {"enabled", "true"}},
                            {{"code", "4"}, {"codeName", "배달 지연"}, {"enabled", true}},
                            {{"code", 19}, {"codeName", "메뉴 및 업소정보 다름"}, {"enabled", true}},
                            {{"code", 16}, {"codeName", "직접입력"}, {"enabled", false}}});
    return Json::array({{{"code", 1}, {"codeName", "배달 지역 아님"}, {"enabled", true}},
                        {{"code", 20}, {"codeName", "재료소진"}, {"enabled", true}},
                        {{"code", 24}, {"codeName", "업소사정 취소"}, {"enabled", true}},
                        {{"code", 5}, {"codeName", "고객정보 부정확"}, {"enabled", true}}});
}

void Login(SimState& s, const httplib::Request& req, httplib::Response& res) {
    // The body is parsed before the lock is taken, so a malformed request is answered without
    // holding up other handlers.
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    const std::string domain = MemberText(*body, "domain");
    const std::string typ = MemberText(*body, "typ");
    const std::string uid = MemberText(*body, "uid");
    const std::string pwd = MemberText(*body, "pwd");
    if (domain != "qvord")
        return ReplyError(res, 400, "domain must be \"qvord\"");
    if (typ != "in" && typ != "out")
        return ReplyError(res, 400, "typ must be \"in\" or \"out\"");
    if (uid.empty() || pwd.empty())
        return ReplyError(res, 400, "uid and pwd are required");

    std::lock_guard lock(s.Mutex);
    const Account* account = s.Accounts.ByUid(uid);
    if (typ == "out") {
        // The desk sends no token with its logout; the owner number in "pwd" names the session.
        if (!account || pwd != account->OwnerNo)
            return ReplyJson(res, 200, LoginFailed());
        // Logout ends every session of that owner, not just one token.
        std::erase_if(s.Sessions, [&](const auto& session) { return session.second == account->OwnerNo; });
        return ReplyJson(res, 200, {{"resultCd", "200"}, {"resultMsg", "OK"}});
    }
    if (!account || !SameSecret(account->Password, pwd))
        return ReplyJson(res, 200, LoginFailed());
    // Sessions are capped at kMaxSessions: a new login first erases the entry at begin(), which
    // can end another desk's session.
    if (s.Sessions.size() >= SimState::kMaxSessions)
        s.Sessions.erase(s.Sessions.begin());
    const std::string token = RandomHex(24);
    s.Sessions[token] = account->OwnerNo;
    // The token goes back in the X-Auth response header, and later requests must send it for
    // Authorize to find the session.
    res.set_header("X-Auth", token);
    ReplyJson(res, 200, {{"resultCd", "200"}, {"resultMsg", "OK"}, {"data", OwnerData(s, *account)}});
}

void ShopList(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    std::lock_guard lock(s.Mutex);
    const std::string owner = Authorize(s, req, res);
    if (owner.empty())
        return;
    // The body's "mid" must equal the owner number the token maps to, so one owner cannot list
    // another owner's shops.
    if (MemberText(*body, "mid") != owner)
        return ReplyError(res, 403, "mid is not the logged-in owner");
    const Account* account = s.Accounts.ByOwner(owner);
    ReplyJson(res, 200, {{"resultCd", "200"}, {"resultMsg", "OK"}, {"data", OwnerData(s, *account)}});
}

void CancelCodeList(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    const std::string owner = AuthorizePathOwner(s, req, res);
    if (owner.empty())
        return;
    // matches[2] is the domain segment of the path; any domain but the two below gets 404, even
    // after a successful authorization.
    const std::string domain = req.matches[2];
    if (domain != "qveatout" && domain != "qvs")
        return ReplyError(res, 404, "no cancel codes for domain " + domain);
    ReplyJson(res, 200, CancelCodes(domain));
}

void Poll(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    const std::string owner = Authorize(s, req, res);
    if (owner.empty())
        return;
    // The path id may be the owner number or any of the owner's shop ids, and each id has its own
    // queue in OrderBook.
    const std::string id = req.matches[1];
    if (!OwnsId(*s.Accounts.ByOwner(owner), id))
        return ReplyError(res, 403, "id " + id + " is not one of the owner's shops");
    // Each poll takes at most one document, oldest first, and sends its stored text unchanged.
    if (const auto doc = s.Orders.Pop(id)) {
        res.status = 200;
        res.set_content(*doc, "application/json; charset=UTF-8");
        return;
    }
    // Nothing waiting: an answer without "tranid", which the desk takes as "nothing changed".
    ReplyJson(res, 200, {{"rspCode", "204"}, {"rspMsg", "no document"}});
}

void LiveCheck(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    const std::string owner = AuthorizePathOwner(s, req, res);
    if (owner.empty())
        return;
    // operator[] creates the owner's entry on the first check, and value("count", 0) starts it at
    // 0, so the first check stores count 1 and the second stores 2.
    Json& entry = s.LiveChecks[owner];
    entry["time"] = UtcText(Clock::now());
    entry["count"] = entry.value("count", 0) + 1;
    ReplyJson(res, 200, {{"rspCode", "200"}, {"rspMsg", "OK"}});
}

void ServerCommand(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    const std::string owner = AuthorizePathOwner(s, req, res);
    if (owner.empty())
        return;
    auto& queue = s.Commands[owner];
    // An empty queue still answers HTTP 200 with rspCode "204" in the body; otherwise each request
    // removes and returns one envelope, in arrival order.
    if (queue.empty())
        return ReplyJson(res, 200, {{"rspCode", "204"}, {"rspMsg", ""}});
    Json envelope = std::move(queue.front());
    queue.pop_front();
    ReplyJson(res, 200, envelope);
}

void CancelCheck(SimState& s, const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    const std::string owner = AuthorizePathOwner(s, req, res);
    if (owner.empty())
        return;
    // matches[2] is the tranid segment of /ord/PC/{owner}/cancel/{tranid}/...; ownership is then
    // checked against the order's shop, not only against the path owner.
    const OrderRecord* order = s.Orders.Find(req.matches[2]);
    if (!order)
        return ReplyError(res, 404, "unknown order " + std::string(req.matches[2]));
    if (!OwnsId(*s.Accounts.ByOwner(owner), order->ShopId))
        return ReplyError(res, 403, "the order belongs to another owner");
    ReplyJson(res, 200, OrderBook::CancelCheckAnswer(*order));
}

void OrderAction(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    std::lock_guard lock(s.Mutex);
    const std::string owner = Authorize(s, req, res);
    if (owner.empty())
        return;
    // The checks run in this order: tranid present, ordstatus 1, 2 or 5, mediatype "PC", order
    // known, order owned by the caller, and mediaid equal to the order's shop. The first failure
    // decides the answer.
    const std::string tranId = MemberText(*body, "tranid");
    if (tranId.empty())
        return ReplyError(res, 400, "tranid is required");
    if (ActionName(MemberText(*body, "ordstatus")).empty())
        return ReplyError(res, 400, "ordstatus must be 1, 2 or 5");
    if (MemberText(*body, "mediatype") != "PC")
        return ReplyError(res, 400, "mediatype must be \"PC\"");
    OrderRecord* order = s.Orders.Find(tranId);
    if (!order)
        return ReplyError(res, 404, "unknown order " + tranId);
    if (!OwnsId(*s.Accounts.ByOwner(owner), order->ShopId))
        return ReplyError(res, 403, "the order belongs to another owner");
    if (MemberText(*body, "mediaid") != order->ShopId)
        return ReplyError(res, 400, "mediaid does not match the order");
    // A refusal reaches the desk later, through its poll; the answer is the same either way.
    s.Orders.ApplyAction(*order, *body, s.Now());
    ReplyJson(res, 200, {{"rspCode", "200"}, {"rspMsg", "OK"}});
}

} // namespace

void RegisterOrderApi(Router& router, SimState& state) {
    // Each handler is wrapped by BindState so that it receives the shared SimState; the "/?"
    // ending the POST patterns lets the path end with or without a slash.
    const auto bind = [&state](StateHandler fn) { return BindState(state, fn); };
    router.Service("POST", P + "/auth/PC/?", bind(Login));
    router.Service("POST", P + "/merchant/info/?", bind(ShopList));
    router.Service("GET", P + "/ord/cancelcode/PC/([^/]+)/([^/]+)", bind(CancelCodeList));
    router.Service("GET", P + "/ord/PC/([^/]+)/cancel/([^/]+)/([^/]+)", bind(CancelCheck));
    router.Service("GET", P + "/ord/PC/([^/]+)", bind(Poll));
    router.Service("PUT", P + "/node/PC/([^/]+)", bind(LiveCheck));
    router.Service("GET", P + "/node/PC/([^/]+)/alert", bind(ServerCommand));
    router.Service("POST", P + "/ord/rpt/?", bind(OrderAction));
}

} // namespace tav::sim
