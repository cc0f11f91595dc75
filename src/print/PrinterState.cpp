/*
 * Gives each printer state a stable key and a text for the owner, both from one table. It also
 * reduces what a spooler says of a queue to a single state. RowOf and PrinterStateFromKey search
 * the table in order, and a state or key that is not there falls back to Unknown.
 * SpoolerPrinterState classifies each reason with ReasonState and keeps the heaviest one by
 * Weight. It then reports a stopped queue, or one that refuses jobs, as Offline unless a fault
 * already says more.
 */
#include "print/PrinterState.h"

#include <QStringList>
#include <array>
#include <utility>

namespace tav {

namespace {
// One row per state: the key is for the log and the journal, the text is what the owner sees.
struct TStateRow {
    EPrinterState State;
    const char* Key;
    const char16_t* Text;
};
// Unknown must stay the first row, because RowOf falls back to kStates[0].
constexpr std::array<TStateRow, 10> kStates{{
    {EPrinterState::Unknown, "unknown", u"상태 알 수 없음"},
    {EPrinterState::Ready, "ready", u"정상"},
    {EPrinterState::PaperNearEnd, "paper-near-end", u"프린터 용지가 얼마 남지 않았습니다."},
    {EPrinterState::PaperEnd, "paper-end", u"프린터 용지가 없습니다."},
    {EPrinterState::CoverOpen, "cover-open", u"프린터 덮개가 열려 있습니다."},
    {EPrinterState::Offline, "offline", u"프린터가 꺼져 있거나 연결되지 않았습니다."},
    {EPrinterState::Error, "error", u"프린터에 오류가 있습니다."},
    {EPrinterState::NoStatusSupport, "no-status", u"상태 알 수 없음 (상태를 알려주지 않는 프린터)"},
    {EPrinterState::NotConfigured, "not-configured", u"프린터가 설정되지 않았습니다."},
    {EPrinterState::NoPermission, "no-permission", u"프린터 포트를 열 권한이 없습니다. (dialout / lp 그룹)"},
}};

const TStateRow& RowOf(EPrinterState state) {
    for (const TStateRow& row : kStates)
        if (row.State == state)
            return row;
    // A state with no row gets the Unknown row's key and text.
    return kStates[0];
}
} // namespace

QString PrinterStateText(EPrinterState state) {
    return QString::fromUtf16(RowOf(state).Text);
}

QString PrinterStateKey(EPrinterState state) {
    return QString::fromLatin1(RowOf(state).Key);
}

EPrinterState PrinterStateFromKey(const QString& key) {
    for (const TStateRow& row : kStates)
        if (key == QLatin1String(row.Key))
            return row.State;
    // The comparison is case-sensitive, so a misspelled, differently cased or empty key reads as
    // Unknown.
    return EPrinterState::Unknown;
}

namespace {
// What one state reason says; Ready when it says nothing that keeps a receipt from the paper.
EPrinterState ReasonState(QString reason) {
    // A reason without one of the three suffixes counts as a fault, so an unlisted bare reason
    // gives Error. Only the first matching suffix is chopped. For example, "media-low-warning"
    // sets fault to false, is chopped to "media-low" and gives PaperNearEnd, while
    // "toner-low-report" matches no name and, not being a fault, gives Ready.
    bool fault = true;
    for (const QLatin1String suffix :
         {QLatin1String("-error"), QLatin1String("-warning"), QLatin1String("-report")}) {
        if (reason.endsWith(suffix)) {
            fault = suffix == QLatin1String("-error");
            reason.chop(suffix.size());
            break;
        }
    }
    // Named reasons are checked before the fault flag, so "media-empty-report" still gives
    // PaperEnd.
    if (reason == QLatin1String("media-empty") || reason == QLatin1String("media-needed"))
        return EPrinterState::PaperEnd;
    if (reason == QLatin1String("media-low"))
        return EPrinterState::PaperNearEnd;
    if (reason == QLatin1String("door-open") || reason == QLatin1String("cover-open") ||
        reason == QLatin1String("interlock-open"))
        return EPrinterState::CoverOpen;
    if (reason == QLatin1String("offline") || reason == QLatin1String("shutdown") ||
        reason == QLatin1String("paused") || reason == QLatin1String("timed-out") ||
        reason == QLatin1String("connecting-to-device"))
        return EPrinterState::Offline;
    if (reason.isEmpty() || reason == QLatin1String("none") || !fault)
        return EPrinterState::Ready;
    return EPrinterState::Error;
}

// Which of two states the owner hears of: the one that keeps the paper back most plainly.
int Weight(EPrinterState state) {
    switch (state) {
    case EPrinterState::PaperEnd:
        return 5;
    case EPrinterState::CoverOpen:
        return 4;
    case EPrinterState::Offline:
        return 3;
    case EPrinterState::Error:
        return 2;
    case EPrinterState::PaperNearEnd:
        return 1;
    default:
        return 0;
    }
}
} // namespace

EPrinterState SpoolerPrinterState(bool stopped, bool accepting, const QStringList& reasons) {
    // Starting at Ready (weight 0) makes an empty list give Ready, and a tie keeps the earlier
    // reason. For {"media-low-warning", "cover-open-error"}, the state goes from PaperNearEnd (1)
    // to CoverOpen (4).
    EPrinterState state = EPrinterState::Ready;
    for (const QString& reason : reasons) {
        const EPrinterState said = ReasonState(reason.trimmed());
        if (Weight(said) > Weight(state))
            state = said;
    }
    // A stopped queue, or one that refuses jobs, prints nothing whatever its reasons say.
    if ((stopped || !accepting) && PrinterAcceptsJobs(state))
        return EPrinterState::Offline;
    // A fault state is returned unchanged even for a stopped queue, since it names the cause more
    // plainly than Offline.
    return state;
}

bool PrinterAcceptsJobs(EPrinterState state) {
    // PaperNearEnd still takes jobs. Unknown, NotConfigured and NoPermission do not.
    return state == EPrinterState::Ready || state == EPrinterState::PaperNearEnd ||
           state == EPrinterState::NoStatusSupport;
}

bool IsPrinterFault(EPrinterState state) {
    // Unknown, NotConfigured and NoStatusSupport are neither faults nor ready.
    return state == EPrinterState::PaperEnd || state == EPrinterState::CoverOpen ||
           state == EPrinterState::Offline || state == EPrinterState::Error ||
           state == EPrinterState::NoPermission;
}

} // namespace tav
