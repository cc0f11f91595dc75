#pragma once

#include "print/PrinterState.h"

#include <QByteArray>
#include <QFuture>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <vector>

namespace tav {

// The document title the spooler's queue shows for a receipt.
inline const QString kSpoolerDocumentTitle = QStringLiteral("모락 영수증");

// How a receipt given to the spooler ended.
struct TSpoolerJobResult {
    int JobId = 0;          // 0 when the spooler did not take the job
    bool Printed = false;   // the spooler says the job completed
    bool Cancelled = false; // cancelled here: stopped, or still not printed at the limit
    EPrinterState State = EPrinterState::Unknown; // the printer's state at the end
    QStringList Reasons;                          // the printer's state reasons, as the spooler gives them
};

// A print queue as the spooler lists it.
struct TSpoolerQueue {
    QString Name;
    QSizeF PaperMm; // its default paper in millimetres; empty when the spooler names none
};

// The spooler's print queues, in its order.
struct TSpoolerQueues {
    bool Reached = false;  // a connection to the spooler was made
    bool Answered = false; // and it answered the question
    std::vector<TSpoolerQueue> Queues;
};

// Receipts on spooler (CUPS) printers, off the user-interface thread: a PDF document is submitted
// through libcups and its job followed until it completed, stopped, was cancelled or aborted, at
// most `limitMs`. A job not printed by then (or stopped) is cancelled before it counts as failed,
// so that a queue resumed later cannot print it a second time beside its retry. One thread of its
// own: a job that waits for its printer never holds up the port printer's questions.
class TSpoolerJobs {
public:
    static constexpr int kJobLimitMs = 60000;
    static constexpr int kFollowStepMs = 200;
    // How long one exchange with the spooler may stay unanswered before libcups gives it up.
    static constexpr int kAnswerLimitMs = 10000;

    explicit TSpoolerJobs(int limitMs = kJobLimitMs);
    ~TSpoolerJobs();
    TSpoolerJobs(const TSpoolerJobs&) = delete;
    TSpoolerJobs& operator=(const TSpoolerJobs&) = delete;

    void SetJobLimit(int limitMs) { FLimitMs = limitMs; }
    int JobLimit() const { return FLimitMs; }

    // Submits `pdf` to the printer and follows the job to its end.
    QFuture<TSpoolerJobResult> Print(QString printer, QByteArray pdf);
    // The printer's state as the spooler reports it.
    QFuture<EPrinterState> AskState(QString printer);
    // Every print queue with its default paper.
    QFuture<TSpoolerQueues> ListQueues();
    // The printer's default paper in millimetres; empty when it is unknown or the spooler does not
    // answer.
    QFuture<QSizeF> AskPaper(QString printer);

private:
    TSpoolerJobResult Run(const QString& printer, const QByteArray& pdf);

    QThreadPool FPool;
    std::atomic<int> FLimitMs;
    std::atomic<bool> FEnding{false};
};

} // namespace tav
