/*
 * A JSON-over-HTTP client for a chat service and the state kept around it. Free functions read
 * replies into messages, counts, keys and local times; TChatPoster posts a JSON body to the base
 * address plus a path and turns transfer failures into an empty string or an error envelope.
 * TSendBirdHandler registers the user when built, sends each message on a new poster and does its
 * reads on one shared read poster under FRequestLock. TChatRoomList merges each channel list reply
 * into its rooms; TSendBirdChannel is a thread that polls one channel's count and hands new
 * messages to the user-interface thread; TPreDefinedChannelList maps two type names to channels.
 */
#include "chat/SendBird.h"

#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/ServerNumber.h"
#include "net/RequestError.h"
#include "net/UiHandOver.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <algorithm>
#include <future>
#include <limits>
#include <set>

namespace tav::chat {

namespace {

constexpr int kLogLevel = 13;
const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf8");
const QByteArray kAgent = QByteArrayLiteral("Mozilla/5.0 (compatible; Indy Library)");

// toStdString gives UTF-8 bytes, the encoding the JSON library expects.
std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

// No result when the reply is not an object with a "messages" array; non-object elements are
// skipped, and a message_id that is not integer text leaves Id empty instead of dropping the
// message.
std::optional<std::vector<TChatMessage>> ReadChatMessages(const QString& reply) {
    const nlohmann::ordered_json json = ParseJson(reply);
    if (!json.is_object() || !json.contains("messages") || !json["messages"].is_array())
        return std::nullopt;
    std::vector<TChatMessage> messages;
    for (const auto& element : json["messages"]) {
        if (!element.is_object())
            continue;
        TChatMessage message;
        bool ok = false;
        const qint64 id = JsonPairText(element, "message_id").toLongLong(&ok);
        if (ok)
            message.Id = id;
        message.UserId = JsonPairText(element, "id");
        message.Nickname = JsonPairText(element, "nickname");
        message.Text = JsonPairText(element, "message");
        message.Time = ChatMillisToLocal(JsonPairText(element, "timestamp"));
        messages.push_back(std::move(message));
    }
    return messages;
}

// An empty string when the reply is no object or lacks the field; ReadCount takes that as a failed
// read.
QString ReadMessageCount(const QString& reply) {
    const nlohmann::ordered_json json = ParseJson(reply);
    return json.is_object() ? JsonPairText(json, "message_count") : QString();
}

// The fallback is returned when "user_id" is absent or null; a present value that is not an
// integer throws, and from the handler's constructor that exception leaves the constructor.
int ReadCreatedUserKey(const QString& reply, int fallback) {
    const nlohmann::ordered_json json = ParseJson(reply);
    if (!json.is_object() || !json.contains("user_id") || json["user_id"].is_null())
        return fallback;
    bool ok = false;
    const int key = JsonPairText(json, "user_id").toInt(&ok);
    if (!ok)
        throw EConvertError("user_id is not an integer");
    return key;
}

// Milliseconds since the epoch, cut to whole seconds; non-numeric text gives an invalid QDateTime,
// which Deliver replaces with the current time. Example: "1500" is one second after the epoch, in
// local time.
QDateTime ChatMillisToLocal(const QString& millis) {
    bool ok = false;
    const qint64 ms = millis.toLongLong(&ok);
    if (!ok)
        return {};
    return QDateTime::fromSecsSinceEpoch(ms / 1000, Qt::LocalTime);
}

int ChatIntOrZero(const QString& text) {
    // Counts: never negative, and room left for the arithmetic done on them.
    return static_cast<int>(
        ServerInteger(text, 0, std::numeric_limits<int>::max() / 2, "Chat count").value_or(0));
}

TClientSettings ChatClientSettings() {
    TClientSettings settings = CurrentClientSettings();
    settings.Headers.clear(); // the owner's login tokens never go to the chat service
    settings.TokenBases.clear();
    settings.CarriesSecrets = true; // the service's API token goes with every request
    settings.UserAgent = kAgent;
    return settings;
}

// Works on its own copy; the read posters of the handler and of each channel use it, while user
// creation and sends use the settings unchanged.
TClientSettings ChatReadSettings(TClientSettings settings) {
    settings.PostsOnlyRead = true;
    return settings;
}

TChatPoster::TChatPoster(const QString& apiUrl, TClientSettings settings)
    : FApiUrl(apiUrl), FClient(std::move(settings)) {
    while (FApiUrl.endsWith(QLatin1Char('/')))
        FApiUrl.chop(1);
}

QString TChatPoster::PostJson(const char* path, const nlohmann::ordered_json& body, bool* failed,
                              QString* reason) {
    // The replace handler puts a replacement character for invalid UTF-8 instead of throwing from
    // dump.
    const QByteArray text = QByteArray::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    const TTransferResult r =
        FClient.Perform(THttpMethod::Post, FApiUrl + QLatin1String(path), kJsonType, text);
    // Set for every failure, an HTTP error status included, even though a body may still be
    // returned below.
    if (failed)
        *failed = r.Failure != TTransferFailure::None;
    switch (r.Failure) {
    case TTransferFailure::None:
        return QString::fromUtf8(r.Body);
    case TTransferFailure::HttpStatus: {
        // The status only: the body may repeat what was sent.
        const QString why = QStringLiteral("http error %1").arg(r.Status);
        PrintLog(kLogLevel, QStringLiteral("Chat %1: %2").arg(QLatin1String(path), why));
        if (reason)
            *reason = why;
        // A 500 body is returned as it came; any other status is wrapped by ErrorEnvelope with the
        // status number.
        return r.Status == 500 ? QString::fromUtf8(r.Body)
                               : ErrorEnvelope(QString::number(r.Status), QString::fromUtf8(r.Body));
    }
    default: {
        const QString why = r.Message.simplified();
        PrintLog(kLogLevel, QStringLiteral("Chat %1: %2").arg(QLatin1String(path), why));
        if (reason)
            *reason = why.isEmpty() ? QStringLiteral("no answer") : why;
        // A transport failure returns an empty string; the reason falls back to "no answer" when
        // the message is empty.
        return {};
    }
    }
}

// ---------------------------------------------------------------------------------------------------

TChatRoomList::TChatRoomList(TUpdateRoomFunc AUpdateRoomFunc) : FUpdateRoomFunc(std::move(AUpdateRoomFunc)) {}

// Linear search; with duplicate URLs the first room wins.
TChatRoom* TChatRoomList::FindRoom(const QString& channelUrl) const {
    for (const auto& room : FList)
        if (room->ChannelUrl == channelUrl)
            return room.get();
    return nullptr;
}

// Mark and sweep: every room is marked deleted, each room in the reply is unmarked or created, and
// the marked ones are dropped. A reply that is no JSON array returns false and leaves the list as
// it was.
bool TChatRoomList::UpdateList(const QString& JsonStr) {
    const nlohmann::ordered_json json = ParseJson(JsonStr);
    if (json.is_discarded() || !json.is_array())
        return false;
    for (auto& room : FList)
        room->IsDeleted = true;
    std::size_t i = 0;
    for (const auto& element : json) {
        const std::size_t position = i++;
        if (!element.is_object())
            continue;
        const QString url = JsonPairText(element, "channel_url");
        const int unread = ChatIntOrZero(JsonPairText(element, "unread_message_count"));
        const QString last = JsonPairText(element, "last_message");
        const QDateTime lastTime = ChatMillisToLocal(JsonPairText(element, "last_message_ts"));
        TChatRoom* room = FindRoom(url);
        bool news = false;
        if (room) {
            room->IsDeleted = false;
            room->UnreadMsg = unread;
            news = room->LastMessage != last;
            room->LastMessage = last;
            room->LastMessageTime = lastTime;
        } else {
            auto created = std::make_unique<TChatRoom>();
            created->ChannelUrl = url;
            created->UnreadMsg = unread;
            created->LastMessage = last;
            created->LastMessageTime = lastTime;
            room = created.get();
            // A new room goes to its place in the reply, clamped to the list's end. Example: list
            // [A, B] and reply [C, A] insert C at 0, giving [C, A, B], and the sweep then drops B.
            FList.insert(FList.begin() + static_cast<std::ptrdiff_t>(std::min(position, FList.size())),
                         std::move(created));
            news = unread != 0;
        }
        // The owner's own reply changes the last message but leaves nothing unread: no news to report.
        if (news && room->UnreadMsg != 0 && FUpdateRoomFunc)
            FUpdateRoomFunc(room->ChannelUrl, room->LastMessage, room->UnreadMsg);
    }
    // Backwards, so erasing one room does not shift the rooms still to be checked.
    for (std::size_t k = FList.size(); k-- > 0;)
        if (FList[k]->IsDeleted)
            FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

// ---------------------------------------------------------------------------------------------------

TSendBirdHandler::TSendBirdHandler(const QString& apiUrl, const QString& AKey, const QString& AUserId,
                                   const QString& AUserName, std::unique_ptr<TChatRoomList> AChatRoomList,
                                   TClientSettings settings)
    : FApiUrl(apiUrl), FApiKey(AKey), FUserId(AUserId), FUserName(AUserName), FSettings(std::move(settings)),
      FReadPoster(std::make_unique<TChatPoster>(apiUrl, ChatReadSettings(FSettings))),
      FChatRoomList(std::move(AChatRoomList)) {
    nlohmann::ordered_json body;
    body["auth"] = Utf8(FApiKey);
    body["id"] = Utf8(FUserId);
    body["nickname"] = Utf8(FUserName);
    body["issue_access_token"] = false;
    // The reply can carry the user's access token: it is never logged.
    TChatPoster poster(FApiUrl, FSettings);
    // A blocking request while the handler is built; a reply without a user key keeps FUserKey's
    // earlier value.
    FUserKey = ReadCreatedUserKey(poster.PostJson(chatpath::kCreateUser, body), FUserKey);
}

TSendBirdHandler::~TSendBirdHandler() = default;

void TSendBirdHandler::SetMessageFunc(TMessageFunc f) {
    // Only the first function is kept; later calls are ignored.
    if (!FMessageFunc)
        FMessageFunc = std::move(f);
}

void TSendBirdHandler::SetLogFunc(TLogFunc f) {
    // Only the first non-null function is kept, and it is told the user key once, at the moment it
    // is set.
    if (FLogFunc || !f)
        return;
    FLogFunc = std::move(f);
    FLogFunc(QStringLiteral("user_id is ") + QString::number(FUserKey));
}

bool TSendBirdHandler::SendDirectMessage(const QString& AChannel, const QString& AMessage, QString* reason) {
    nlohmann::ordered_json body;
    body["auth"] = Utf8(FApiKey);
    body["id"] = Utf8(FUserId);
    body["channel_url"] = Utf8(AChannel);
    body["message"] = Utf8(AMessage);
    // A new connection of its own: a message is never sent twice by a retry on a dead kept one.
    TChatPoster poster(FApiUrl, FSettings);
    bool failed = false;
    const QString reply = poster.PostJson(chatpath::kSend, body, &failed, reason);
    // A transfer failure or an error status fails the send, even when a body came back.
    if (failed)
        return false;
    if (!ParseJson(reply).is_object()) {
        if (reason)
            *reason = QStringLiteral("the answer is no JSON object");
        return false;
    }
    return true;
}

int TSendBirdHandler::GetMessageCount(const QString& AChannel) {
    nlohmann::ordered_json body;
    body["auth"] = Utf8(FApiKey);
    body["channel_url"] = Utf8(AChannel);
    QMutexLocker lock(&FRequestLock);
    // A failed read and an empty channel both give 0.
    return ChatIntOrZero(ReadMessageCount(FReadPoster->PostJson(chatpath::kMessageCount, body)));
}

void TSendBirdHandler::GetDirectMessage(const QString& AChannel) {
    nlohmann::ordered_json body;
    body["auth"] = Utf8(FApiKey);
    body["channel_url"] = Utf8(AChannel);
    body["message_id"] = FLastMessageId;
    // FMessageFunc runs while this non-recursive lock is held, so it must not call the handler's
    // other reads.
    QMutexLocker lock(&FRequestLock);
    const auto messages = ReadChatMessages(FReadPoster->PostJson(chatpath::kReadMessages, body));
    if (!messages)
        return;
    for (const TChatMessage& message : *messages) {
        // Messages without an id are neither passed on nor used to move FLastMessageId.
        if (!message.Id)
            continue; // no usable message id: nothing to move the read mark to
        FLastMessageId = *message.Id;
        if (FMessageFunc)
            FMessageFunc(message.UserId, message.Nickname, message.Text, message.Time, *message.Id);
    }
}

QString TSendBirdHandler::FetchChatRoomList() {
    nlohmann::ordered_json body;
    body["auth"] = Utf8(FApiKey);
    body["id"] = Utf8(FUserId);
    QMutexLocker lock(&FRequestLock);
    return FReadPoster->PostJson(chatpath::kChannelList, body);
}

bool TSendBirdHandler::UpdateChatRoomList() {
    // A failed fetch yields no JSON array, so the list stays unchanged and false is returned.
    return FChatRoomList->UpdateList(FetchChatRoomList());
}

// ---------------------------------------------------------------------------------------------------

namespace {
// Channel threads told to end, freed once they have.
QMutex& ReleasedLock() {
    static QMutex lock;
    return lock;
}
std::set<TSendBirdChannel*>& Released() {
    static std::set<TSendBirdChannel*> released;
    return released;
}
} // namespace

TSendBirdChannel::TSendBirdChannel(const QString& apiUrl, const QString& AKey, const QString& AChannel,
                                   const QString& AUserId, TMessageFunc AMessageFunc,
                                   TClientSettings settings)
    : FPoster(std::make_unique<TChatPoster>(apiUrl, ChatReadSettings(std::move(settings)))),
      FMessageFunc(std::move(AMessageFunc)), FKey(AKey), FUserId(AUserId), FChannel(AChannel),
      FHandOver(std::make_unique<TUiHandOver>()) {
    // Polling starts at once, on a thread running run.
    start();
}

TSendBirdChannel::~TSendBirdChannel() {
    // Blocks the caller until run has returned.
    Terminate();
    wait();
}

void TSendBirdChannel::Terminate() {
    FTerminated = true;
    FPoster->Abort();
    FHandOver->Close();
    QMutexLocker lock(&FSleepLock);
    // Waking under FSleepLock, which run holds from its check of FTerminated until it waits, means
    // the wake cannot fall between that check and the wait.
    FWake.wakeAll();
}

void TSendBirdChannel::PollNow() {
    QMutexLocker lock(&FSleepLock);
    // A poll in progress finishes first; only the wait after it is cut short.
    FPollNow = true;
    FWake.wakeAll();
}

// The caller gives up the channel at once; it is deleted on the application object's thread once
// its loop has ended. A thread that ended before the connection was made never emits finished to
// it, so isFinished posts a deletion as well. Both paths, and WaitReleased, erase from Released()
// under the lock first, so only the one that erases deletes.
void TSendBirdChannel::Release(std::unique_ptr<TSendBirdChannel> channel) {
    if (!channel)
        return;
    channel->Terminate();
    TSendBirdChannel* raw = channel.release();
    {
        QMutexLocker lock(&ReleasedLock());
        Released().insert(raw);
    }
    // Freed on the user-interface thread once the loop has ended.
    QObject::connect(
        raw, &QThread::finished, QCoreApplication::instance(),
        [raw] {
            {
                QMutexLocker lock(&ReleasedLock());
                if (!Released().erase(raw))
                    return;
            }
            // wait() makes sure run has fully returned before the object goes away.
            raw->wait();
            delete raw;
        },
        Qt::QueuedConnection);
    if (raw->isFinished())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [raw] {
                QMutexLocker lock(&ReleasedLock());
                if (Released().erase(raw)) {
                    lock.unlock();
                    delete raw;
                }
            },
            Qt::QueuedConnection);
}

void TSendBirdChannel::WaitReleased() {
    std::set<TSendBirdChannel*> all;
    {
        QMutexLocker lock(&ReleasedLock());
        // Swapping the set out makes any pending queued deletion find nothing to erase and do
        // nothing.
        all.swap(Released());
    }
    for (TSendBirdChannel* channel : all)
        delete channel; // the destructor waits for the loop
}

int TSendBirdChannel::ReadCount(bool* failed) {
    nlohmann::ordered_json body;
    body["auth"] = Utf8(FKey);
    body["channel_url"] = Utf8(FChannel);
    bool transferFailed = false;
    const QString value = ReadMessageCount(FPoster->PostJson(chatpath::kMessageCount, body, &transferFailed));
    // failed is only ever set, never cleared, so callers start it false; a missing count counts as
    // a failure.
    if (transferFailed || value.isEmpty())
        *failed = true;
    return ChatIntOrZero(value);
}

int TSendBirdChannel::MessageCount() {
    // Holds FCS so that this count does not run at the same time as the poll's own reads.
    QMutexLocker lock(&FCS);
    bool failed = false;
    return ReadCount(&failed);
}

// Returns false only when the count or the read fails, which lengthens the next wait; an unchanged
// count returns true without reading. The first poll of a non-empty channel sends no limit.
bool TSendBirdChannel::GetDirectMessage() {
    QMutexLocker lock(&FCS);
    bool failed = false;
    const int count = ReadCount(&failed);
    if (failed)
        return false; // the count is unknown: nothing is read, the last one stays
    if (FCounted && count == FLastCount)
        return true;
    nlohmann::ordered_json body;
    body["auth"] = Utf8(FKey);
    body["channel_url"] = Utf8(FChannel);
    if (FCounted) {
        // The newest messages are read: a few more than the difference, so that messages written
        // between the count and the read cannot push one out of the window unread. Those already
        // handed over are skipped by their id.
        body["limit"] = std::max(qint64{count} - FLastCount, qint64{0}) + kReadOverlap;
    } else if (count == 0) {
        // An empty channel: nothing to read until its count grows.
        FLastCount = 0;
        FCounted = true;
        return true;
    }
    bool readFailed = false;
    const auto messages = ReadChatMessages(FPoster->PostJson(chatpath::kReadMessages, body, &readFailed));
    if (readFailed || !messages)
        return false; // the count is taken once its messages have been read: the next poll tries again
    FLastCount = count;
    FCounted = true;
    // FCS is released before the hand-over, so MessageCount is not held up while messages are
    // delivered.
    lock.unlock();
    Deliver(*messages);
    return true;
}

// Messages with an id at or below FLastDelivered are skipped, so the overlap of a read is not
// delivered twice; messages without an id are always delivered and move nothing. Ids are taken in
// reply order, so a lower id after a higher one is skipped.
void TSendBirdChannel::Deliver(const std::vector<TChatMessage>& messages) {
    for (const TChatMessage& message : messages) {
        if (FTerminated)
            return;
        if (message.Id && *message.Id <= FLastDelivered)
            continue;
        if (message.Id)
            FLastDelivered = *message.Id;
        // A reply without a usable time: shown as arrived now.
        const QDateTime time = message.Time.isValid() ? message.Time : QDateTime::currentDateTime();
        if (!FMessageFunc)
            continue;
        try {
            // The lambda refers to this iteration's message and time by reference.
            FHandOver->Run([&] {
                // Checked on the user-interface thread: nothing reaches a dialog that has closed.
                if (!FTerminated)
                    FMessageFunc(message.UserId, message.Nickname, message.Text, time,
                                 message.Id.value_or(0));
                return 0;
            });
        } catch (const std::future_error&) {
            return; // the hand-over was closed: the thread is ending
        } catch (const std::exception& e) {
            PrintLog(kLogLevel, QStringLiteral("TSendBirdChannel: message hand-over failed - ") +
                                    QString::fromUtf8(e.what()));
        }
    }
}

void TSendBirdChannel::run() {
    while (!FTerminated) {
        bool ok = false;
        try {
            // An exception is logged and counts as a failed poll, since ok stays false.
            ok = GetDirectMessage();
        } catch (const std::exception& e) {
            PrintLog(kLogLevel,
                     QStringLiteral("TSendBirdChannel.Execute Error: ") + QString::fromUtf8(e.what()));
        }
        ++FPolls;
        // The steady cadence while the service answers; a growing wait while it fails.
        FGapMs = ok ? kPollGapMs : std::min(FGapMs.load() * 2, kLongestGapMs);
        QMutexLocker lock(&FSleepLock);
        if (!FTerminated && !FPollNow)
            FWake.wait(&FSleepLock, static_cast<unsigned long>(FGapMs.load()));
        // Cleared after every cycle, so a PollNow made during a request skips only the wait that
        // follows it.
        FPollNow = false;
    }
}

// ---------------------------------------------------------------------------------------------------

int TPreDefinedChannelList::GetPreDefinedChannelType(const QString& ATypeStr) {
    // Only these two type names map to channel kinds (1 and 2); any other gives 0, which
    // AddChannel rejects.
    if (ATypeStr == QLatin1String("SHOP_ALL_DELIVERY_STATUS"))
        return 1;
    if (ATypeStr == QLatin1String("SHOP_DELIVERY_STATUS"))
        return 2;
    return 0;
}

bool TPreDefinedChannelList::AddChannel(const QString& AType, const QString& AChannel) {
    const int kind = GetPreDefinedChannelType(AType);
    if (kind <= 0)
        return false;
    QMutexLocker lock(&FCS);
    // A second channel for the same kind replaces the first.
    FDictionary.insert(kind, AChannel);
    return true;
}

QString TPreDefinedChannelList::GetChannelName(int AType) {
    QMutexLocker lock(&FCS);
    // An empty string when no channel was added for the kind.
    return FDictionary.value(AType);
}

int TPreDefinedChannelList::GetChannelType(const QString& AChannel) {
    QMutexLocker lock(&FCS);
    // Linear search by channel; 0 when the channel belongs to no kind.
    for (auto it = FDictionary.cbegin(); it != FDictionary.cend(); ++it)
        if (it.value() == AChannel)
            return it.key();
    return 0;
}

void TPreDefinedChannelList::Clear() {
    QMutexLocker lock(&FCS);
    FDictionary.clear();
}

TPreDefinedChannelList& PreDefinedChannelList() {
    // One instance for the whole process, created on the first call; C++ makes that first creation
    // thread-safe.
    static TPreDefinedChannelList list;
    return list;
}

} // namespace tav::chat
