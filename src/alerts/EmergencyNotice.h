#pragma once

#include "core/SessionGuard.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>

class QLabel;
class QWidget;

namespace tav::alerts {

// Fetches the notice document's text (GET); empty when nothing came. The notice check and the
// popup's close check run it on a request worker and await it.
using TNoticeFetch = std::function<QString(const QString& url)>;
// A fetch with a request object of the installation's settings, on the calling thread.
QString FetchNoticeDocument(const QString& url);

// "Unix_Tm_S"/"Unix_Tm_E" as local time: whole seconds since 1970 UTC; a text that is not a
// 32-bit integer counts as 0.
QDateTime NoticeTime(const QString& text);
// The notice's window read from a document; false when it is no object or a time is empty.
bool ReadNoticeWindow(const nlohmann::ordered_json& document, QDateTime& start, QDateTime& end);
// Only web addresses leave the desk for the browser.
bool IsWebAddress(const QString& url);
// Hosts whose web pages a notice's button may open: "Pref.ini" [Network Setting] NoticeLinkHosts
// (separated by commas or blanks), without it the notice's own host and the order server's; empty
// without a settings object.
QStringList NoticeLinkHosts();
// A notice's link is opened only when it is a web address on one of those hosts.
bool IsNoticeLink(const QString& url);
// The notice is fetched over https only: over plain http anyone on the way could show a notice
// whose one button closes the desk.
bool IsNoticeAddressAllowed(const QString& url);

// The emergency notice popup: a title, the message and up to three buttons, each continuing or
// closing the desk and perhaps opening a web page. It closes by itself once the notice has ended.
class TfrmEmergencyPopup : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultContinue = 1;
    static constexpr int kResultClose = 2;
    static constexpr int kAreaWidth = 322;
    static constexpr int kAreaHeight = 48;
    static constexpr int kButtonGap = 5;
    static constexpr int kCheckCloseMs = 10000;

    struct TButton {
        QLabel* Label = nullptr;
        QString Caption;
        QString LandUrl;
        int Result = 0;
    };

    explicit TfrmEmergencyPopup(QWidget* parent = nullptr);

    // Fills the popup from the document, centres it over `Parent`, opens it modally and gives, once
    // it closed, 1 (continue) or 2 (close the desk), or the result of a button that kept its first
    // value; Rejected (0) when the popup went meanwhile.
    QCoro::Task<int> ShowNotice(QWidget* Parent, const nlohmann::ordered_json& json);
    // Fills and places the popup without showing it (ShowNotice's first steps).
    void FillNotice(QWidget* Parent, const nlohmann::ordered_json& json);

    void SetFetch(TNoticeFetch fetch) { FFetch = std::move(fetch); }
    void SetNoticeUrl(const QString& url) { FNoticeUrl = url; }
    // Opens a web address in the user's browser; tests replace it.
    void SetUrlOpener(std::function<void(const QString&)> opener) { FOpenUrl = std::move(opener); }

    void lbBtn1Click(int index);
    // Fetches the document again and closes the popup once the notice has ended; a tick while a
    // fetch waits does nothing.
    QCoro::Task<> tmCheckCloseTimer();

    const std::array<TButton, 3>& Buttons() const { return FButtons; }
    QLabel* TitleLabel() const { return FTitle; }
    QLabel* MessageLabel() const { return FMessage; }
    QWidget* ButtonArea() const { return FArea; }
    const QTimer& CheckCloseTimer() const { return tmCheckClose; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillButton(TButton& button, const nlohmann::ordered_json& element);
    void PaintButton(TButton& button, const char* color);
    // Left, middle and right side by side, the middle one taking what the two thirds leave.
    void PlaceThreeButtons();
    void LayOut();

    QLabel* FTitle = nullptr;
    QLabel* FMessage = nullptr;
    QWidget* FArea = nullptr;
    std::array<TButton, 3> FButtons;
    QTimer tmCheckClose;
    TNoticeFetch FFetch;
    bool FChecking = false;
    QString FNoticeUrl;
    std::function<void(const QString&)> FOpenUrl;
};

// What the notice check needs from the main window.
struct TNoticeHost {
    QWidget* Window = nullptr;          // the popup is centred over it
    std::function<void()> ShowDimLayer; // cover the main window's client area
    std::function<void()> HideDimLayer;
    std::function<void()> CloseAllTray; // close every tray note
    std::function<void()> CloseDeskWithoutQuestion;
};

// The main window's notice check: fetches the document at start-up and on every polling cycle and
// shows a new notice whose time window is open. A document's text is examined once per run.
class TEmergencyNoticeCheck {
public:
    TEmergencyNoticeCheck(TfrmEmergencyPopup& popup, TNoticeHost host,
                          TNoticeFetch fetch = FetchNoticeDocument);
    // The popup as `popup` hands it out, made only when a notice is to be shown.
    TEmergencyNoticeCheck(std::function<TfrmEmergencyPopup&()> popup, TNoticeHost host,
                          TNoticeFetch fetch = FetchNoticeDocument);

    // Ends once the document was examined and a notice it showed has closed. A check while another
    // runs does nothing.
    QCoro::Task<> CheckEmergencyNotice();
    // True only while the popup is open; the polling and reminder ticks skip their work meanwhile.
    bool IsNoticeShowing() const { return FNoticeShowing; }
    const QString& LastNoticeText() const { return FLastNoticeText; }

private:
    // `document` and `guard` belong to the awaiting check.
    QCoro::Task<> ShowOpenNotice(const nlohmann::ordered_json& document, const TSessionGuard& guard);

    std::function<TfrmEmergencyPopup&()> FPopup;
    TNoticeHost FHost;
    TNoticeFetch FFetch;
    QString FLastNoticeText;
    bool FNoticeShowing = false;
    bool FChecking = false;
    bool FRefusalLogged = false;
    // A check that waits goes on only while this object lives and the desk does not end.
    TSessionKeeper FLife;
};

} // namespace tav::alerts
