#pragma once

#include "net/HttpClient.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tav {
class TUiHandOver;
}

namespace tav::chat {

// One received message: the sender's chat user id, nickname, the text, the local time it was sent,
// and the service's message id (0 when the reply carried none), by which a dialog tells a message
// it already shows.
using TMessageFunc = std::function<void(const QString& AUserId, const QString& ANickName,
                                        const QString& AMessage, const QDateTime& ATime, qint64 AMessageId)>;
using TLogFunc = std::function<void(const QString& AMessage)>;
// A room with news.
using TUpdateRoomFunc =
    std::function<void(const QString& AChannelUrl, const QString& ALastMessage, int UnreadMsg)>;

// The chat service's reply could not be converted ("user_id" that is no 32-bit integer).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Milliseconds since 1970-01-01 00:00 UTC, as text, to local time (whole seconds); invalid when the
// text is no number.
QDateTime ChatMillisToLocal(const QString& millis);
// A count member read as text: 0 for anything that is not a number, and for a count below 0 or
// above half the int range (logged).
int ChatIntOrZero(const QString& text);

// One message of a read_messages reply.
struct TChatMessage {
    std::optional<qint64> Id; // none when the reply carried no usable message id
    QString UserId;
    QString Nickname;
    QString Text;
    QDateTime Time; // invalid when the reply carried no usable time
};

// The messages of a read_messages reply (elements that are no object left out); nothing when the
// reply is no object with a "messages" array.
std::optional<std::vector<TChatMessage>> ReadChatMessages(const QString& reply);
// The "message_count" member of a reply as text; empty when the reply is no object.
QString ReadMessageCount(const QString& reply);
// The key of the user a create-user reply names, `fallback` when it names none. Throws
// EConvertError when its "user_id" is no 32-bit integer.
int ReadCreatedUserKey(const QString& reply, int fallback);

// The request paths of the chat service's REST calls.
namespace chatpath {
inline constexpr const char* kCreateUser = "/user/create";
inline constexpr const char* kReadMessages = "/admin/read_messages";
inline constexpr const char* kMessageCount = "/channel/message_count";
inline constexpr const char* kSend = "/channel/send";
inline constexpr const char* kChannelList = "/admin/list_messaging_channels";
} // namespace chatpath

// One HTTPS client of the chat service. Every call is a JSON POST below the service's address.
// Not shared between threads at the same time.
class TChatPoster {
public:
    TChatPoster(const QString& apiUrl, TClientSettings settings);
    // The reply text; a 500 answer's body as it came; another HTTP status the error envelope of the
    // status and body; empty text for every other failure. `failed` tells whether a 2xx reply came;
    // `reason` (when given) what went wrong, without the reply's body.
    QString PostJson(const char* path, const nlohmann::ordered_json& body, bool* failed = nullptr,
                     QString* reason = nullptr);
    void Abort() { FClient.Abort(); }

private:
    QString FApiUrl;
    THttpClient FClient;
};

// The client settings of the chat service: the installation's certificate authority and time limits,
// no login tokens, the agent text the service has always seen.
TClientSettings ChatClientSettings();
// The same for a client that only reads (room list, counts, messages): it keeps its connection open
// between requests.
TClientSettings ChatReadSettings(TClientSettings settings);

class TChatRoom {
public:
    bool IsDeleted = false;
    QString ChannelUrl;
    QString OrderNo;
    QString RiderName;
    int UnreadMsg = 0;
    QString LastMessage;
    QDateTime LastMessageTime;
};

// The owner's chat rooms, refreshed from the channel list reply; rooms with news (a new room, or a
// changed last message) are reported while something in them is unread.
class TChatRoomList {
public:
    explicit TChatRoomList(TUpdateRoomFunc AUpdateRoomFunc);
    // False (rooms unchanged) when the text is no JSON array.
    bool UpdateList(const QString& JsonStr);
    const std::vector<std::unique_ptr<TChatRoom>>& List() const { return FList; }
    TChatRoom* FindRoom(const QString& channelUrl) const;

private:
    std::vector<std::unique_ptr<TChatRoom>> FList;
    TUpdateRoomFunc FUpdateRoomFunc;
};

// The desk's chat user and its requests. Its calls block the calling thread; the desk makes them from
// a worker while its window keeps running. The reads share one client that keeps its connection open
// (one read at a time); each registration and each send goes on a new connection of its own, so a
// send never waits behind a read the service is slow to answer.
class TSendBirdHandler {
public:
    // Registers the user. Throws EConvertError when the reply's "user_id" is no 32-bit integer.
    TSendBirdHandler(const QString& apiUrl, const QString& AKey, const QString& AUserId,
                     const QString& AUserName, std::unique_ptr<TChatRoomList> AChatRoomList,
                     TClientSettings settings = ChatClientSettings());
    ~TSendBirdHandler();

    const QString& ApiUrl() const { return FApiUrl; }
    const QString& ApiKey() const { return FApiKey; }
    const QString& UserId() const { return FUserId; }
    int UserKey() const { return FUserKey; }
    qint64 LastMessageId() const { return FLastMessageId; }
    TChatRoomList& ChatRoomList() { return *FChatRoomList; }

    // Each takes effect only while no callback of its kind is set.
    void SetMessageFunc(TMessageFunc f);
    void SetLogFunc(TLogFunc f);

    // True when the service took the message (a 2xx reply holding a JSON object). On failure `reason`
    // says why, without the message or the token.
    bool SendDirectMessage(const QString& AChannel, const QString& AMessage, QString* reason = nullptr);
    int GetMessageCount(const QString& AChannel);
    void GetDirectMessage(const QString& AChannel);
    // The channel list reply (request only; any thread), and the refresh of the room list with it.
    QString FetchChatRoomList();
    bool UpdateChatRoomList();
    // Stops the read under way and every later one (the owner logged out); sends are left to end.
    // Any thread.
    void AbortReads() { FReadPoster->Abort(); }

private:
    QString FApiUrl;
    QString FApiKey;
    QString FUserId;
    QString FUserName;
    int FUserKey = 0;
    TClientSettings FSettings; // of the registration's and the sends' new connections
    QMutex FRequestLock;       // one read at a time on the kept connection
    std::unique_ptr<TChatPoster> FReadPoster;
    TMessageFunc FMessageFunc;
    TLogFunc FLogFunc;
    qint64 FLastMessageId = 0;
    std::unique_ptr<TChatRoomList> FChatRoomList;
};

// Polls one channel on a thread of its own and hands each new message to the user-interface thread,
// waiting until it has been taken. Made and ended on the user-interface thread.
// While nothing changes a poll is one count request every kPollGapMs; messages are read only when the
// count has grown, and an empty channel is not read at all.
class TSendBirdChannel : public QThread {
public:
    static constexpr int kPollGapMs = 2000;
    static constexpr int kLongestGapMs = 8000;
    static constexpr int kReadOverlap = 5;

    TSendBirdChannel(const QString& apiUrl, const QString& AKey, const QString& AChannel,
                     const QString& AUserId, TMessageFunc AMessageFunc,
                     TClientSettings settings = ChatClientSettings());
    ~TSendBirdChannel() override;

    const QString& Channel() const { return FChannel; }
    // The channel's count as the service tells it now (0 on failure).
    int MessageCount();
    // Stops the loop after the request under way (which is cut short); no message is handed over
    // after this call returns. User-interface thread only.
    void Terminate();
    // Polls at once instead of after the gap (the owner has just sent a message and waits to see it).
    void PollNow();
    // Ends the thread without waiting for it on the calling thread: it is freed once it has ended
    // (at the latest by WaitReleased).
    static void Release(std::unique_ptr<TSendBirdChannel> channel);
    // Waits for every released thread and frees it (the end of the program, tests).
    static void WaitReleased();
    // The gap before the next poll; grows after failed polls.
    int CurrentGapMs() const { return FGapMs.load(); }
    int PollsRun() const { return FPolls.load(); }

protected:
    void run() override;

private:
    // One poll; false when a request of it failed.
    bool GetDirectMessage();
    int ReadCount(bool* failed);
    void Deliver(const std::vector<TChatMessage>& messages);

    QMutex FCS; // the requests
    std::unique_ptr<TChatPoster> FPoster;
    TMessageFunc FMessageFunc;
    QString FKey;
    QString FUserId;
    QString FChannel;
    int FLastCount = 0;
    bool FCounted = false;     // FLastCount holds a count the service told (and its messages were read)
    qint64 FLastDelivered = 0; // the newest message id handed over
    std::unique_ptr<TUiHandOver> FHandOver;
    std::atomic<bool> FTerminated{false};
    std::atomic<int> FGapMs{kPollGapMs};
    std::atomic<int> FPolls{0};
    bool FPollNow = false; // under FSleepLock
    QMutex FSleepLock;
    QWaitCondition FWake;
};

// Predefined channel kinds and their URLs, one program-wide instance.
class TPreDefinedChannelList {
public:
    static int GetPreDefinedChannelType(const QString& ATypeStr);
    bool AddChannel(const QString& AType, const QString& AChannel);
    QString GetChannelName(int AType);
    int GetChannelType(const QString& AChannel);
    void Clear();

private:
    QMap<int, QString> FDictionary;
    QMutex FCS;
};

TPreDefinedChannelList& PreDefinedChannelList();

} // namespace tav::chat
