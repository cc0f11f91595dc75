/*
 * Runs CUPS requests from a one-thread pool and returns futures for printing a PDF, asking a
 * printer's state, listing queues and asking a printer's default paper. Each task opens its own
 * connection through Connect, sends IPP requests through the dynamically loaded library behind
 * Cups(), and closes everything through the unique_ptr deleters. Because the pool has one thread,
 * tasks run one at a time in submission order. Run submits a job and polls it until it ends, the
 * time limit passes or the owner is being destroyed. It then reads the printer's state and reasons
 * to explain the outcome, and cancels a job that did not finish.
 */
#include "print/SpoolerJobs.h"

#include "core/DiagnosticLog.h"
#include "print/CupsLibrary.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

namespace tav {

namespace {

struct THttpClose {
    // Lets unique_ptr close the connection through the loaded library on every return path.
    void operator()(http_t* http) const { Cups().httpClose(http); }
};
struct TIppDelete {
    void operator()(ipp_t* ipp) const { Cups().ippDelete(ipp); }
};
using THttp = std::unique_ptr<http_t, THttpClose>;
using TIpp = std::unique_ptr<ipp_t, TIppDelete>;

constexpr int kConnectLimitMs = 5000;

// When the library did not load, the loader's error is reported instead of asking the library.
QString LastError() {
    if (!Cups().IsLoaded())
        return Cups().Error();
    return QString::fromUtf8(Cups().cupsLastErrorString());
}

// Gives up an exchange the scheduler leaves unanswered past the connection's limit.
int GiveUp(http_t*, void*) {
    // libcups calls this when an exchange passes the timeout. Returning 0 makes it give up instead
    // of waiting longer.
    return 0;
}

// A connection of this job's own to the scheduler CUPS_SERVER (or the client configuration) names.
// A scheduler that takes the connection and never answers (restarting, or stuck on a network
// queue) holds an exchange at most kAnswerLimitMs.
THttp Connect() {
    if (!Cups().IsLoaded())
        return THttp(); // why is the library's error (LastError)
    // Read the server again: the thread outlives a change of CUPS_SERVER (tests, a new session).
    Cups().cupsSetServer(nullptr);
    THttp http(Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC,
                                   Cups().cupsEncryption(), 1, kConnectLimitMs, nullptr));
    if (http)
        Cups().httpSetTimeout(http.get(), TSpoolerJobs::kAnswerLimitMs / 1000.0, &GiveUp, nullptr);
    return http;
}

// A media name as the spooler gives it (PWG "iso_a4_210x297mm", "om_r80_80x200mm", or a legacy
// or PPD name) as width and length in millimetres; empty when it names no size.
QSizeF PaperOf(const char* media) {
    if (!media || !*media)
        return {};
    // The name is tried as a PWG name first, then as a legacy name, then as a PPD name.
    const pwg_media_t* pwg = Cups().pwgMediaForPWG(media);
    if (!pwg)
        pwg = Cups().pwgMediaForLegacy(media);
    if (!pwg)
        pwg = Cups().pwgMediaForPPD(media);
    if (!pwg || pwg->width <= 0 || pwg->length <= 0)
        return {};
    // libcups gives sizes in hundredths of a millimetre. Example: 21000 by 29700 gives 210 by 297
    // mm.
    return QSizeF(pwg->width / 100.0, pwg->length / 100.0);
}

QSizeF MediaDefault(ipp_attribute_t* attr) {
    return attr ? PaperOf(Cups().ippGetString(attr, 0, nullptr)) : QSizeF();
}

QByteArray PrinterUri(const QString& printer) {
    char uri[HTTP_MAX_URI];
    Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                            Cups().ippPort(), "/printers/%s", printer.toUtf8().constData());
    return QByteArray(uri);
}

QStringList Keywords(ipp_t* response, const char* name) {
    QStringList words;
    ipp_attribute_t* attr = Cups().ippFindAttribute(response, name, IPP_TAG_KEYWORD);
    for (int i = 0; attr && i < Cups().ippGetCount(attr); ++i)
        words << QString::fromUtf8(Cups().ippGetString(attr, i, nullptr));
    return words;
}

struct TPrinterFacts {
    bool Known = false;
    EPrinterState State = EPrinterState::Offline;
    QStringList Reasons;
};

TPrinterFacts AskPrinter(http_t* http, const QString& printer) {
    TPrinterFacts facts;
    ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        PrinterUri(printer).constData());
    static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                          "printer-is-accepting-jobs"};
    Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                         kWanted);
    const TIpp response(Cups().cupsDoRequest(http, request, "/"));
    // cupsDoRequest consumes the request either way. Any status above "OK, conflicting" counts as
    // a failure, which leaves Known false and the state Offline.
    if (!response || Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        PrintLog(1, QStringLiteral("SpoolerJobs: %1 cannot be asked: %2").arg(printer, LastError()));
        return facts;
    }
    facts.Known = true;
    const int state =
        Cups().ippGetInteger(Cups().ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM), 0);
    ipp_attribute_t* accepting =
        Cups().ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    facts.Reasons = Keywords(response.get(), "printer-state-reasons");
    // A reply without "printer-is-accepting-jobs" is treated as accepting.
    facts.State = SpoolerPrinterState(state == IPP_PSTATE_STOPPED,
                                      !accepting || Cups().ippGetBoolean(accepting, 0), facts.Reasons);
    return facts;
}

// The job's state (IPP_JSTATE_...), 0 when it cannot be read.
int JobState(http_t* http, int jobId) {
    ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                            Cups().ippPort(), "/jobs/%d", jobId);
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                        "job-state");
    const TIpp response(Cups().cupsDoRequest(http, request, "/"));
    if (!response || Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return 0;
    return Cups().ippGetInteger(Cups().ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM), 0);
}

bool Submit(http_t* http, const QString& printer, const QByteArray& pdf, int* jobId) {
    const QByteArray name = printer.toUtf8();
    *jobId =
        Cups().cupsCreateJob(http, name.constData(), kSpoolerDocumentTitle.toUtf8().constData(), 0, nullptr);
    // jobId is written before the document is sent, so a job created but not filled stays known to
    // Run, which cancels it.
    if (*jobId <= 0)
        return false;
    if (Cups().cupsStartDocument(http, name.constData(), *jobId, "receipt.pdf", CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE ||
        Cups().cupsWriteRequestData(http, pdf.constData(), static_cast<size_t>(pdf.size())) !=
            HTTP_STATUS_CONTINUE) {
        // The document request is finished even on failure, so the connection is not left in the
        // middle of a request.
        Cups().cupsFinishDocument(http, name.constData());
        return false;
    }
    return Cups().cupsFinishDocument(http, name.constData()) <= IPP_STATUS_OK_CONFLICTING;
}

TSpoolerQueues ListQueuesOn(http_t* http) {
    TSpoolerQueues list;
    list.Reached = true;
    ipp_t* request = Cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kWanted[] = {"printer-name", "media-default"};
    Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                         kWanted);
    const TIpp response(Cups().cupsDoRequest(http, request, "/"));
    // "Not found" is the answer of a spooler without print queues.
    if (Cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        // An empty spooler still counts as an answer, with no queues.
        list.Answered = true;
        return list;
    }
    if (!response || Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        PrintLog(1, QStringLiteral("SpoolerJobs: the print queues cannot be listed: ") + LastError());
        return list;
    }
    list.Answered = true;
    // One group of attributes per queue, parted by separators (attributes without a name).
    TSpoolerQueue queue;
    // Stores the collected queue only if it had a name, then starts a fresh one for the next
    // group.
    const auto take = [&list, &queue] {
        if (!queue.Name.isEmpty())
            list.Queues.push_back(queue);
        queue = {};
    };
    for (ipp_attribute_t* attr = Cups().ippFirstAttribute(response.get()); attr;
         attr = Cups().ippNextAttribute(response.get())) {
        const char* name = Cups().ippGetName(attr);
        if (!name) {
            // A separator closes the group before it.
            take();
            continue;
        }
        // Only printer-group attributes belong to a queue.
        if (Cups().ippGetGroupTag(attr) != IPP_TAG_PRINTER)
            continue;
        if (qstrcmp(name, "printer-name") == 0)
            queue.Name = QString::fromUtf8(Cups().ippGetString(attr, 0, nullptr));
        else if (qstrcmp(name, "media-default") == 0)
            queue.PaperMm = MediaDefault(attr);
    }
    // The last group has no separator after it, so it is stored here.
    take();
    return list;
}

QSizeF PaperOn(http_t* http, const QString& printer) {
    ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        PrinterUri(printer).constData());
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                        "media-default");
    const TIpp response(Cups().cupsDoRequest(http, request, "/"));
    if (!response || Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        PrintLog(
            1, QStringLiteral("SpoolerJobs: the paper of %1 cannot be asked: %2").arg(printer, LastError()));
        return {};
    }
    // IPP_TAG_ZERO accepts the attribute with any value tag.
    return MediaDefault(Cups().ippFindAttribute(response.get(), "media-default", IPP_TAG_ZERO));
}

} // namespace

TSpoolerJobs::TSpoolerJobs(int limitMs) : FLimitMs(limitMs) {
    // One thread serialises every spooler exchange. An expiry of -1 keeps that thread alive
    // between tasks instead of letting it expire.
    FPool.setMaxThreadCount(1);
    FPool.setExpiryTimeout(-1);
}

TSpoolerJobs::~TSpoolerJobs() {
    // Setting FEnding first makes a running Run stop polling. waitForDone then blocks until queued
    // and running tasks have returned, which Print's tasks need because they use this object.
    FEnding = true;
    FPool.waitForDone();
}

QFuture<TSpoolerJobResult> TSpoolerJobs::Print(QString printer, QByteArray pdf) {
    // printer and pdf are captured by value, so the caller's copies may change or go away once the
    // call returns.
    return QtConcurrent::run(&FPool, [this, printer, pdf] { return Run(printer, pdf); });
}

QFuture<EPrinterState> TSpoolerJobs::AskState(QString printer) {
    return QtConcurrent::run(&FPool, [printer] {
        // Each request opens and closes its own connection.
        const THttp http = Connect();
        if (!http) {
            PrintLog(1, QStringLiteral("SpoolerJobs: no connection to the spooler: ") + LastError());
            return EPrinterState::Offline;
        }
        return AskPrinter(http.get(), printer).State;
    });
}

QFuture<TSpoolerQueues> TSpoolerJobs::ListQueues() {
    return QtConcurrent::run(&FPool, [] {
        const THttp http = Connect();
        if (!http) {
            PrintLog(3, QStringLiteral("SpoolerJobs: no spooler to list print queues of: ") + LastError());
            return TSpoolerQueues{};
        }
        return ListQueuesOn(http.get());
    });
}

QFuture<QSizeF> TSpoolerJobs::AskPaper(QString printer) {
    return QtConcurrent::run(&FPool, [printer] {
        const THttp http = Connect();
        if (!http) {
            PrintLog(1, QStringLiteral("SpoolerJobs: no connection to the spooler: ") + LastError());
            return QSizeF();
        }
        return PaperOn(http.get(), printer);
    });
}

// Order: connect, submit, poll the job, ask the printer, then cancel if needed. The printer's
// state is read after polling so that its reasons explain the outcome.
TSpoolerJobResult TSpoolerJobs::Run(const QString& printer, const QByteArray& pdf) {
    TSpoolerJobResult result;
    const THttp http = Connect();
    if (!http) {
        PrintLog(1, QStringLiteral("SpoolerJobs: no connection to the spooler: ") + LastError());
        result.State = EPrinterState::Offline;
        return result;
    }
    if (!Submit(http.get(), printer, pdf, &result.JobId)) {
        PrintLog(1, QStringLiteral("SpoolerJobs: %1 did not take the receipt: %2").arg(printer, LastError()));
        // The printer is asked why it refused. Its own state is reported only when it answered and
        // is not accepting jobs; anything else counts as Offline.
        const TPrinterFacts facts = AskPrinter(http.get(), printer);
        result.Reasons = facts.Reasons;
        // A printer that takes no jobs although it says nothing against them is still not usable.
        result.State = facts.Known && !PrinterAcceptsJobs(facts.State) ? facts.State : EPrinterState::Offline;
        // A job created before the failure is cancelled so that it does not print later.
        if (result.JobId > 0)
            Cups().cupsCancelJob2(http.get(), printer.toUtf8().constData(), result.JobId, 0);
        return result;
    }
    QElapsedTimer waited;
    waited.start();
    int state = 0;
    for (;;) {
        // Polls every kFollowStepMs. A stopped job ends the loop as well, but it is not treated as
        // finished or failed below, so it is cancelled.
        state = JobState(http.get(), result.JobId);
        const bool ended = state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_CANCELED ||
                           state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_STOPPED;
        if (ended || FEnding || waited.elapsed() >= FLimitMs)
            break;
        QThread::msleep(kFollowStepMs);
    }
    const TPrinterFacts facts = AskPrinter(http.get(), printer);
    result.Reasons = facts.Reasons;
    // A printed job reports the printer's state unless that state is a fault, in which case it
    // reports Ready.
    if (state == IPP_JSTATE_COMPLETED) {
        result.Printed = true;
        result.State = facts.Known && !IsPrinterFault(facts.State) ? facts.State : EPrinterState::Ready;
        return result;
    }
    const bool ended = state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
    // The desk is ending: a job already printing is left to end; one still waiting is taken back
    // (its journal row stays "sent", and the owner is asked after the next login).
    const bool printing = state == IPP_JSTATE_PROCESSING;
    // Jobs that were cancelled or aborted need no cancel. Jobs still pending, stopped or
    // unreadable are cancelled. Example: a pending job at the time limit is cancelled, and the
    // result is Offline unless the printer reports a fault.
    if (!ended && !(FEnding && printing)) {
        if (Cups().cupsCancelJob2(http.get(), printer.toUtf8().constData(), result.JobId, 0) >
            IPP_STATUS_OK_CONFLICTING)
            PrintLog(1, QStringLiteral("SpoolerJobs: job %1 on %2 could not be cancelled: %3")
                            .arg(result.JobId)
                            .arg(printer, LastError()));
        else
            result.Cancelled = true;
    }
    // Why it did not print: the printer's own reasons, else a printer that did not take it in time.
    result.State = facts.Known && IsPrinterFault(facts.State) ? facts.State
                   : ended                                    ? EPrinterState::Error
                                                              : EPrinterState::Offline;
    // Every unprinted job is logged with its IPP state number and the printer's reasons.
    PrintLog(1, QStringLiteral("SpoolerJobs: job %1 on %2 not printed (state %3, reasons %4)%5")
                    .arg(result.JobId)
                    .arg(printer)
                    .arg(state)
                    .arg(result.Reasons.join(QLatin1Char(',')),
                         result.Cancelled ? QStringLiteral(", cancelled") : QString()));
    return result;
}

} // namespace tav
