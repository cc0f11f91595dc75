#pragma once

#include "Common.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tav::sim {

// The hosted chat service's state: users, channels and their messages, in memory only.
// Not thread-safe: the simulator serializes access through its state lock.
class ChatService {
public:
    static constexpr std::size_t kMaxMessagesPerChannel = 2000;
    static constexpr std::size_t kMaxChannels = 5000;
    static constexpr long long kDefaultReadLimit = 20;
    static constexpr long long kMaxReadLimit = 200;

    Json CreateUser(const std::string& id, const std::string& nickname, bool issueAccessToken);
    bool HasUser(const std::string& id) const { return FUsers.count(id) != 0; }
    bool HasChannel(const std::string& url) const { return FChannels.count(url) != 0; }

    // Creates the channel when missing; members see it in their channel list. A non-empty custom type
    // (such as "SHOP_ALL_DELIVERY_STATUS" for a branch's channel) is kept and listed.
    bool EnsureChannel(const std::string& url, const std::vector<std::string>& members,
                       const std::string& customType = {});
    // Appends a message; the sender becomes a member. Error text on failure.
    std::string Send(const std::string& url, const std::string& userId, const std::string& nickname,
                     const std::string& text, Clock::time_point now, Json* message);
    // Messages after messageId, or the newest `limit` ones, or the newest default number.
    Json Read(const std::string& url, std::optional<long long> afterMessageId,
              std::optional<long long> limit) const;
    long long Count(const std::string& url) const;
    Json ChannelsOf(const std::string& userId) const;
    Json StateJson() const;

private:
    struct User {
        long long Key = 0;
        std::string Nickname;
        std::string AccessToken;
    };
    struct Channel {
        std::string CustomType;
        std::set<std::string> Members;
        std::vector<Json> Messages;
    };
    std::map<std::string, User> FUsers;
    std::map<std::string, Channel> FChannels;
    long long FNextUserKey = 1001;
    long long FNextMessageId = 1;
};

} // namespace tav::sim
