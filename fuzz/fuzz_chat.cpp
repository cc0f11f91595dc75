// Replies of the chat service, each read by the chat client's own readers after the request layer's
// checks: the create-user reply, the message count, the read-messages reply and the channel list.
// The messages read go into a branch chat dialog, whose view lays out and paints their bubbles.
//
// Input: up to four replies separated by the record separator 0x1E, read in turn as a running
// dialog and a running room list would read them.

#include "FuzzEnvironment.h"
#include "chat/BranchChatDialog.h"
#include "chat/ChatView.h"
#include "chat/SendBird.h"

#include <QImage>

using namespace tav;
using namespace tav::chat;

namespace {
// The last room with news, as the desk's chat note takes it.
struct TRoomNews {
    QString ChannelUrl;
    QString LastMessage;
    int Unread = 0;
};
TRoomNews LastNews;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Widgets);
    fuzz::RunSeedOnce(QStringLiteral("chat/a-dialog-session"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QByteArray> input = fuzz::AnswerBody(data, size);
    if (!input)
        return 0;
    // The room list lives as long as a login: one for the process, refreshed by every input.
    static TChatRoomList& rooms = fuzz::KeepForProcess<TChatRoomList>(
        [](const QString& channelUrl, const QString& lastMessage, int unread) {
            LastNews = {channelUrl, lastMessage, unread};
        });
    // One dialog an input: a dialog lives as long as the owner keeps a channel open.
    auto dialog = std::make_unique<TDlgBranchChat>();
    for (const QByteArray& record : fuzz::SplitRecords(*input, 4)) {
        const QString reply = QString::fromUtf8(record);
        try {
            ReadCreatedUserKey(reply, 0);
        } catch (const EConvertError&) {
            // the client refuses to start; the desk goes on without the chat
        }
        ChatIntOrZero(ReadMessageCount(reply));
        rooms.UpdateList(reply);
        if (const auto messages = ReadChatMessages(reply))
            for (const TChatMessage& message : *messages)
                dialog->OnChannelMessage(message.UserId, message.Nickname, message.Text,
                                         message.Time.isValid() ? message.Time : fuzz::FuzzNow(),
                                         message.Id.value_or(0));
    }
    TQvChatConrol& view = *dialog->ChatCtrl();
    view.EnsureLayout();
    view.ScrollToBottom();
    QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&picture);
    dialog.reset();
    fuzz::DrainEvents();
    return 0;
}
