/*
 * Implements the platform's smaller services on a shared router: the delivery-agency token, the
 * update version document, the notice document, the log storage's multipart upload and a chat API.
 * Each handler checks its input before taking SimState::Mutex and holds the lock only while it
 * reads or changes shared state. Chat calls first pass through ChatBody, which checks the "auth"
 * member against the state's chat token. Chat errors use a fixed {"error","code","message"} shape
 * instead of the rspCode envelope.
 */
#include "SideServices.h"

#include <algorithm>

namespace tav::sim {

namespace {

void CrowdToken(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = JsonObjectBody(req, res);
    if (!body)
        return;
    const std::string biz = MemberText(*body, "bizRegistrationNumber");
    const std::string username = MemberText(*body, "username");
    const std::string password = MemberText(*body, "password");
    // A business number alone is enough; without one, both username and password are needed.
    if (biz.empty() && (username.empty() || password.empty()))
        return ReplyError(res, 400, "bizRegistrationNumber, or username and password, are required");

    std::lock_guard lock(s.Mutex);
    // When a business number is given, it decides alone. A failed check answers HTTP 200 with
    // rspCode "401" in the body, not an HTTP 401.
    if (!biz.empty() ? s.Accounts.ByBusinessNo(biz) == nullptr : !s.Accounts.CrowdLogin(username, password))
        return ReplyJson(res, 200, {{"rspCode", "401"}, {"rspMsg", "인증 정보가 올바르지 않습니다."}});
    const std::string token = RandomHex(24);
    // The set is sorted, so at the cap the lexicographically smallest token is dropped, not the
    // oldest.
    if (s.CrowdTokens.size() >= SimState::kMaxSessions)
        s.CrowdTokens.erase(s.CrowdTokens.begin());
    s.CrowdTokens.insert(token);
    ReplyJson(res, 200, {{"accessToken", token}, {"tokenType", "Bearer"}, {"expiresIn", 86400}});
}

void UpdateVersion(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    // The UTF-8 byte-order mark is prepended only when UpdateBom is set, so clients can be tested
    // with and without it.
    std::string text = s.UpdateBom ? "\xEF\xBB\xBF" : "";
    // The release date comes from s.Now(), so it follows the clock offset.
    text += ToText({{"version", s.UpdateVersion}, {"released", SeoulDateText(s.Now())}});
    res.status = 200;
    res.set_content(text, "application/json; charset=UTF-8");
}

void NoticeDocument(SimState& s, const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(s.Mutex);
    if (!s.Notice)
        return ReplyError(res, 404, "no notice published");
    res.status = 200;
    res.set_content(*s.Notice, "application/json; charset=UTF-8");
}

// The log storage's browser-form upload: a "key" field, then the "file" field with the archive.
void LogUpload(SimState& s, const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader) {
    if (!req.is_multipart_form_data()) {
        // The body is read and thrown away before the 400 reply.
        reader([](const char*, std::size_t) { return true; });
        return ReplyError(res, 400, "expected multipart/form-data");
    }
    std::vector<httplib::MultipartFormData> parts;
    const bool complete = reader(
        [&](const httplib::MultipartFormData& part) {
            parts.push_back(part);
            return parts.size() <= 20;
        },
        [&](const char* data, std::size_t length) {
            // Content chunks belong to the part whose header came last.
            parts.back().content.append(data, length);
            return true;
        });
    if (!complete)
        return ReplyError(res, 400, "malformed multipart form");
    // Returns the first part with that name; later duplicates are ignored.
    const auto find = [&](const char* name) {
        return std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.name == name; });
    };
    const auto key = find("key");
    const auto file = find("file");
    if (key == parts.end() || file == parts.end())
        return ReplyError(res, 400, "the form needs a \"key\" field and a \"file\" field");
    if (key->content.empty() || key->content.size() > 1024 || !IsValidUtf8(key->content))
        return ReplyError(res, 400, "\"key\" must be 1 to 1024 bytes of UTF-8");
    if (file->filename.empty())
        return ReplyError(res, 400, "\"file\" must carry a file name");

    Upload upload;
    upload.Time = UtcText(Clock::now());
    upload.Key = key->content;
    upload.FileName = file->filename;
    upload.ContentType = file->content_type;
    upload.Bytes = file->content;
    // Comparing iterators records whether the "key" part came before the "file" part in the form.
    upload.KeyBeforeFile = key < file;
    // The ETag is the first 32 hex digits of the content's SHA-256, in quotes.
    const std::string etag = "\"" + Sha256Hex(upload.Bytes).substr(0, 32) + "\"";
    {
        std::lock_guard lock(s.Mutex);
        // At the cap of 50 uploads, the front of the vector, the oldest upload, is removed.
        if (s.Uploads.size() >= SimState::kMaxUploads)
            s.Uploads.erase(s.Uploads.begin());
        s.Uploads.push_back(std::move(upload));
    }
    // Success is 204 with no body, only the ETag header.
    res.status = 204;
    res.set_header("ETag", etag);
}

// Chat service. Every call carries the API token as "auth"; its errors look like the hosted service's.
void ChatError(httplib::Response& res, int status, int code, const std::string& message) {
    ReplyJson(res, status, {{"error", true}, {"code", code}, {"message", message}});
}

std::optional<Json> ChatBody(SimState& s, const httplib::Request& req, httplib::Response& res) {
    auto body = JsonObjectBody(req, res);
    if (!body)
        return std::nullopt;
    if (!SameSecret(MemberText(*body, "auth"), s.ChatToken)) {
        ChatError(res, 401, 400401, "Invalid API Token.");
        return std::nullopt;
    }
    return body;
}

// Reads an optional integer. Absent or null gives nullopt without setting *bad. A JSON integer is
// taken as is. A string counts only when stoll uses every character, so "12" gives 12 but "12a"
// stops at 2 of 3 characters and sets *bad.
std::optional<long long> NumberMember(const Json& body, const char* key, bool* bad) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<long long>();
    try {
        const std::string text = MemberText(body, key);
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception&) {
    }
    *bad = true;
    return std::nullopt;
}

void ChatCreateUser(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = ChatBody(s, req, res);
    if (!body)
        return;
    const std::string id = MemberText(*body, "id");
    if (id.empty())
        return ChatError(res, 400, 400100, "\"id\" is required.");
    // Only the texts "true" and "1" ask for an access token.
    const std::string issue = MemberText(*body, "issue_access_token");
    std::lock_guard lock(s.Mutex);
    ReplyJson(res, 200,
              s.Chat.CreateUser(id, MemberText(*body, "nickname"), issue == "true" || issue == "1"));
}

void ChatRead(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = ChatBody(s, req, res);
    if (!body)
        return;
    bool bad = false;
    const auto messageId = NumberMember(*body, "message_id", &bad);
    const auto limit = NumberMember(*body, "limit", &bad);
    // Both members are parsed first, so a bad value in either one gives the same single error.
    if (bad)
        return ChatError(res, 400, 400100, "\"message_id\" and \"limit\" must be numbers.");
    const std::string url = MemberText(*body, "channel_url");
    std::lock_guard lock(s.Mutex);
    if (!s.Chat.HasChannel(url))
        return ChatError(res, 400, 400201, "Channel not found.");
    ReplyJson(res, 200, {{"messages", s.Chat.Read(url, messageId, limit)}});
}

void ChatCount(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = ChatBody(s, req, res);
    if (!body)
        return;
    const std::string url = MemberText(*body, "channel_url");
    std::lock_guard lock(s.Mutex);
    if (!s.Chat.HasChannel(url))
        return ChatError(res, 400, 400201, "Channel not found.");
    ReplyJson(res, 200, {{"message_count", s.Chat.Count(url)}});
}

void ChatSend(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = ChatBody(s, req, res);
    if (!body)
        return;
    const std::string id = MemberText(*body, "id");
    const std::string text = MemberText(*body, "message");
    // The limit is in bytes, not characters.
    if (text.empty() || text.size() > 5000)
        return ChatError(res, 400, 400100, "\"message\" must be 1 to 5000 bytes.");
    std::lock_guard lock(s.Mutex);
    // The sender must exist before Send runs, and any error text from Send is reported as a
    // missing channel.
    if (!s.Chat.HasUser(id))
        return ChatError(res, 400, 400201, "User not found.");
    Json message;
    const std::string error =
        s.Chat.Send(MemberText(*body, "channel_url"), id, {}, text, Clock::now(), &message);
    if (!error.empty())
        return ChatError(res, 400, 400201, "Channel not found.");
    ReplyJson(res, 200, message);
}

void ChatChannels(SimState& s, const httplib::Request& req, httplib::Response& res) {
    const auto body = ChatBody(s, req, res);
    if (!body)
        return;
    std::lock_guard lock(s.Mutex);
    // The user id is not checked here; the answer is whatever ChannelsOf returns for it.
    ReplyJson(res, 200, s.Chat.ChannelsOf(MemberText(*body, "id")));
}

} // namespace

void RegisterSideServices(Router& router, SimState& state) {
    router.Service("POST", "/crowd/auth/token/?", BindState(state, CrowdToken));
    router.Service("GET", "/update/version\\.json", BindState(state, UpdateVersion));
    // The log route needs its own lambda because BindState makes only the plain Handler type, not
    // a ContentReader handler.
    router.ServicePostReader(
        "/logs/?", [s = &state](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) { LogUpload(*s, req, res, reader); });
    // The notice is served on this router too, besides the plain-HTTP one.
    RegisterNotice(router, state);
}

void RegisterNotice(Router& router, SimState& state) {
    router.Service("GET", "/cache/info/sb/pcnotice_v1\\.json", BindState(state, NoticeDocument));
}

void RegisterChatApi(Router& router, SimState& state) {
    router.Service("POST", "/chat/user/create", BindState(state, ChatCreateUser));
    router.Service("POST", "/chat/admin/read_messages", BindState(state, ChatRead));
    router.Service("POST", "/chat/channel/message_count", BindState(state, ChatCount));
    router.Service("POST", "/chat/channel/send", BindState(state, ChatSend));
    router.Service("POST", "/chat/admin/list_messaging_channels", BindState(state, ChatChannels));
}

} // namespace tav::sim
