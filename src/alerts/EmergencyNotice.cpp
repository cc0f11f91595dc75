/*
 * Fetches the emergency notice document, checks its time window and shows it in a frameless modal
 * popup whose buttons continue or close the desk. TEmergencyNoticeCheck runs the fetch on a
 * request worker, parses the text and gets the popup from FPopup only when a notice is open. While
 * the popup is shown, it refetches the same address every 10 s and closes itself with
 * kResultContinue once the end time has passed.
 */
#include "alerts/EmergencyNotice.h"

#include "controls/AwaitDialog.h"
#include "core/AppInfo.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/NetworkSetting.h"
#include "net/SingleRequest.h"
#include "platform/Clock.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <limits>

namespace tav::alerts {

namespace {

constexpr int kPopupWidth = 342;
constexpr int kTitleHeight = 44;
constexpr int kMessageWidth = 320;
constexpr int kPadding = 10;

// Case-insensitive, so "Close" or "CLOSE" give kResultClose (2); any other text, empty included,
// gives kResultContinue (1).
int LandingResult(const QString& landType) {
    return landType.compare(QLatin1String("close"), Qt::CaseInsensitive) == 0
               ? TfrmEmergencyPopup::kResultClose
               : TfrmEmergencyPopup::kResultContinue;
}

// Runs the fetch on a request worker; a fetch that throws reads as no answer. The arguments are
// copied to the worker before the wait.
QCoro::Task<QString> FetchOnWorker(const TNoticeFetch& fetch, const QString& url) {
    // The lambda holds its own copies of `fetch` and `url`; an empty fetch yields an empty text.
    QFuture<QString> answer = RunOnWorker([fetch, url] { return fetch ? fetch(url) : QString(); });
    // If awaiting the answer throws, the error is logged at level 5 and the result is an empty
    // text, which callers treat as no document.
    try {
        co_return co_await answer;
    } catch (const std::exception& e) {
        PrintLog(5, QStringLiteral("EmergencyNotice: the fetch failed - ") + QString::fromUtf8(e.what()));
    }
    co_return QString();
}

} // namespace

QString FetchNoticeDocument(const QString& url) {
    // The request object carries no login token to the notice's web server (tokens only go to the
    // order server's and the delivery agency's addresses).
    TSingleRequest request;
    return request.Get(url);
}

QDateTime NoticeTime(const QString& text) {
    bool ok = false;
    // Blanks around the number are ignored; "abc" or "3000000000" (above 2147483647) fall back to
    // 0 seconds, the epoch itself.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    const bool fits =
        ok && value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
    return QDateTime::fromSecsSinceEpoch(fits ? value : 0).toLocalTime();
}

bool ReadNoticeWindow(const nlohmann::ordered_json& document, QDateTime& start, QDateTime& end) {
    if (!document.is_object())
        return false;
    // An unparsable but non-empty time still returns true, with the epoch as that time.
    const QString startText = JsonPairText(document, "Unix_Tm_S");
    const QString endText = JsonPairText(document, "Unix_Tm_E");
    if (startText.isEmpty() || endText.isEmpty())
        return false;
    start = NoticeTime(startText);
    end = NoticeTime(endText);
    return true;
}

bool IsWebAddress(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QStringList NoticeLinkHosts() {
    if (!AppInfo)
        return {};
    QSettings ini(AppInfo->IniPath(), QSettings::IniFormat);
    // Splitting on runs of commas and whitespace means "A.net, b.net" gives two lowercase hosts
    // and doubled separators leave no empty entries.
    QStringList hosts = IniText(ini, QStringLiteral("Network Setting/NoticeLinkHosts"), {})
                            .toLower()
                            .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    // The fallback hosts are each added once and skipped when empty.
    if (hosts.isEmpty())
        for (const QString& url : {AppInfo->EmergencyNoticeURL(), AppInfo->BaseURL()})
            if (const QString host = QUrl(url).host().toLower(); !host.isEmpty() && !hosts.contains(host))
                hosts << host;
    return hosts;
}

bool IsNoticeLink(const QString& url) {
    // The ini file is read again on each call.
    return IsWebAddress(url) && NoticeLinkHosts().contains(QUrl(url).host().toLower());
}

bool IsNoticeAddressAllowed(const QString& url) {
    // Only the scheme is checked; an empty address, as without a settings object, is refused.
    return QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

TfrmEmergencyPopup::TfrmEmergencyPopup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FOpenUrl([](const QString& url) { QDesktopServices::openUrl(QUrl(url)); }) {
    setObjectName(QStringLiteral("frmEmergencyPopup"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#frmEmergencyPopup { background: white; }"));
    setAttribute(Qt::WA_StyledBackground);

    // The notice document's texts are shown as they are, never as markup.
    FTitle = new QLabel(this);
    FTitle->setTextFormat(Qt::PlainText);
    FTitle->setObjectName(QStringLiteral("lbTitle"));
    FTitle->setStyleSheet(QStringLiteral("background-color: #E85555; color: white; font-weight: bold; "
                                         "padding-left: 12px;"));

    FMessage = new QLabel(this);
    FMessage->setTextFormat(Qt::PlainText);
    FMessage->setObjectName(QStringLiteral("lbMessage"));
    FMessage->setWordWrap(true);
    FMessage->setFixedWidth(kMessageWidth);
    FMessage->setStyleSheet(QStringLiteral("color: #333333; font-weight: bold;"));

    FArea = new QWidget(this);
    FArea->setObjectName(QStringLiteral("pnButtons"));
    FArea->setFixedSize(kAreaWidth, kAreaHeight);
    for (int i = 0; i < 3; ++i) {
        TButton& button = FButtons[static_cast<size_t>(i)];
        button.Label = new QLabel(FArea);
        button.Label->setTextFormat(Qt::PlainText);
        button.Label->setObjectName(QStringLiteral("lbBtn%1").arg(i + 1));
        button.Label->setAlignment(Qt::AlignCenter);
        button.Label->setCursor(Qt::PointingHandCursor);
        button.Label->installEventFilter(this);
        // Until a notice fills them, the buttons give results 1, 2 and 3 from left to right, so
        // the middle default equals kResultClose.
        button.Caption = QStringLiteral("취소");
        button.Result = i + 1;
        button.Label->setText(button.Caption);
        PaintButton(button, "#A7A7A7");
    }
    PlaceThreeButtons();

    tmCheckClose.setInterval(kCheckCloseMs);
    connect(&tmCheckClose, &QTimer::timeout, this, &TfrmEmergencyPopup::tmCheckCloseTimer);
    LayOut();
}

void TfrmEmergencyPopup::PlaceThreeButtons() {
    // With width 322 and gap 5, side = 312 / 3 = 104 and the buttons sit at x 0, 109 and 218; any
    // rounding remainder goes to the middle one.
    const int side = (kAreaWidth - 2 * kButtonGap) / 3;
    FButtons[0].Label->setGeometry(0, 0, side, kAreaHeight);
    FButtons[1].Label->setGeometry(side + kButtonGap, 0, kAreaWidth - 2 * side - 2 * kButtonGap, kAreaHeight);
    FButtons[2].Label->setGeometry(kAreaWidth - side, 0, side, kAreaHeight);
}

void TfrmEmergencyPopup::PaintButton(TButton& button, const char* color) {
    button.Label->setStyleSheet(
        QStringLiteral("background-color: %1; color: white; font-weight: bold;").arg(QLatin1String(color)));
}

void TfrmEmergencyPopup::FillButton(TButton& button, const nlohmann::ordered_json& element) {
    // An element that is not an object leaves the button as it was, including caption, link and
    // result from an earlier notice.
    if (!element.is_object())
        return;
    button.Caption = JsonPairText(element, "Btn_Nm");
    button.LandUrl = JsonPairText(element, "Land_Url");
    button.Result = LandingResult(JsonPairText(element, "Land_Ty"));
    button.Label->setText(button.Caption);
}

void TfrmEmergencyPopup::LayOut() {
    FTitle->setGeometry(0, 0, kPopupWidth, kTitleHeight);
    // At least one line high; heightForWidth gives the wrapped height at the fixed width.
    const int messageHeight =
        std::max(FMessage->fontMetrics().height(), FMessage->heightForWidth(kMessageWidth));
    FMessage->setGeometry((kPopupWidth - kMessageWidth) / 2, kTitleHeight + 2 * kPadding, kMessageWidth,
                          messageHeight);
    // QRect::bottom() is top + height − 1, hence the +1. Example: a 40-high message at y 64 ends
    // at 103, so the area starts at 124 and the popup is 182 high.
    const int areaTop = FMessage->geometry().bottom() + 1 + 2 * kPadding;
    FArea->move((kPopupWidth - kAreaWidth) / 2, areaTop);
    setFixedSize(kPopupWidth, areaTop + kAreaHeight + kPadding);
}

void TfrmEmergencyPopup::FillNotice(QWidget* Parent, const nlohmann::ordered_json& json) {
    const QString title = JsonPairText(json, "Title");
    FTitle->setText(title);
    FMessage->setText(JsonPairText(json, "Content"));
    PrintLog(5, QStringLiteral("EmergencyPopup.ShowNotice: ") + LogQuote(title));

    // Every notice starts from the three-button layout: a notice without a list of its own shows
    // the three buttons side by side, also after a notice that widened the middle one.
    for (TButton& button : FButtons)
        button.Label->setVisible(true);
    PlaceThreeButtons();
    const auto list = json.is_object() ? json.find("Btn_List") : json.end();
    // Without a non-empty "Btn_List" array, the buttons keep their current captions, links,
    // results and colours.
    if (json.is_object() && list != json.end() && list->is_array() && !list->empty()) {
        const size_t n = list->size();
        if (n == 3) {
            for (size_t i = 0; i < 3; ++i) {
                FillButton(FButtons[i], (*list)[i]);
                PaintButton(FButtons[i], "#A7A7A7");
            }
        } else if (n == 2) {
            // half = (322 − 10) / 2 = 156, so the right button starts at 166. The second entry
            // fills the right button, which is painted darker.
            const int half = (kAreaWidth - 10) / 2;
            FButtons[0].Label->setGeometry(0, 0, half, kAreaHeight);
            FButtons[2].Label->setGeometry(kAreaWidth - half, 0, half, kAreaHeight);
            FButtons[1].Label->setVisible(false);
            FillButton(FButtons[0], (*list)[0]);
            FillButton(FButtons[2], (*list)[1]);
            PaintButton(FButtons[0], "#A7A7A7");
            PaintButton(FButtons[2], "#484848");
        } else {
            FButtons[0].Label->setVisible(false);
            FButtons[2].Label->setVisible(false);
            FButtons[1].Label->setGeometry(0, 0, kAreaWidth, kAreaHeight);
            FillButton(FButtons[1], (*list)[0]);
            PaintButton(FButtons[1], "#888888");
        }
    }
    LayOut();
    if (Parent) {
        const QRect g = Parent->frameGeometry();
        move(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
    }
}

QCoro::Task<int> TfrmEmergencyPopup::ShowNotice(QWidget* Parent, const nlohmann::ordered_json& json) {
    FillNotice(Parent, json);
    // The close check starts before the wait, so an ended notice closes the popup even if nobody
    // answers it.
    tmCheckClose.start();
    return controls::AwaitDialog(this);
}

void TfrmEmergencyPopup::lbBtn1Click(int index) {
    const TButton& button = FButtons.at(static_cast<size_t>(index));
    if (!button.LandUrl.isEmpty()) {
        // A link outside the allowed hosts is only logged at level 3; the popup still closes with
        // the button's result.
        if (IsNoticeLink(button.LandUrl)) {
            if (FOpenUrl)
                FOpenUrl(button.LandUrl);
        } else {
            PrintLog(3, QStringLiteral("EmergencyPopup: not a web address of the allowed hosts - ") +
                            LogQuote(button.LandUrl));
        }
    }
    done(button.Result);
}

QCoro::Task<> TfrmEmergencyPopup::tmCheckCloseTimer() {
    // A tick while the fetch waits starts no second fetch.
    if (!FFetch || FChecking)
        co_return;
    FChecking = true;
    // The QPointer shows afterwards whether the popup was destroyed during the fetch; in that case
    // no member may be touched.
    const QPointer<TfrmEmergencyPopup> popup(this);
    const QString text = co_await FetchOnWorker(FFetch, FNoticeUrl);
    // The popup went with the desk's windows during the fetch.
    if (!popup)
        co_return;
    // FChecking is cleared before the checks below, so every early return still lets the next tick
    // fetch.
    FChecking = false;
    // A button (or the desk's end) closed the popup during the fetch: its result stands.
    if (!isVisible())
        co_return;
    const nlohmann::ordered_json document = ParseJson(text);
    QDateTime start;
    QDateTime end;
    // A failed fetch, unparsable text or missing times keep the popup open.
    if (document.is_discarded() || !ReadNoticeWindow(document, start, end))
        co_return;
    // The popup closes only strictly after the end time, and always with kResultContinue, never
    // closing the desk.
    if (platform::Now() > end)
        done(kResultContinue);
}

void TfrmEmergencyPopup::done(int result) {
    // Stopping the timer first keeps a pending tick from starting a fetch for a closed popup.
    tmCheckClose.stop();
    QDialog::done(result);
}

void TfrmEmergencyPopup::closeEvent(QCloseEvent* event) {
    tmCheckClose.stop();
    QDialog::closeEvent(event);
}

bool TfrmEmergencyPopup::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on one of the three labels counts as a click, and it is consumed;
    // other events go on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 3; ++i) {
            if (watched == FButtons[static_cast<size_t>(i)].Label) {
                lbBtn1Click(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

TEmergencyNoticeCheck::TEmergencyNoticeCheck(TfrmEmergencyPopup& popup, TNoticeHost host, TNoticeFetch fetch)
    : TEmergencyNoticeCheck([&popup]() -> TfrmEmergencyPopup& { return popup; }, std::move(host),
                            std::move(fetch)) {}

TEmergencyNoticeCheck::TEmergencyNoticeCheck(std::function<TfrmEmergencyPopup&()> popup, TNoticeHost host,
                                             TNoticeFetch fetch)
    : FPopup(std::move(popup)), FHost(std::move(host)), FFetch(std::move(fetch)) {}

QCoro::Task<> TEmergencyNoticeCheck::CheckEmergencyNotice() {
    const QString url = AppInfo ? AppInfo->EmergencyNoticeURL() : QString();
    // The refusal is logged only once per check object, but every call is refused while the
    // address is not https.
    if (!IsNoticeAddressAllowed(url)) {
        if (!FRefusalLogged)
            PrintLog(5, QStringLiteral("EmergencyNotice: refused, the notice is only fetched over https - ") +
                            LogQuote(url));
        FRefusalLogged = true;
        co_return;
    }
    if (FChecking)
        co_return;
    FChecking = true;
    // The guard is taken before the wait; after it, Current() tells whether this check may still
    // go on.
    const TSessionGuard guard = FLife.Guard(QStringLiteral("CheckEmergencyNotice"));
    const QString text = co_await FetchOnWorker(FFetch, url);
    if (!guard.Current())
        co_return;
    const nlohmann::ordered_json document = ParseJson(text);
    QDateTime start;
    QDateTime end;
    // A document without both times is not remembered: the next cycle examines it again.
    if (text.isEmpty() || text == FLastNoticeText || document.is_discarded() ||
        !ReadNoticeWindow(document, start, end)) {
        // An empty text, a text equal to the last one, unparsable JSON or missing times end the
        // check here and free it for the next cycle.
        FChecking = false;
        co_return;
    }
    // Examined once per run, whether shown or not.
    FLastNoticeText = text;
    const QDateTime now = platform::Now();
    // The window is half-open: the notice shows from the start second on, but not at the end
    // second; outside it nothing is shown.
    if (start <= now && now < end) {
        TfrmEmergencyPopup& popup = FPopup();
        // The popup's close check refetches the same address with the same fetch.
        popup.SetFetch(FFetch);
        popup.SetNoticeUrl(url);
        co_await ShowOpenNotice(document, guard);
        if (!guard.SessionAlive())
            co_return;
    }
    FChecking = false;
}

QCoro::Task<> TEmergencyNoticeCheck::ShowOpenNotice(const nlohmann::ordered_json& document,
                                                    const TSessionGuard& guard) {
    // Each host function is optional and is called only when given.
    if (FHost.ShowDimLayer)
        FHost.ShowDimLayer();
    if (FHost.CloseAllTray)
        FHost.CloseAllTray();
    FNoticeShowing = true;
    const int result = co_await FPopup().ShowNotice(FHost.Window, document);
    // This check (and the popup) went with the desk's windows: nothing is left to restore. The
    // owner's answer is taken in otherwise, also while the desk ends.
    if (!guard.SessionAlive())
        co_return;
    // The desk closes only for result 2, while the guard is still current and a closing function
    // is given; results 1, 3 and 0 continue.
    if (result == TfrmEmergencyPopup::kResultClose && guard.Current() && FHost.CloseDeskWithoutQuestion)
        FHost.CloseDeskWithoutQuestion();
    // The dim layer is hidden and the flag cleared whatever the answer was.
    if (FHost.HideDimLayer)
        FHost.HideDimLayer();
    FNoticeShowing = false;
}

} // namespace tav::alerts
