/*
 * TPrintService reads the stored print setting to choose a port or a spooler printer. It composes
 * copies either as port bytes, split at the first cut for orders, or as documents from
 * FSpoolerCompose using the paper size learnt for that spooler. It hands the copies to TPrintQueue
 * and turns the queue's copy ends into PrintFailure and OrderPrintEnded signals. The journal is
 * opened per database folder. RecomposeFromStore rebuilds the copies of resumed jobs from the
 * stored order document.
 */
#include "print/PrintService.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/TimeText.h"
#include "platform/Paths.h"
#include "print/ReceiptBytes.h"
#include "store/DBHandler.h"
#include "store/PrintJournal.h"
#include "store/Sqlite.h"

#include <QCoroFuture>
#include <QDir>
#include <QPointer>
#include <algorithm>

namespace tav {

TPrintService::TPrintService(QObject* parent)
    : QObject(parent), FMonitor(FThread, &TPrintService::StoredChoice), FQueue(FMonitor, FThread) {
    FQueue.SetRecompose(
        [this](const TPrintJob& job, bool reprint) { return RecomposeFromStore(job, reprint); });
    // Runs once per copy end. A failure is announced with the state's text, and copies of an order
    // also announce their end whether or not they printed.
    connect(&FQueue, &TPrintQueue::JobEnded, this,
            [this](qint64, const QString& tranId, bool printed, EPrinterState state) {
                if (!printed)
                    Q_EMIT PrintFailure(tranId, PrinterStateText(state));
                if (!tranId.isEmpty())
                    Q_EMIT OrderPrintEnded(tranId);
            });
}

TPrintService::~TPrintService() = default;

// Without AppInfo or a readable setting, the choice is empty. Spooler is set only for the driver
// print type, using the trimmed port text as the printer name.
TPrinterChoice TPrintService::StoredChoice() {
    TPrintSetting setting;
    if (!AppInfo || !AppInfo->GetPrintSetting(setting))
        return {};
    TPrinterChoice choice{true, PortTargetOf(setting), {}};
    if (setting.PrintType == static_cast<int>(TPrintType::ptDriver))
        choice.Spooler = setting.Port.trimmed();
    return choice;
}

bool TPrintService::PrintsThroughJournal() const {
    const TPrinterChoice choice = StoredChoice();
    // Spooler jobs go through the journal only when a composer is set.
    return choice.Port.has_value() || (!choice.Spooler.isEmpty() && FSpoolerCompose);
}

std::vector<TPrintCopy> TPrintService::CopiesFor(const std::function<void(TPrinterHandler&)>& compose,
                                                 bool orderCopies) const {
    const TPrinterChoice choice = StoredChoice();
    // Port bytes are also used when a spooler is chosen but no composer is set.
    if (choice.Port || choice.Spooler.isEmpty() || !FSpoolerCompose) {
        const QByteArray bytes = PortPrinterBytes(LineFeed(), compose);
        return orderCopies ? SplitAtFirstCut(bytes) : std::vector<TPrintCopy>{{TPrintJob::Whole, bytes}};
    }
    const auto paper = FSpoolerPaper.find(choice.Spooler);
    const std::vector<QByteArray> documents =
        FSpoolerCompose(choice.Spooler, paper == FSpoolerPaper.end() ? QSizeF() : paper->second, compose);
    std::vector<TPrintCopy> copies;
    for (const QByteArray& document : documents)
        copies.push_back({TPrintJob::Whole, document});
    // Exactly two documents are taken as customer and store copies; any other count leaves all of
    // them Whole.
    if (orderCopies && copies.size() == 2) {
        copies[0].Copy = TPrintJob::Customer;
        copies[1].Copy = TPrintJob::Store;
    }
    return copies;
}

std::vector<TPrintCopy> TPrintService::OrderCopies(const nlohmann::ordered_json& order,
                                                   const TReceiptContext& ctx) const {
    return CopiesFor([&](TPrinterHandler& printer) { PrintReceiptCopies(printer, order, ctx); }, true);
}

QCoro::Task<> TPrintService::LearnSpoolerPaper() {
    const TPrinterChoice choice = StoredChoice();
    // Paper is asked for only on the spooler path.
    if (choice.Port || choice.Spooler.isEmpty() || !FSpoolerCompose)
        co_return;
    const QPointer<TPrintService> self(this);
    QFuture<QSizeF> asked = FThread.Spooler().AskPaper(choice.Spooler);
    const QSizeF paper = co_await asked;
    // Unknown now (no answer): the size learnt before, if any, stays.
    if (self && !paper.isEmpty())
        FSpoolerPaper[choice.Spooler] = paper;
}

quint8 TPrintService::LineFeed() const {
    TPrintSetting setting;
    if (!AppInfo || !AppInfo->GetPrintSetting(setting))
        return 0;
    // Example: a stored 9 becomes 5, and -1 becomes 0. No setting gives 0.
    return static_cast<quint8>(std::clamp(setting.LineFeed, 0, 5));
}

void TPrintService::OpenJournal(const QString& databaseFolder) {
    const QString databaseFile =
        databaseFolder.isEmpty() ? QString() : QDir(databaseFolder).filePath(PrintJournalFileName());
    // The same file already open is left alone.
    if (databaseFile == FJournalFile && FJournal)
        return;
    // The old journal closes first, so an empty folder leaves no journal at all.
    CloseJournal();
    if (databaseFile.isEmpty())
        return;
    try {
        FJournalDb = OpenPrintJournalFile(databaseFile);
        platform::MakePrivateFile(databaseFile);
        FJournal = std::make_unique<TPrintJournal>(*FJournalDb);
        FJournalFile = databaseFile;
        // The queue is given the journal only after the file and journal are both built.
        FQueue.SetJournal(FJournal.get());
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("PrintService: the print journal cannot be opened: ") +
                        QString::fromLocal8Bit(e.what()));
        // On failure no journal stays, and the queue keeps jobs in memory.
        CloseJournal();
    }
}

void TPrintService::CloseJournal() {
    FQueue.SetJournal(nullptr);
    FJournal.reset();
    FJournalDb.reset();
    FJournalFile.clear();
}

QCoro::Task<TPrintOutcome> TPrintService::PrintOrder(nlohmann::ordered_json order, TReceiptContext ctx,
                                                     int reason) {
    if (FJournal) {
        try {
            // Each kind of copy of the order is marked as a reprint only if its last state was
            // printed or sent.
            for (const TPrintJob& last : FJournal->LastOfOrder(ctx.TranId)) {
                // Only what may have reached the paper makes the next print a reprint.
                const bool before = last.State == TPrintJob::Printed || last.State == TPrintJob::Sent;
                if (!before)
                    continue;
                (last.Copy == TPrintJob::Store ? ctx.ReprintStore : ctx.ReprintCustomer) = true;
            }
        } catch (const std::exception& e) {
            PrintLog(1, QStringLiteral("PrintService.PrintOrder: ") + QString::fromLocal8Bit(e.what()));
        }
    }
    const bool reprint = ctx.ReprintCustomer || ctx.ReprintStore;
    // A card print of an order that already reached the printer is journaled as a reprint.
    if (reprint && reason == TPrintJob::CardPrint)
        reason = TPrintJob::Reprint;
    const QPointer<TPrintService> self(this);
    QCoro::Task<> paper = LearnSpoolerPaper();
    co_await std::move(paper);
    if (!self)
        co_return TPrintOutcome{};
    // The copies are composed after the paper is learnt, so a new size applies to this print.
    QCoro::Task<TPrintOutcome> print = FQueue.Print(ctx.TranId, reason, OrderCopies(order, ctx));
    co_return co_await std::move(print);
}

QCoro::Task<TPrintOutcome> TPrintService::PrintWhole(int reason,
                                                     std::function<void(TPrinterHandler&)> compose) {
    const QPointer<TPrintService> self(this);
    QCoro::Task<> paper = LearnSpoolerPaper();
    co_await std::move(paper);
    if (!self)
        co_return TPrintOutcome{};
    QCoro::Task<TPrintOutcome> print = FQueue.Print(QString(), reason, CopiesFor(compose, false));
    co_return co_await std::move(print);
}

// True when any latest copy of the order failed. A journal error counts as false.
bool TPrintService::PrintFailed(const QString& tranId) const {
    if (!FJournal || tranId.isEmpty())
        return false;
    try {
        const std::vector<TPrintJob> last = FJournal->LastOfOrder(tranId);
        return std::any_of(last.begin(), last.end(),
                           [](const TPrintJob& job) { return job.State == TPrintJob::Failed; });
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("PrintService.PrintFailed: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// Jobs with no TranId, and orders missing from the store, give nullopt, which makes
// ResumeUnfinished drop them.
std::optional<QByteArray> TPrintService::RecomposeFromStore(const TPrintJob& job, bool reprint) const {
    if (job.TranId.isEmpty() || !DBHandler)
        return std::nullopt;
    try {
        const std::optional<TOrderRow> row = DBHandler->GetItem(job.TranId);
        if (!row)
            return std::nullopt;
        const nlohmann::ordered_json order = DBHandler->ReadDocument(job.TranId, row->JSON);
        if (!order.is_object())
            return std::nullopt;
        TReceiptContext ctx;
        ctx.TranId = job.TranId;
        ctx.ShopName = MediaIdToName(JsonPairText(order, "mediaid"));
        const QString utc = JsonPairText(order, "ordutc");
        // A bad timestamp leaves the date empty instead of stopping the copy.
        try {
            ctx.OrderDate = utc.isEmpty() ? QDateTime() : IsoUtcToLocal(utc);
        } catch (const std::exception&) {
            ctx.OrderDate = QDateTime();
        }
        ctx.ActiveDomain = AppInfo ? AppInfo->UserInfo().ActiveDomain() : QString();
        // Both flags get the same value, since only the copy matching job.Copy is kept.
        ctx.ReprintCustomer = reprint;
        ctx.ReprintStore = reprint;
        // Returns the composed copy of the same kind. When there is none of that kind, the result
        // is nullopt.
        for (const TPrintCopy& copy : OrderCopies(order, ctx))
            if (copy.Copy == job.Copy)
                return copy.Bytes;
        return std::nullopt;
    } catch (const std::exception& e) {
        PrintLog(1, QStringLiteral("PrintService.RecomposeFromStore: ") + QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
}

} // namespace tav
