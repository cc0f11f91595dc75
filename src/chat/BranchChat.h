#pragma once

#include "chat/BranchChatDialog.h"
#include "chat/SendBird.h"
#include "core/SessionGuard.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <memory>

class QWidget;

namespace tav::chat {

// The installation's chat service: "Pref.ini" [Chat] ApiUrl (the REST address) and ApiToken. Without
// both the desk has no chat.
struct TChatSetting {
    QString ApiUrl;
    QString ApiToken;
    bool IsSet() const { return !ApiUrl.isEmpty() && !ApiToken.isEmpty(); }
};
TChatSetting ReadChatSetting(QSettings& ini);
// From the "Pref.ini" beside the program.
TChatSetting ReadInstalledChatSetting();

// The desk's chat: the client of the logged-in owner with its room list, and the open chat dialogs.
// It exists with the desk's windows; a client exists only between a login and the logout, and only
// when the installation names a chat service.
//
// The predefined channel list is filled here: every refresh of the room list adds the rooms whose
// "custom_type" names a predefined kind (the branch's channels), and the logout empties it.
class TBranchChat : public QObject {
    Q_OBJECT
public:
    // `dialogOwner` owns the dialogs the openers show; `notify` reports rooms with news (the tray list's
    // chat note).
    TBranchChat(QWidget* dialogOwner, TUpdateRoomFunc notify);
    ~TBranchChat() override;

    // Registers the owner with the chat service named in "Pref.ini" and refreshes the rooms once. The
    // registration is a step of its own: the desk goes on meanwhile. False (and no client) when no
    // service is named, the registration failed, or the chat was logged out (or in again) meanwhile.
    QCoro::Task<bool> Login(QString ownerNo, QString ownerName);
    QCoro::Task<bool> Login(TChatSetting setting, QString ownerNo, QString ownerName);
    // Closes every dialog and frees the client; a registration or refresh still waiting is dropped.
    void Logout();
    bool HasChat() const { return FSendBird != nullptr; }

    // The message timer's tick: starts a refresh of the room list that runs on its own; a tick that
    // comes while the previous refresh still waits does nothing.
    void CheckNewMessage();
    // Opens (or brings forward) the dialog of a channel, shown without blocking and on top.
    TDlgBranchChat* OpenChatChannel(const QString& channel);
    // The branch's channel: the predefined kind 1 "SHOP_ALL_DELIVERY_STATUS", else kind 2.
    QString BranchChannel() const;
    // Opens the branch channel's dialog over `owner`, modal to that window (opened, never exec()), and
    // ends when the dialog closes; false at once when there is no chat or no branch channel is known.
    QCoro::Task<bool> OpenBranchChat(QWidget* owner);

    // What the branch channel holds unread, as of the latest refresh of the rooms (0 without chat).
    int BranchUnread() const { return FBranchUnread; }

    TChatMessageList& ChatMessageList() { return *FChatMessageList; }
    std::shared_ptr<TSendBirdHandler> SendBird() const { return FSendBird; }
    int RefreshesRun() const { return FRefreshes; }
    // A refresh of the room list waits for the service.
    bool Refreshing() const { return FRefreshing; }

Q_SIGNALS:
    void BranchUnreadChanged(int count);

private:
    QCoro::Task<> RefreshRooms();
    void SetBranchUnread(int count);
    TDlgBranchChat* NewDialog(QWidget* owner, const QString& channel);
    void TakePredefinedChannels(const QString& reply);

    QPointer<QWidget> FDialogOwner;
    TUpdateRoomFunc FNotify;
    std::shared_ptr<TSendBirdHandler> FSendBird;
    std::unique_ptr<TChatMessageList> FChatMessageList;
    // One chat login, from Login to Logout: steps that waited meanwhile see it ended and drop their
    // answer (also when this object is gone).
    TSessionKeeper FChatSession;
    bool FRefreshing = false;
    int FRefreshes = 0;
    int FBranchUnread = 0;
};

} // namespace tav::chat
