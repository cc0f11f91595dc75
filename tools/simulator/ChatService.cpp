/*
 * Keeps the simulated chat service in memory: users keyed by id, and channels keyed by url with a
 * member set and a bounded message list. Users and channels are created on demand, Send stamps
 * each message with a service-wide id and a time, and Read, Count and ChannelsOf answer from the
 * stored lists, while StateJson dumps everything. Callers serialize access themselves.
 */
#include "ChatService.h"

#include <algorithm>

namespace tav::sim {

namespace {
long long Millis(Clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}
} // namespace

// Repeated calls for one id keep its key and token: the first user gets 1001, the next 1002. The
// nickname is overwritten on each call; the 40-character token is made once and returned only when
// asked for.
Json ChatService::CreateUser(const std::string& id, const std::string& nickname, bool issueAccessToken) {
    auto [it, created] = FUsers.try_emplace(id);
    User& user = it->second;
    if (created)
        user.Key = FNextUserKey++;
    user.Nickname = nickname;
    if (issueAccessToken && user.AccessToken.empty())
        user.AccessToken = RandomHex(20);
    Json answer = {{"user_id", user.Key}, {"id", id}, {"nickname", nickname}};
    if (issueAccessToken)
        answer["access_token"] = user.AccessToken;
    return answer;
}

bool ChatService::EnsureChannel(const std::string& url, const std::vector<std::string>& members,
                                const std::string& customType) {
    // At kMaxChannels only new urls are refused; existing channels still gain members and a type.
    if (!FChannels.count(url) && FChannels.size() >= kMaxChannels)
        return false;
    Channel& channel = FChannels[url];
    channel.Members.insert(members.begin(), members.end());
    // An empty customType keeps the type set earlier.
    if (!customType.empty())
        channel.CustomType = customType;
    return true;
}

std::string ChatService::Send(const std::string& url, const std::string& userId, const std::string& nickname,
                              const std::string& text, Clock::time_point now, Json* message) {
    const auto it = FChannels.find(url);
    if (it == FChannels.end())
        return "channel not found";
    Channel& channel = it->second;
    // At 2000 messages the oldest is dropped before appending, so the channel keeps the newest
    // 2000.
    if (channel.Messages.size() >= kMaxMessagesPerChannel)
        channel.Messages.erase(channel.Messages.begin());
    channel.Members.insert(userId);
    std::string name = nickname;
    // Without a nickname the stored user's one is used, or the id itself for an unknown user.
    if (name.empty()) {
        const auto user = FUsers.find(userId);
        name = user == FUsers.end() ? userId : user->second.Nickname;
    }
    // Message ids come from one counter shared by all channels, so they grow across the whole
    // service, not per channel.
    channel.Messages.push_back({{"message_id", FNextMessageId++},
                                {"timestamp", Millis(now)},
                                {"id", userId},
                                {"nickname", name},
                                {"message", text},
                                {"channel_url", url}});
    if (message)
        *message = channel.Messages.back();
    return {};
}

Json ChatService::Read(const std::string& url, std::optional<long long> afterMessageId,
                       std::optional<long long> limit) const {
    Json messages = Json::array();
    const auto it = FChannels.find(url);
    if (it == FChannels.end())
        return messages;
    const std::vector<Json>& all = it->second.Messages;
    // Returns the messages with larger ids in stored order, at most 200; limit plays no part on
    // this path.
    if (afterMessageId) {
        for (const Json& m : all)
            if (m["message_id"].get<long long>() > *afterMessageId && messages.size() < kMaxReadLimit)
                messages.push_back(m);
        return messages;
    }
    // A limit of 500 reads 200, a negative one 0, none 20; with 50 stored and 20 wanted, first is
    // 30 and messages 30 to 49 come back.
    const long long wanted = std::clamp(limit.value_or(kDefaultReadLimit), 0LL, kMaxReadLimit);
    const std::size_t first =
        all.size() > static_cast<std::size_t>(wanted) ? all.size() - static_cast<std::size_t>(wanted) : 0;
    for (std::size_t i = first; i < all.size(); ++i)
        messages.push_back(all[i]);
    return messages;
}

long long ChatService::Count(const std::string& url) const {
    const auto it = FChannels.find(url);
    return it == FChannels.end() ? 0 : static_cast<long long>(it->second.Messages.size());
}

Json ChatService::ChannelsOf(const std::string& userId) const {
    Json list = Json::array();
    for (const auto& [url, channel] : FChannels) {
        if (!channel.Members.count(userId))
            continue;
        // Unread: what others wrote after the user's own last message.
        long long unread = 0;
        // Walks back from the newest message; a member who never wrote sees every message as
        // unread.
        for (auto m = channel.Messages.rbegin(); m != channel.Messages.rend(); ++m) {
            if ((*m)["id"] == userId)
                break;
            ++unread;
        }
        const bool any = !channel.Messages.empty();
        list.push_back({{"channel_url", url},
                        {"unread_message_count", unread},
                        {"last_message", any ? channel.Messages.back()["message"] : Json("")},
                        {"last_message_ts", any ? channel.Messages.back()["timestamp"] : Json(0)},
                        {"member_count", channel.Members.size()},
                        {"custom_type", channel.CustomType}});
    }
    return list;
}

Json ChatService::StateJson() const {
    Json users = Json::array();
    for (const auto& [id, user] : FUsers)
        users.push_back({{"id", id}, {"user_id", user.Key}, {"nickname", user.Nickname}});
    Json channels = Json::array();
    for (const auto& [url, channel] : FChannels)
        channels.push_back(
            {{"channel_url", url},
             {"custom_type", channel.CustomType},
             {"members", Json(std::vector<std::string>(channel.Members.begin(), channel.Members.end()))},
             {"messages", Json(channel.Messages)}});
    return {{"users", users}, {"channels", channels}};
}

} // namespace tav::sim
