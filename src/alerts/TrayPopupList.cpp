/*
 * Owns the desk's open tray notes in FList, where index 0 sits lowest in the screen corner. Each
 * Show* entry point goes through Show, which reuses a matching note and moves it to the top, or
 * creates, names and wires a new one, then fills it and restacks. Every close ends in
 * CloseTrayPopup: it removes the note from FList, disconnects and closes it, and restacks the
 * rest. The deleter defers the widget's deletion to the event loop. The mutex is recursive because
 * Show, CloseWhere and the click handler call Restack or CloseTrayPopup, which lock it again.
 */
#include "alerts/TrayPopupList.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tav::alerts {

namespace {

// Kinds whose notes are matched by order number, so each order gets its own note. Waiting-order
// notes are not among them and share one note.
bool IsOrderKind(TMessageType kind) {
    return kind == mtCancelOrder || kind == mtDelayedOrder || kind == mtRiderAssigned ||
           kind == mtActionFailed;
}

QString NoteName(TMessageType kind, const QString& channel, const QString& orderNo) {
    switch (kind) {
    case mtNewOrder:
        return QStringLiteral("FrmTrayPopup_NewOrder");
    case mtImminentCancelation:
        return QStringLiteral("FrmTrayPopup_ImminentCancelation");
    case mtServerState:
        return QStringLiteral("FrmTrayPopup_ServerState");
    case mtChatMessage:
        return QStringLiteral("FrmTrayPopup_NewMessage_") + channel;
    default:
        // Order kinds append the kind's integer value straight after the order number, with no
        // separator.
        return QStringLiteral("TFrmTrayPopup_") + orderNo + QString::number(static_cast<int>(kind));
    }
}

} // namespace

// The widget is deleted only when control returns to the event loop, after it has already left
// FList.
void TTrayPopupList::TLaterDelete::operator()(TFrmTrayPopup* note) const {
    // A note may be closing from inside its own click handler.
    note->deleteLater();
}

TTrayPopupList::TTrayPopupList(TTrayPopupHost* host, QObject* parent) : QObject(parent), FHost(host) {}

TTrayPopupList::~TTrayPopupList() {
    Clear();
}

// The order count is not used.
void TTrayPopupList::ShowNewOrder(int, const QString& AMessage) {
    Show(mtNewOrder, AMessage, {}, {});
}

void TTrayPopupList::ShowImminentCancelation(const QString& AMessage) {
    Show(mtImminentCancelation, AMessage, {}, {});
}

void TTrayPopupList::ShowStateChange(TMessageType AMessageType, const QString& AOrderNo,
                                     const QString& AMessage) {
    // Order "1234" with "delivered" gives "[1234]\rdelivered", and ShowTrayMessage turns the \r
    // into a line break.
    Show(AMessageType, QStringLiteral("[%1]\r%2").arg(AOrderNo, AMessage), {}, AOrderNo);
}

// The unread count is not used.
void TTrayPopupList::ShowNewMessage(const QString& AChannel, const QString& AMessage, int) {
    Show(mtChatMessage, AMessage, AChannel, {});
}

void TTrayPopupList::ShowServerState(const QString& AMessage) {
    Show(mtServerState, AMessage, {}, {});
}

void TTrayPopupList::Show(TMessageType kind, const QString& message, const QString& channel,
                          const QString& orderNo) {
    QMutexLocker lock(&CS);
    TFrmTrayPopup* note = FindReusable(kind, channel, orderNo);
    if (note) {
        auto it =
            std::find_if(FList.begin(), FList.end(), [note](const TNotePtr& p) { return p.get() == note; });
        // Moves the reused note to the end, which is the top of the stack. For [A,B,C], reusing A
        // gives [B,C,A].
        std::rotate(it, it + 1, FList.end());
    } else {
        // The note has no Qt parent, so FList alone owns it.
        TNotePtr created(new TFrmTrayPopup());
        note = created.get();
        note->setObjectName(NoteName(kind, channel, orderNo));
        connect(note, &TFrmTrayPopup::Closed, this, [this](TFrmTrayPopup* n) { CloseTrayPopup(n); });
        connect(note, &TFrmTrayPopup::TextClicked, this, &TTrayPopupList::NoteTextClicked);
        FList.push_back(std::move(created));
    }
    // Filled and resized before Restack, so stacking uses the new height.
    note->ShowTrayMessage(kind, message, channel, orderNo);
    Restack();
}

TFrmTrayPopup* TTrayPopupList::FindReusable(TMessageType kind, const QString& channel,
                                            const QString& orderNo) const {
    for (const TNotePtr& p : FList) {
        const TMessageType k = p->MessageType();
        if (k != kind)
            continue;
        // New-order, waiting-order and server-state notes are single: any note of the same kind is
        // reused.
        if (kind == mtNewOrder || kind == mtImminentCancelation || kind == mtServerState)
            return p.get();
        if (IsOrderKind(kind) && p->OrderNo() == orderNo)
            return p.get();
        // A chat note is reused only for the same channel. The first match in FList wins.
        if (kind == mtChatMessage && p->Channel() == channel)
            return p.get();
    }
    return nullptr;
}

bool TTrayPopupList::CloseTrayPopup(TFrmTrayPopup* Sender) {
    QMutexLocker lock(&CS);
    auto it =
        std::find_if(FList.begin(), FList.end(), [Sender](const TNotePtr& p) { return p.get() == Sender; });
    // A note already removed returns false, so a repeated close does nothing.
    if (it == FList.end())
        return false;
    // Moving the pointer out keeps the note alive to the end of this call; its deleter then
    // schedules deleteLater.
    TNotePtr note = std::move(*it);
    FList.erase(it);
    // Dropping the note's connections to the list means the Closed signal that CloseNote emits
    // does not come back here.
    note->disconnect(this);
    note->CloseNote();
    Restack();
    return true;
}

void TTrayPopupList::CloseWhere(const std::function<bool(const TFrmTrayPopup&)>& match) {
    QMutexLocker lock(&CS);
    // Matches are collected first because CloseTrayPopup erases from FList, which would break a
    // loop over it.
    std::vector<TFrmTrayPopup*> closing;
    for (const TNotePtr& p : FList)
        if (match(*p))
            closing.push_back(p.get());
    for (TFrmTrayPopup* note : closing)
        CloseTrayPopup(note);
}

void TTrayPopupList::CloseAllNewOrder() {
    CloseWhere([](const TFrmTrayPopup& n) {
        return n.MessageType() == mtNewOrder || n.MessageType() == mtImminentCancelation;
    });
}

void TTrayPopupList::CloseAllTray() {
    CloseWhere([](const TFrmTrayPopup&) { return true; });
}

// These are raw pointers the list still owns; a later close deletes them.
std::vector<TFrmTrayPopup*> TTrayPopupList::Notes() const {
    QMutexLocker lock(&CS);
    std::vector<TFrmTrayPopup*> notes;
    for (const TNotePtr& p : FList)
        notes.push_back(p.get());
    return notes;
}

void TTrayPopupList::Restack() {
    QMutexLocker lock(&CS);
    if (FList.empty())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the notes keep their positions.
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // All notes share the first note's right edge, which works because each note is kDesignWidth
    // wide.
    int left = area.x() + area.width() - FList.front()->width() - kGap;
    int top = area.y() + area.height();
    for (const TNotePtr& p : FList) {
        // Stacks upwards. With the area bottom at 1040, heights 84 then 116 and a gap of 3, the
        // tops are 953 and 834.
        top = top - p->height() - kGap;
        p->move(left, top);
    }
}

void TTrayPopupList::NoteTextClicked(TFrmTrayPopup* note) {
    // Without a host a click only closes the note.
    if (FHost) {
        FHost->BringDeskToFront();
        // When the order page is not shown, the desk is only brought to the front.
        if (FHost->IsOrderPageShown()) {
            switch (note->MessageType()) {
            case mtNewOrder:
            case mtImminentCancelation:
                FHost->ShowNewOrderList();
                break;
            case mtCancelOrder:
            case mtDelayedOrder:
            case mtRiderAssigned:
            case mtActionFailed:
                FHost->OpenOrderWindow(note->OrderNo());
                break;
            case mtChatMessage:
                FHost->OpenChatChannel(note->Channel());
                break;
            case mtServerState:
                break;
            }
        }
    }
    // The clicked note is closed whatever the click opened.
    CloseTrayPopup(note);
}

} // namespace tav::alerts
