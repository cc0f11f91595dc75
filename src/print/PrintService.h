#pragma once

#include "print/PrintQueue.h"
#include "print/PrinterMonitor.h"
#include "print/PrinterThread.h"
#include "print/ReceiptComposer.h"

#include <QCoroTask>
#include <QObject>
#include <QSizeF>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

namespace tav {

class TSqliteDb;
class TPrintJournal;

// The desk's printing on port and spooler printers: the printer thread, the printer's state, the
// queue and the owner's print journal (a file of its own beside the owner's database, opened at
// login).
class TPrintService : public QObject {
    Q_OBJECT
public:
    explicit TPrintService(QObject* parent = nullptr);
    ~TPrintService() override;

    TPrinterThread& Thread() { return FThread; }
    TPrinterMonitor& Monitor() { return FMonitor; }
    TPrintQueue& Queue() { return FQueue; }
    TPrintJournal* Journal() const { return FJournal.get(); }

    // The printer the stored set-up describes (read at every job).
    static TPrinterChoice StoredChoice();
    // True when the stored set-up is a port printer, or a spooler printer and a spooler composer is
    // set: its prints go through the journal.
    bool PrintsThroughJournal() const;
    // Renders what a composition prints on the named spooler printer as PDF documents, one per
    // cut, on the printer's default paper (millimetres; empty when unknown). Set by the desk (the
    // rendering needs Qt Gui, which this library does not link).
    using TSpoolerCompose = std::function<std::vector<QByteArray>(
        const QString& printer, const QSizeF& paperMm, const std::function<void(TPrinterHandler&)>& compose)>;
    void SetSpoolerCompose(TSpoolerCompose compose) { FSpoolerCompose = std::move(compose); }

    // The owner's database folder: the journal's file lives there. Empty closes it.
    void OpenJournal(const QString& databaseFolder);
    void CloseJournal();

    // Both copies of an order; a copy printed before is marked "[재출력]".
    QCoro::Task<TPrintOutcome> PrintOrder(nlohmann::ordered_json order, TReceiptContext ctx, int reason);
    // A receipt of its own (day report, test print) as one copy.
    QCoro::Task<TPrintOutcome> PrintWhole(int reason, std::function<void(TPrinterHandler&)> compose);
    // True when the last try of a copy of the order failed.
    bool PrintFailed(const QString& tranId) const;
    // The copies of an order from the store, for copies left by an earlier run.
    std::optional<QByteArray> RecomposeFromStore(const TPrintJob& job, bool reprint) const;

Q_SIGNALS:
    // A copy of this order ended (its failed mark may have changed).
    void OrderPrintEnded(QString tranId);
    // A copy failed: the reason in Korean, for a tray note.
    void PrintFailure(QString tranId, QString reasonText);

private:
    quint8 LineFeed() const;
    // For a spooler printer: asks the spooler for its default paper on the spooler's thread and
    // remembers it for the printer's later compositions (a retry recomposed from the store).
    QCoro::Task<> LearnSpoolerPaper();
    // The copies of what `compose` prints, for the stored printer: port bytes split at the cuts, or
    // one PDF document per cut for a spooler printer, on the paper last learnt for it. `orderCopies`
    // names the first two copies customer and store.
    std::vector<TPrintCopy> CopiesFor(const std::function<void(TPrinterHandler&)>& compose,
                                      bool orderCopies) const;
    std::vector<TPrintCopy> OrderCopies(const nlohmann::ordered_json& order,
                                        const TReceiptContext& ctx) const;

    // In this order: the queue goes first, the thread (which waits for its last job) last.
    TPrinterThread FThread;
    TPrinterMonitor FMonitor;
    TPrintQueue FQueue;
    std::unique_ptr<TSqliteDb> FJournalDb;
    std::unique_ptr<TPrintJournal> FJournal;
    QString FJournalFile;
    TSpoolerCompose FSpoolerCompose;
    // The default paper of each spooler printer as the spooler last said it.
    std::map<QString, QSizeF> FSpoolerPaper;
};

} // namespace tav
