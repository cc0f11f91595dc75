#include "chat/BranchChat.h"

#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/KeepResponsive.h"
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

bool TBranchChat::Login(const QString& ownerNo, const QString& ownerName) {
    return Login(ReadInstalledChatSetting(), ownerNo, ownerName);
}

bool TBranchChat::Login(const TChatSetting& setting, const QString& ownerNo, const QString& ownerName) {
    Logout();
    if (!setting.IsSet())
        return false; // no chat service named: the desk has no chat
    std::shared_ptr<TSendBirdHandler> handler;
    const TUpdateRoomFunc notify = FNotify;
    const int generation = FGeneration;
    try {
        // Registration is a request: the window keeps running meanwhile.
        RunOffUiThread([&] {
            handler = std::make_shared<TSendBirdHandler>(
                setting.ApiUrl, setting.ApiToken, ownerNo, ownerName,
                std::make_unique<TChatRoomList>(
                    [notify](const QString& url, const QString& last, int unread) {
                        if (notify)
                            notify(url, last, unread);
                    }));
        });
    } catch (const std::exception& e) {
        PrintLog(kLogLevel, QStringLiteral("BranchChat: the chat user could not be registered - ") +
                                QString::fromUtf8(e.what()));
        return false;
    }
    if (generation != FGeneration)
        return false; // logged out while the registration waited
    FSendBird = handler;
    FSendBird->SetLogFunc(
        [](const QString& line) { PrintLog(kLogLevel, QStringLiteral("BranchChat: ") + line); });
    CheckNewMessage();
    return true;
}

void TBranchChat::Logout() {
    ++FGeneration;
    FChatMessageList->Clear();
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
    const std::shared_ptr<TSendBirdHandler> handler = FSendBird;
    FRefreshing = true;
    QString reply;
    try {
        reply = RunKeepingResponsive([handler] { return handler->FetchChatRoomList(); });
    } catch (const std::exception& e) {
        PrintLog(kLogLevel, QStringLiteral("BranchChat: room list failed - ") + QString::fromUtf8(e.what()));
    }
    FRefreshing = false;
    ++FRefreshes;
    if (FSendBird != handler)
        return; // logged out (or in again) meanwhile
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

bool TBranchChat::ExecBranchChat(QWidget* owner) {
    const QString channel = BranchChannel();
    if (!FSendBird || channel.isEmpty())
        return false;
    if (TDlgBranchChat* open = FChatMessageList->Find(channel)) {
        open->raise();
        open->activateWindow();
        return true;
    }
    const QPointer<TDlgBranchChat> dialog = NewDialog(owner ? owner : FDialogOwner.data(), channel);
    dialog->exec();
    return true;
}

} // namespace tav::chat
