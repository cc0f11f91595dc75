/*
 * Lays out a delivery order document as two receipt copies on any printer handler.
 * PrintReceiptCopies cleans the context texts and works out the phone line once, then prints the
 * customer copy and the store copy in that order. Each copy is built from shared blocks: the
 * payment line, the delivery block and the menu section. PrintMenuItems recurses through sub-menus
 * up to kMaxMenuDepth. Spooler (driver) printers and port printers take some lines in different
 * shapes, because a port printer loses a bold label from its line.
 */
#include "print/ReceiptComposer.h"

#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/PhoneText.h"
#include "print/EscPosCommands.h"
#include "print/ReceiptFormat.h"

#include <QLocale>

namespace tav {

namespace {
using json = nlohmann::ordered_json;

constexpr int kMenuNameColumns = 28;
constexpr int kOptionLineColumns = 30;
const QString kEatoutDomain = QStringLiteral("qveatout");
const QString kCustomerTag = QStringLiteral("[고객용]");
const QString kStoreTag = QStringLiteral("[매장용]");
const QString kAddressLabel = QStringLiteral("배달주소 : ");
const QString kPhoneLabel = QStringLiteral("연락처 : ");
const QString kMenuHeader = QStringLiteral("메뉴                        수량      금액");

// Reads a pair as trimmed text and parses it as an integer. A missing key or text that is not a
// whole number gives 0, so a malformed amount prints as 0.
qint64 JsonNumber(const json& object, std::string_view key) {
    bool ok = false;
    const qint64 value = JsonPairText(object, key).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// A text of the order document as it may reach the printer.
QString DocumentText(const json& object, std::string_view key) {
    return PrintableText(JsonPairText(object, key));
}

// Returns a pointer into the document, or null when the value is not an object or the key is
// absent.
const json* Member(const json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool IsSpooler(const TPrinterHandler& printer) {
    return printer.PrintType() == TPrintType::ptDriver;
}

// Prints the text in pieces of at most `width` columns until nothing is left.
void PrintWrapped(TPrinterHandler& printer, QString text, int width) {
    // A do-while loop, so an empty text still prints one empty line. Each round ends because
    // SplitAtWidth takes at least one character from a non-empty text.
    do {
        printer.PrintText(SplitAtWidth(text, width));
    } while (!text.isEmpty());
}

void PrintPaymentLine(TPrinterHandler& printer, const json& pay, const QString& tag) {
    // Any "prepost" other than "1" counts as paying on delivery. A "method" of "1" is cash; any
    // other value is card.
    if (JsonPairText(pay, "prepost") != QLatin1String("1")) {
        const QString how = JsonPairText(pay, "method") == QLatin1String("1") ? QStringLiteral("현금")
                                                                              : QStringLiteral("카드");
        printer.PrintText(QStringLiteral("사전결제 여부: X 만나서결제 ") + how +
                          PadToWidth(tag, 10, TTextAlign::Right));
        return;
    }
    const QString paid = QStringLiteral(" 사전결제 여부: O ");
    // The spooler gets the reverse-printed part as its own call. A port printer gets the reverse
    // on and off commands inline, keeping the tag on the same line.
    if (IsSpooler(printer)) {
        printer.PrintReverseText(paid);
        printer.PrintText(PadToWidth(tag, 24, TTextAlign::Right));
    } else {
        printer.PrintText(escpos::ReverseOnText() + paid + escpos::ReverseOffText() +
                          PadToWidth(tag, 24, TTextAlign::Right));
    }
}

struct TPhone {
    bool show = false;
    bool secure = false;
    QString text;
};

TPhone WorkOutPhone(const json& dlv, const QString& activeDomain) {
    TPhone phone;
    // The phone is hidden only for the eat-out domain; the secure flag still marks the text.
    phone.show = activeDomain != kEatoutDomain;
    phone.secure = JsonBoolText(JsonPairText(dlv, "isSecureNo"));
    phone.text = FormatPhoneNumber(DocumentText(dlv, "phone"));
    if (phone.secure)
        phone.text.prepend(QStringLiteral("(안심번호)"));
    return phone;
}

void PrintDeliveryBlock(TPrinterHandler& printer, const json& dlv, const TPhone& phone) {
    const int width = printer.MaxCharCnt();
    const QString address = DocumentText(dlv, "addr");
    printer.PrintBoldText(kAddressLabel);
    if (IsSpooler(printer)) {
        QString rest = address;
        // On a spooler the label stays on the line, so the first piece of the address gets only
        // the columns left after the label. Later pieces get the full width.
        printer.PrintText(SplitAtWidth(rest, width - TextColumns(kAddressLabel)));
        if (!rest.isEmpty())
            PrintWrapped(printer, rest, width);
    } else {
        // The reset after the bold label drops it from the printer's line, so the label is sent
        // again in normal weight together with the address.
        PrintWrapped(printer, kAddressLabel + address, width);
    }
    if (phone.show) {
        printer.PrintBoldText(kPhoneLabel);
        // The port printer gets the label again in normal weight, for the same reason as the
        // address label.
        printer.PrintText(IsSpooler(printer) ? phone.text : kPhoneLabel + phone.text);
        if (phone.secure)
            printer.PrintText(QStringLiteral("*안심번호는 주문접수 후 최대 3시간 유효*"));
    }
    const QString memo = DocumentText(dlv, "memo");
    if (!memo.isEmpty()) {
        printer.PrintSingleLine();
        printer.PrintBoldText(QStringLiteral("요청사항") + kLineEnd);
        PrintWrapped(printer, memo, width);
    }
}

void PrintMenuSection(TPrinterHandler& printer, const json& order) {
    printer.PrintSingleLine();
    printer.PrintText(kMenuHeader);
    printer.PrintSingleLine();
    // A missing or non-array "ordInfo" still prints the header between its rules, with no items.
    if (const json* items = Member(order, "ordInfo"); items && items->is_array())
        PrintMenuItems(printer, 0, *items);
}

void PrintCustomerCopy(TPrinterHandler& printer, const json& order, const TReceiptContext& ctx,
                       const TPhone& phone) {
    // Only the customer copy resets the printer, because it is printed first and the store copy
    // follows on the same handler.
    printer.InitPrinter();
    const json* pay = Member(order, "payInfo");
    const bool hasPay = pay && pay->is_object();
    if (hasPay)
        PrintPaymentLine(printer, *pay, kCustomerTag);
    if (ctx.ReprintCustomer)
        printer.PrintText(PadToWidth(kReprintMark, kReceiptColumns, TTextAlign::Right));
    printer.PrintSingleLine();
    if (const json* dlv = Member(order, "dlvInfo"); dlv && dlv->is_object())
        PrintDeliveryBlock(printer, *dlv, phone);
    PrintMenuSection(printer, order);
    printer.PrintSingleLine();
    // Without a payment object, the totals read from an empty object, so the sale, VAT and total
    // lines print 0 instead of being left out.
    const json none = json::object();
    const json& payInfo = hasPay ? *pay : none;
    printer.PrintText(QStringLiteral("과세물품가액        ") + FormatAmount(22, JsonNumber(payInfo, "sell")));
    printer.PrintText(QStringLiteral("부가세              ") + FormatAmount(22, JsonNumber(payInfo, "vat")));
    printer.PrintSingleLine();
    const QString label =
        ctx.ActiveDomain == kEatoutDomain ? QStringLiteral("합계 : ") : QStringLiteral("총 결제금액 : ");
    printer.PrintBoldText(label + FormatNumber(JsonNumber(payInfo, "pay")) + QStringLiteral("원") + kLineEnd);
    printer.PrintSingleLine();
    printer.PrintText(QStringLiteral("주문업소 : ") + ctx.ShopName);
    printer.PrintText(QStringLiteral("주문일시 : ") + FormatOrderDate(ctx.OrderDate));
    printer.PrintText(QStringLiteral("주문번호 : ") + ctx.TranId);
    printer.PrintLogo();
    // The customer copy always ends with a cut; SplitAtFirstCut relies on this to find where the
    // store copy begins.
    printer.Cut();
}

void PrintStoreCopy(TPrinterHandler& printer, const json& order, const TPhone& phone, bool reprint) {
    if (const json* pay = Member(order, "payInfo"); pay && pay->is_object())
        PrintPaymentLine(printer, *pay, kStoreTag);
    if (reprint)
        printer.PrintText(PadToWidth(kReprintMark, kReceiptColumns, TTextAlign::Right));
    if (const json* dlv = Member(order, "dlvInfo"); dlv && dlv->is_object()) {
        printer.PrintSingleLine();
        PrintDeliveryBlock(printer, *dlv, phone);
    }
    PrintMenuSection(printer, order);
    printer.PrintLogo();
    // A port printer's store copy gets its own cut; a spooler printer gets none here.
    if (!IsSpooler(printer))
        printer.Cut();
}
} // namespace

QString FormatOrderDate(const QDateTime& local) {
    if (!local.isValid())
        return {};
    return QLocale::system().toString(local, QStringLiteral("yyyy/MM/dd(ddd) HH:mm"));
}

void PrintMenuItems(TPrinterHandler& printer, int level, const json& items) {
    if (!items.is_array())
        return;
    // The cap stops a document with deeply nested "submenu" arrays from recursing without end.
    // Those levels are logged and skipped.
    if (level >= kMaxMenuDepth) {
        PrintLog(1, QStringLiteral("PrintMenuItems: options nested deeper than %1 levels are left out")
                        .arg(kMaxMenuDepth));
        return;
    }
    for (const json& item : items) {
        if (!item.is_object())
            continue;
        QString name = DocumentText(item, "menu");
        const QString opt = DocumentText(item, "opt");
        const QString line = FormatMenuLine(name, opt, JsonNumber(item, "amt"), level,
                                            JsonNumber(item, "qnt"), JsonNumber(item, "totalAmt"));
        if (level == 0) {
            printer.PrintBoldText(line + kLineEnd);
            // FormatMenuLine left in name whatever did not fit into the first 28 columns. The loop
            // prints that rest bold, 28 columns per line, under the item.
            while (!name.isEmpty())
                printer.PrintBoldText(SplitAtWidth(name, kMenuNameColumns) + kLineEnd);
        } else {
            QString rest = line;
            printer.PrintText(SplitAtWidth(rest, kOptionLineColumns));
            // Each continuation of an option line is indented two spaces before it is cut again to
            // 30 columns. The indent therefore counts inside the 30.
            while (!rest.isEmpty()) {
                rest.prepend(QStringLiteral("  "));
                printer.PrintText(SplitAtWidth(rest, kOptionLineColumns));
            }
        }
        if (const json* sub = Member(item, "submenu"); sub && sub->is_array())
            PrintMenuItems(printer, level + 1, *sub);
    }
}

void PrintReceiptCopies(TPrinterHandler& printer, const json& order, const TReceiptContext& context) {
    // The order number and the shop name come from the server as well.
    TReceiptContext ctx = context;
    // These texts are cleaned on a local copy, so the caller's context is left as it was.
    ctx.TranId = PrintableText(ctx.TranId);
    ctx.ShopName = PrintableText(ctx.ShopName);
    TPhone phone;
    // Without a delivery object, the phone keeps its defaults and is not shown.
    if (const json* dlv = Member(order, "dlvInfo"); dlv && dlv->is_object())
        phone = WorkOutPhone(*dlv, ctx.ActiveDomain);
    PrintCustomerCopy(printer, order, ctx, phone);
    PrintStoreCopy(printer, order, phone, ctx.ReprintStore);
}

} // namespace tav
