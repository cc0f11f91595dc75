#pragma once

#include "chat/SendBird.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QScrollBar;
#include <QLabel>

namespace tav::chat {

class TChatMessageList;
class TQvChatConrol;

// The window of one chat channel: polls it while shown, shows its messages as bubbles, sends what the
// owner types. Messages the owner sends show up once they are read back from the service.
class TDlgBranchChat : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 436;
    static constexpr int kHeight = 502;
    static constexpr int kCaptionHeight = 52;
    static constexpr int kInputHeight = 95;
    static constexpr int kBarWidth = 40;
    static inline const QColor kPlaceholderColor{0xB5, 0xB5, 0xB5};

    explicit TDlgBranchChat(QWidget* aOwner = nullptr);
    ~TDlgBranchChat() override;

    // The client (kept alive while a send of this dialog is under way) and the channel; before showing.
    void OpenChatChannel(std::shared_ptr<TSendBirdHandler> SendBirdHandler, const QString& AChannel);
    // The list the dialog leaves when it closes.
    void SetChatMessageList(TChatMessageList* list) { FList = list; }
    const QString& Channel() const { return FChannel; }

    // Parts, for the opener and for checks.
    TQvChatConrol* ChatCtrl() const { return ChatCtrl_; }
    QScrollBar* CTScroll() const { return CTScroll_; }
    QPlainTextEdit* MsgBox() const { return mmMsg; }
    QLabel* SendButton() const { return pnSendMsg; }
    QLabel* CloseMark() const { return imgNotiClose; }
    // "전송하지 못했습니다. 다시 보내 주세요." under the box, shown while the last send failed.
    QLabel* SendFailedMark() const { return lbSendFailed; }
    QString Title() const;
    bool InPlaceholderState() const;
    bool IsPolling() const { return FSendBirdChannel != nullptr; }
    int MessagesShown() const;
    // A send waits for the service ("전송" and Enter do nothing meanwhile).
    bool IsSending() const { return FSending; }

    // Starts sending the box's text; returns while the send waits.
    void pnSendMsgClick();
    void OnChannelMessage(const QString& AUserId, const QString& ANickName, const QString& AMessage,
                          const QDateTime& ATime, qint64 AMessageId);

    // Every end of the dialog (the close mark, Esc, the list closing it) stops its polling and takes it
    // out of the list: Esc rejects the dialog without a close event.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void FormMouseWheel(QPoint delta);
    // A left-button release inside the control the left button was pressed on.
    bool IsClickRelease(QObject* watched, QEvent* event);
    void mmMsgEnter();
    void mmMsgExit();
    bool mmMsgKeyDown(QKeyEvent* key);
    void SetPlaceholder();
    QCoro::Task<> SendMessage(QString text);
    void SetSending(bool sending);
    void RemoveSentText(const QString& sent);
    void ShowSendFailed(bool failed);
    void ChatCtrlWndProc(int request);
    void CTScrollChange(int value);
    void UpdateScrollBar();
    int DesignMaximum() const;

    TQvChatConrol* ChatCtrl_ = nullptr;
    QScrollBar* CTScroll_ = nullptr;
    bool bScrolling_ = false;
    std::shared_ptr<TSendBirdHandler> FSendBirdHandler;
    QString FChannel;
    std::unique_ptr<TSendBirdChannel> FSendBirdChannel;
    TChatMessageList* FList = nullptr;
    QSet<qint64> FShownIds;
    bool FSending = false;
    bool FClosed = false;
    QPoint FDragStart;
    QObject* FPressed = nullptr; // the control the left button went down on

    QFrame* pnCaption = nullptr;
    QLabel* lbTitle = nullptr;
    QLabel* imgNotiClose = nullptr;
    QWidget* pnMessageArea = nullptr;
    QFrame* pnInput = nullptr;
    QPlainTextEdit* mmMsg = nullptr;
    QLabel* pnSendMsg = nullptr;
    QLabel* lbSendFailed = nullptr;
};

// The open chat dialogs, one per channel, in the order they were opened.
class TChatMessageList {
public:
    TChatMessageList() = default;
    ~TChatMessageList();
    TChatMessageList(const TChatMessageList&) = delete;
    TChatMessageList& operator=(const TChatMessageList&) = delete;

    int Add(TDlgBranchChat* AChatMessage);
    TDlgBranchChat* Find(const QString& AChannel) const;
    bool ClosePopup(TDlgBranchChat* Sender);
    // Closes every dialog, the last first.
    void Clear();
    int Count() const { return static_cast<int>(FList.size()); }

private:
    std::vector<QPointer<TDlgBranchChat>> FList;
};

} // namespace tav::chat
