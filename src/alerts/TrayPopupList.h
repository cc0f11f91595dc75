#pragma once

#include "alerts/TrayPopup.h"
#include "store/OrderNotifier.h"

#include <QObject>
#include <QRecursiveMutex>
#include <memory>
#include <vector>

namespace tav::alerts {

// What a click on a note asks of the desk. The main window implements it.
class TTrayPopupHost {
public:
    virtual ~TTrayPopupHost() = default;
    // Restores the desk when minimised, makes it the foreground window and lifts it to the top.
    virtual void BringDeskToFront() = 0;
    // True while the desk shows its order page (the owner is logged in).
    virtual bool IsOrderPageShown() const = 0;
    virtual void ShowNewOrderList() = 0;
    // Closes an open order window first, then opens the order window for `orderNo`.
    virtual void OpenOrderWindow(const QString& orderNo) = 0;
    // Opens (or leaves open) the chat dialog of `channel`.
    virtual void OpenChatChannel(const QString& channel) = 0;
};

// The tray notes of one main window, stacked upwards from the bottom-right corner of the screen's
// available area. A repeated event reuses its note (moved to the top, text replaced).
class TTrayPopupList : public QObject, public TOrderNotifier {
    Q_OBJECT
public:
    static constexpr int kGap = 3;

    explicit TTrayPopupList(TTrayPopupHost* host = nullptr, QObject* parent = nullptr);
    ~TTrayPopupList() override;

    // The new-order note; `AOrderCnt` is not shown.
    void ShowNewOrder(int AOrderCnt, const QString& AMessage);
    void ShowImminentCancelation(const QString& AMessage);
    // A note about one order: "[order number]" on the first line, the message on the second.
    void ShowStateChange(TMessageType AMessageType, const QString& AOrderNo,
                         const QString& AMessage) override;
    // A chat note for a channel; `AUnreadMsg` is not shown.
    void ShowNewMessage(const QString& AChannel, const QString& AMessage, int AUnreadMsg);
    // The one note about the order server's reachability (text replaced when it changes).
    void ShowServerState(const QString& AMessage);

    // Closes the new-order and waiting notes.
    void CloseAllNewOrder();
    void CloseAllTray();
    void Clear() { CloseAllTray(); }
    // Removes a closing note and re-stacks the others; true when it was in the list.
    bool CloseTrayPopup(TFrmTrayPopup* Sender);

    // The open notes in stacking order: 0 sits in the corner.
    std::vector<TFrmTrayPopup*> Notes() const;
    void SetHost(TTrayPopupHost* host) { FHost = host; }

private:
    struct TLaterDelete {
        void operator()(TFrmTrayPopup* note) const;
    };
    using TNotePtr = std::unique_ptr<TFrmTrayPopup, TLaterDelete>;

    void Show(TMessageType kind, const QString& message, const QString& channel, const QString& orderNo);
    TFrmTrayPopup* FindReusable(TMessageType kind, const QString& channel, const QString& orderNo) const;
    void CloseWhere(const std::function<bool(const TFrmTrayPopup&)>& match);
    void Restack();
    void NoteTextClicked(TFrmTrayPopup* note);

    TTrayPopupHost* FHost;
    std::vector<TNotePtr> FList;
    mutable QRecursiveMutex CS;
};

} // namespace tav::alerts
