#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tav {

// What the receipt printer says about itself, as the desk shows and records it.
enum class EPrinterState {
    Unknown,         // not asked yet
    Ready,           // on line, paper in
    PaperNearEnd,    // on line, the roll is almost used up
    PaperEnd,        // no paper
    CoverOpen,       // the cover is open
    Offline,         // switched off, unplugged, or answering no more
    Error,           // the printer reports an error of its own (cutter, head, ...)
    NoStatusSupport, // the printer never answers status questions: printed when every byte was written
    NotConfigured,   // no printer is set up
    NoPermission,    // the port exists but this user may not open it
};

// Korean text for the owner (tray note, settings row, journal's reason).
QString PrinterStateText(EPrinterState state);
// True when a job may be sent now: the printer said it is ready, or it cannot say.
bool PrinterAcceptsJobs(EPrinterState state);
// True when the printer reports a fault that keeps a receipt from the paper.
bool IsPrinterFault(EPrinterState state);
// A short stable name for the log and the journal ("paper-end", ...).
QString PrinterStateKey(EPrinterState state);
EPrinterState PrinterStateFromKey(const QString& key);
// A spooler printer's state from what the spooler says of it: stopped (paused by hand or by a
// fault), accepting jobs, and its state reasons ("media-empty-error", "offline-report", ...).
EPrinterState SpoolerPrinterState(bool stopped, bool accepting, const QStringList& reasons);

} // namespace tav

Q_DECLARE_METATYPE(tav::EPrinterState)
