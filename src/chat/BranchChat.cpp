#include "chat/BranchChat.h"

#include "controls/AwaitDialog.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/NetworkSetting.h"

#include <QWidget>

namespace tav::chat {

namespace {
constexpr int kLogLevel = 3;
}

TChatSetting ReadChatSetting(QSettings& ini) {
    TChatSetting s;
    s.ApiUrl = IniText(ini, QStringLiteral("Chat/ApiUrl"), QString()).trimmed();
    s.ApiToken = IniText(ini, QStringLiteral("Chat/ApiToken"), QString()).trimmed();
    return s;
}

TChatSetting ReadInstalledChatSetting() {
    QSettings ini(PrefIniPath(), QSettings::IniFormat);
    return ReadChatSetting(ini);
}

TBranchChat::TBranchChat(QWidget* dialogOwner, TUpdateRoomFunc notify)
    : FDialogOwner(dialogOwner), FNotify(std::move(notify)),
      FChatMessageList(std::make_unique<TChatMessageList>()) {}

TBranchChat::~TBranchChat() {
    Logout();
    TSendBirdChannel::WaitReleased();
}

QCoro::Task<bool> TBranchChat::Login(QString ownerNo, QString ownerName) {
    return Login(ReadInstalledChatSetting(), std::move(ownerNo), std::move(ownerName));
}

namespace {
// What the registration on a worker gives: the client, or why there is none.
struct TRegistration {
    std::shared_ptr<TSendBirdHandler> Handler;
    QString Failure;
};
} // namespace

QCoro::Task<bool> TBranchChat::Login(TChatSetting setting, QString ownerNo, QString ownerName) {
    Logout();
    if (!setting.IsSet())
        co_return false; // no chat service named: the desk has no chat
    const TSessionGuard chat = FChatSession.Guard(QStringLiteral("BranchChat registration"));
    const TUpdateRoomFunc notify = FNotify;
    // Registration is a request: the desk goes on meanwhile. (The future is named before it is awaited:
    // GCC 12 frees the captures of a lambda made inside a co_await expression once too often.)
    const QFuture<TRegistration> registering = RunOnWorker([setting, ownerNo, ownerName, notify] {
        TRegistration r;
        try {
            r.Handler =
                std::make_shared<TSendBirdHandler>(setting.ApiUrl, setting.ApiToken, ownerNo, ownerName,
                                                   std::make_unique<TChatRoomList>(notify));
        } catch (const std::exception& e) {
            r.Failure = QString::fromUtf8(e.what());
        } catch (...) {
            r.Failure = QStringLiteral("unknown error");
        }
        return r;
    });
    const TRegistration registered = co_await registering;
    if (!registered.Handler) {
        PrintLog(kLogLevel,
                 QStringLiteral("BranchChat: the chat user could not be registered - ") + registered.Failure);
        co_return false;
    }
    if (!chat.Current())
        co_return false; // logged out (or in again) while the registration waited
    FSendBird = registered.Handler;
    FSendBird->SetLogFunc(
        [](const QString& line) { PrintLog(kLogLevel, QStringLiteral("BranchChat: ") + line); });
    CheckNewMessage();
    co_return true;
}

void TBranchChat::Logout() {
    FChatSession.Renew();
    FRefreshing = false; // a refresh still waiting is the ended login's: it holds back no tick of the next
    FChatMessageList->Clear();
    if (FSendBird)
        FSendBird->AbortReads();
    FSendBird.reset();
    PreDefinedChannelList().Clear();
    SetBranchUnread(0);
}

void TBranchChat::SetBranchUnread(int count) {
    if (count == FBranchUnread)
        return;
    FBranchUnread = count;
    Q_EMIT BranchUnreadChanged(count);
}

void TBranchChat::CheckNewMessage() {
    if (!FSendBird || FRefreshing)
        return;
    RefreshRooms();
}

QCoro::Task<> TBranchChat::RefreshRooms() {
    const TSessionGuard chat = FChatSession.Guard(QStringLiteral("BranchChat room list"));
    const std::shared_ptr<TSendBirdHandler> handler = FSendBird;
    FRefreshing = true;
    // The service's answer is awaited on a worker: nothing of the desk waits for it.
    const QFuture<QString> asked = RunOnWorker([handler] {
        try {
            return handler->FetchChatRoomList();
        } catch (const std::exception& e) {
            PrintLog(kLogLevel,
                     QStringLiteral("BranchChat: room list failed - ") + QString::fromUtf8(e.what()));
        }
        return QString();
    });
    const QString reply = co_await asked;
    if (!chat.Current())
        co_return; // logged out (or in again) meanwhile
    FRefreshing = false;
    ++FRefreshes;
    handler->ChatRoomList().UpdateList(reply);
    TakePredefinedChannels(reply);
    const TChatRoom* branch = handler->ChatRoomList().FindRoom(BranchChannel());
    SetBranchUnread(branch && !branch->ChannelUrl.isEmpty() ? branch->UnreadMsg : 0);
}

void TBranchChat::TakePredefinedChannels(const QString& reply) {
    const nlohmann::ordered_json json = ParseJson(reply);
    if (!json.is_array())
        return;
    for (const auto& element : json)
        if (element.is_object())
            PreDefinedChannelList().AddChannel(JsonPairText(element, "custom_type"),
                                               JsonPairText(element, "channel_url"));
}

TDlgBranchChat* TBranchChat::NewDialog(QWidget* owner, const QString& channel) {
    auto* dialog = new TDlgBranchChat(owner);
    dialog->OpenChatChannel(FSendBird, channel);
    FChatMessageList->Add(dialog);
    if (owner) {
        const QRect over = owner->window()->frameGeometry();
        dialog->move(over.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    return dialog;
}

TDlgBranchChat* TBranchChat::OpenChatChannel(const QString& channel) {
    if (!FSendBird || channel.isEmpty()) {
        PrintLog(kLogLevel, QStringLiteral("BranchChat: no chat to open a channel in"));
        return nullptr;
    }
    TDlgBranchChat* dialog = FChatMessageList->Find(channel);
    if (!dialog) {
        dialog = NewDialog(FDialogOwner, channel);
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        dialog->show();
    }
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

QString TBranchChat::BranchChannel() const {
    const QString all = PreDefinedChannelList().GetChannelName(1);
    return all.isEmpty() ? PreDefinedChannelList().GetChannelName(2) : all;
}

QCoro::Task<bool> TBranchChat::OpenBranchChat(QWidget* owner) {
    const QString channel = BranchChannel();
    if (!FSendBird || channel.isEmpty())
        co_return false;
    if (TDlgBranchChat* open = FChatMessageList->Find(channel)) {
        open->raise();
        open->activateWindow();
        co_return true;
    }
    // Opened and awaited, not exec(): the desk's timers and steps go on while the owner chats.
    co_await controls::AwaitDialog(NewDialog(owner ? owner : FDialogOwner.data(), channel));
    co_return true;
}

} // namespace tav::chat
