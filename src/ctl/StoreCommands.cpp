/*
 * Backs the support commands that read an owner's order database: orders lists orders in a date
 * range, report rebuilds a day's sales report, and db-check inspects the database file. Orders and
 * report open the store read-only through WithOwnerStore, using a cipher prefix from
 * StoreKeyPrefix. StoreKeyPrefix refuses another account's file unless --key-prefix is given.
 * db-check reads the file without a prefix. Each command reads all its options before
 * CheckArguments and returns 2 for usage problems, 1 for unreadable data and 0 otherwise.
 */
#include "ctl/StoreCommands.h"

#include "core/AppInfo.h"
#include "ctl/CommandLine.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "print/DayReportReceipt.h"
#include "print/EscPosHandler.h"
#include "store/DBHandler.h"
#include "store/DatabaseCheck.h"
#include "store/OrderReport.h"
#include "store/OrderStatus.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <functional>
#include <optional>
#include <qplatformdefs.h>
#include <unistd.h>

namespace tav::ctl {

// The key prefix of this installation, as the desk reads it from "Pref.ini" beside the programs.
QString InstalledKeyPrefix() {
    QSettings ini(QDir(platform::ProgramFolder()).filePath(QStringLiteral("Pref.ini")), QSettings::IniFormat);
    const QString prefix = ini.value(QStringLiteral("Security/AuthKeyPrefix")).toString();
    // A missing file, a missing key or an empty value all fall back to the default prefix.
    return prefix.isEmpty() ? TAppInfo::DefaultAuthKeyPrefix() : prefix;
}

bool ValidOwner(const QString& owner) {
    return TDBHandler::IsValidOwnerNumber(owner);
}

std::optional<QString> StoreKeyPrefix(const QString& owner, const std::optional<QString>& given,
                                      Output& out) {
    // A given prefix is used as is, even when empty, and it skips the ownership check.
    if (given)
        return *given;
    QT_STATBUF file;
    const QByteArray path =
        QFile::encodeName(TDBHandler::DatabaseFolder(owner) + TDBHandler::DatabaseFileName());
    // When stat fails, for example because there is no file yet, the check is skipped and the
    // installed prefix is used. Only a file owned by a different effective user is refused.
    if (QT_STAT(path.constData(), &file) == 0 && file.st_uid != ::geteuid()) {
        out.err << "Tavctl: the order database of owner " << owner
                << " belongs to another account; its orders are read only with its cipher prefix "
                   "(--key-prefix P)\n";
        return std::nullopt;
    }
    return InstalledKeyPrefix();
}

namespace {

const QString kOrdersUsage =
    QStringLiteral("orders --owner N [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv] [--key-prefix P]");
const QString kCheckUsage = QStringLiteral("db-check --owner N");
const QString kReportUsage =
    QStringLiteral("report --owner N --day YYYY-MM-DD [--shop ID] [--csv] [--key-prefix P]");

// An absent option gives nullopt and leaves `ok` alone. A present one that fails yyyy-MM-dd clears
// `ok`, and since `ok` is only ever ANDed it stays cleared for later calls.
std::optional<QDate> DateOption(const std::optional<QString>& text, bool& ok) {
    if (!text)
        return std::nullopt;
    const QDate date = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    ok = ok && date.isValid();
    return date;
}

// The owner's database as support reads it: no maintenance, no writes.
TDBHandler::TOptions ReadOnlyOptions(const QString& owner, const QString& keyPrefix) {
    TDBHandler::TOptions options;
    options.UserNumber = owner;
    options.KeyPrefix = keyPrefix;
    options.Mode = TDBHandler::TOpenMode::ReadOnly;
    return options;
}

// Runs `use` on the owner's store opened read-only with the cipher prefix this account may use:
// 2 when the prefix is refused, 1 when the store cannot be read.
int WithOwnerStore(const QString& owner, const std::optional<QString>& keyPrefix, Output& out,
                   const std::function<int(TDBHandler&)>& use) {
    const auto prefix = StoreKeyPrefix(owner, keyPrefix, out);
    if (!prefix)
        return 2;
    // Both opening the store and `use` itself run inside the try block, so an exception from
    // either becomes code 1 with its message on err.
    try {
        TDBHandler db(ReadOnlyOptions(owner, *prefix));
        return use(db);
    } catch (const std::exception& error) {
        out.err << "Tavctl: " << QString::fromUtf8(error.what()) << "\n";
        return 1;
    }
}

int RunOrders(Arguments& args, Output& out) {
    const auto owner = args.option(QStringLiteral("owner"));
    const auto fromText = args.option(QStringLiteral("from"));
    const auto toText = args.option(QStringLiteral("to"));
    const bool csv = args.flag(QStringLiteral("csv"));
    const auto keyPrefix = args.option(QStringLiteral("key-prefix"));
    if (!CheckArguments(args, out, kOrdersUsage, 0))
        return 2;
    bool datesOk = true;
    const auto from = DateOption(fromText, datesOk);
    const auto to = DateOption(toText, datesOk);
    // A missing --from or --to is accepted and passed on as nullopt; only a malformed date fails
    // here.
    if (!owner || !ValidOwner(*owner) || !datesOk) {
        out.err << "Tavctl: an owner number and dates as YYYY-MM-DD are needed\nusage: Tavctl "
                << kOrdersUsage << "\n";
        return 2;
    }
    return WithOwnerStore(*owner, keyPrefix, out, [&](TDBHandler& db) {
        const auto lines = OrderReport(db, from, to);
        if (csv) {
            // The CSV starts with a U+FEFF byte-order mark and the header record, followed by one
            // record per order.
            out.out << QChar(0xFEFF) << CsvRecord(OrderReportHeader());
            for (const TOrderReportLine& line : lines)
                out.out << CsvRecord(OrderReportFields(line));
            return 0;
        }
        // An empty state time prints as "-" so that the columns stay separated.
        for (const TOrderReportLine& line : lines)
            out.out << line.TranId << "  " << line.OrderDateTime << "  " << line.StatusText << "("
                    << line.Status << ")  "
                    << (line.StateTime.isEmpty() ? QStringLiteral("-") : line.StateTime) << "  "
                    << line.MediaId << "  " << WonText(line.Amount) << "  " << line.Menu << "\n";
        out.out << lines.size() << " order(s)\n";
        return 0;
    });
}

// The day report as the receipt printer would print it, or as the spreadsheet the desk saves.
int RunReport(Arguments& args, Output& out) {
    const auto owner = args.option(QStringLiteral("owner"));
    const auto dayText = args.option(QStringLiteral("day"));
    // An absent --shop becomes the empty string, which is passed on as is to the report, its CSV
    // and its printout.
    const QString shop = args.option(QStringLiteral("shop")).value_or(QString());
    const bool csv = args.flag(QStringLiteral("csv"));
    const auto keyPrefix = args.option(QStringLiteral("key-prefix"));
    if (!CheckArguments(args, out, kReportUsage, 0))
        return 2;
    // dayOk starts from whether --day was given, so unlike the dates of orders, a missing day is
    // an error.
    bool dayOk = dayText.has_value();
    const auto day = DateOption(dayText, dayOk);
    if (!owner || !ValidOwner(*owner) || !dayOk) {
        out.err << "Tavctl: an owner number and a day as YYYY-MM-DD are needed\nusage: Tavctl "
                << kReportUsage << "\n";
        return 2;
    }
    return WithOwnerStore(*owner, keyPrefix, out, [&](TDBHandler& db) {
        // A single `now` is taken so the report and its printout use the same moment.
        const QDateTime now = platform::Now();
        const TDayReport report = MakeDayReport(db, *day, shop, now);
        if (csv) {
            out.out << DayReportCsv(report, shop);
            return 0;
        }
        QStringList lines;
        // The handler is given `lines` to collect the printed text. It is opened before printing,
        // and the collected lines are then written to out under a heading.
        TESCPOSHandler capture(&lines);
        capture.Open();
        PrintDayReport(capture, report, shop, now);
        out.out << "매출 요약\n";
        for (const QString& line : lines)
            out.out << line << "\n";
        return 0;
    });
}

int RunCheck(Arguments& args, Output& out) {
    const auto owner = args.option(QStringLiteral("owner"));
    if (!CheckArguments(args, out, kCheckUsage, 0))
        return 2;
    if (!owner || !ValidOwner(*owner)) {
        out.err << "Tavctl: an owner number is needed\nusage: Tavctl " << kCheckUsage << "\n";
        return 2;
    }
    // db-check reads the file directly, without a cipher prefix or a TDBHandler.
    const QString path = TDBHandler::DatabaseFolder(*owner) + TDBHandler::DatabaseFileName();
    const TDatabaseCheck check = CheckDatabaseFile(path);
    out.out << "file: " << path << "\n";
    if (!check.Error.isEmpty()) {
        out.out << "error: " << check.Error << "\n";
        return 1;
    }
    out.out << "integrity: " << check.Integrity.join(QStringLiteral("\n  ")) << "\n";
    out.out << "page size: " << check.PageSize << "\n";
    out.out << "table OrderList:\n";
    for (const QString& column : check.Columns)
        out.out << "  " << column << "\n";
    for (const QString& index : check.Indexes)
        out.out << "index: " << index << "\n";
    out.out << "rows: " << check.Rows << "\n";
    for (const auto& [status, count] : check.RowsByStatus)
        out.out << "  " << status << " " << OrderStatusText(status, QString()) << ": " << count << "\n";
    // The exit code is 1 also when the file opened but IsOk finds a problem in the check results.
    return check.IsOk() ? 0 : 1;
}

} // namespace

void RegisterStoreCommands() {
    RegisterCommand({QStringLiteral("orders"), kOrdersUsage, &RunOrders});
    // Of these three commands, only orders is marked as printing personal data.
    MarkPersonalData(QStringLiteral("orders"));
    RegisterCommand({QStringLiteral("db-check"), kCheckUsage, &RunCheck});
    RegisterCommand({QStringLiteral("report"), kReportUsage, &RunReport});
}

} // namespace tav::ctl
