/*
 * Implements the receipt command and picks the Qt application class the tool needs. RunReceipt
 * checks the options and resolves the printer and the cipher prefix. It reads the order's document
 * from the owner's database, opened read-only, and derives the order's date, shop name and domain.
 * These go to PrintOrderReceipt. Usage errors return 2, while missing or unreadable data and
 * printer failures return 1.
 */
#include "ctl/PrintCommands.h"

#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/TimeText.h"
#include "ctl/CommandLine.h"
#include "ctl/StoreCommands.h"
#include "platform/Display.h"
#include "print/EscPosCommands.h"
#include "print/OrderPrint.h"
#include "print/PrinterArgument.h"
#include "store/DBHandler.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

namespace tav::ctl {

namespace {
const QString kUsage = QStringLiteral(
    "receipt --owner N --order TRANID --printer text|serial:DEVICE|parallel:DEVICE|spooler:NAME "
    "[--key-prefix P]");

int RunReceipt(Arguments& args, Output& out) {
    const auto owner = args.option(QStringLiteral("owner"));
    const auto order = args.option(QStringLiteral("order"));
    const auto printerArg = args.option(QStringLiteral("printer"));
    const auto keyPrefix = args.option(QStringLiteral("key-prefix"));
    // All options are taken before this check, which then demands that no plain words are left.
    if (!CheckArguments(args, out, kUsage, 0))
        return 2;
    if (!owner || !order || !printerArg) {
        out.err << "Tavctl: --owner, --order and --printer are required\nusage: Tavctl " << kUsage << "\n";
        return 2;
    }
    // The owner number names a folder, so that it cannot point anywhere else.
    if (!ValidOwner(*owner)) {
        out.err << "Tavctl: --owner must be an owner number\n";
        return 2;
    }
    QStringList pool;
    QString error;
    // Whatever lines the printer puts into `pool` are echoed on out after printing.
    const auto printer = PrinterFromArgument(*printerArg, &pool, error);
    if (!printer) {
        out.err << "Tavctl: " << error << "\n";
        return 2;
    }
    // A null prefix means StoreKeyPrefix has already written the reason.
    const auto prefix = StoreKeyPrefix(*owner, keyPrefix, out);
    if (!prefix)
        return 2;
    nlohmann::ordered_json document;
    QDateTime orderDate;
    try {
        TDBHandler db(TDBHandler::TOptions{*owner, *prefix, {}, TDBHandler::TOpenMode::ReadOnly});
        const auto row = db.GetItem(*order);
        if (!row) {
            out.err << "Tavctl: no order " << *order << " in the database of owner " << *owner << "\n";
            return 1;
        }
        // Opening and reading happen in one try block, so a failure of either ends with code 1 and
        // the exception text.
        document = db.ReadDocument(*order, row->JSON);
    } catch (const std::exception& e) {
        out.err << "Tavctl: the order database of owner " << *owner << " cannot be read: " << e.what()
                << "\n";
        return 1;
    }
    if (document.empty()) {
        out.err << "Tavctl: the stored document of order " << *order << " cannot be read\n";
        return 1;
    }
    // The order's own time, as the desk stores it with the order.
    if (const QString ordutc = JsonPairText(document, "ordutc"); !ordutc.isEmpty()) {
        try {
            orderDate = IsoUtcToLocal(ordutc);
        } catch (const TConvertError&) {
            // An unreadable order time leaves an invalid date rather than failing the receipt, and
            // an absent one does the same.
            orderDate = {};
        }
    }
    const QString shop = MediaIdToName(JsonPairText(document, "mediaid"));
    // Support has no login: the order's own shop kind stands in for the owner's active one.
    const QString domain = JsonPairText(document, "domain");
    if (!PrintOrderReceipt(*printer, document, *order, shop, orderDate, domain)) {
        out.err << "Tavctl: " << kMsgPrinterUnavailable << " (" << *printerArg << ")\n";
        return 1;
    }
    for (QString line : pool)
        out.out << line.remove(escpos::ReverseOnText()).remove(escpos::ReverseOffText()) << "\n";
    return 0;
}
} // namespace

bool NeedsGuiApplication(const QStringList& arguments) {
    for (const QString& word : arguments)
        if (word.startsWith(QStringLiteral("spooler:")))
            return true;
    return false;
}

std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    if (!NeedsGuiApplication(words))
        return std::make_unique<QCoreApplication>(argc, argv);
    // This must run before the GUI application is constructed, since Qt picks its platform during
    // construction.
    platform::UseOffscreenWithoutDisplay();
    return std::make_unique<QGuiApplication>(argc, argv);
}

void RegisterPrintCommands() {
    RegisterCommand({QStringLiteral("receipt"), kUsage, &RunReceipt});
    MarkPersonalData(QStringLiteral("receipt"));
}

} // namespace tav::ctl
