// The two receipt copies as the capture printer collects them, bad order documents, and the
// guards of the card's print handler.
#include "ReceiptSamples.h"
#include "TaskOutcome.h"
#include "print/EscPosCommands.h"
#include "print/EscPosHandler.h"
#include "print/EucKr.h"
#include "print/OrderPrint.h"
#include "print/ReceiptComposer.h"
#include "print/ReceiptFormat.h"

#include <QLocale>
#include <QTest>
#include <stdexcept>

using namespace tav;
using json = nlohmann::ordered_json;

namespace {
QString Spaces(int n) {
    return QString(n, QLatin1Char(' '));
}
// A 42-dash rule, the same width as every receipt line the tests measure.
const QString kRule = QString(42, QLatin1Char('-'));
// A fixed order time, so the date line is predictable; only its weekday name comes from the system
// locale.
const QDateTime kOrderDate(QDate(2026, 12, 15), QTime(12, 20));

// Prints a whole order into a pool through the real ESC/POS handler, so each pool entry is one
// printed line. It throws when the handler reports it did not open, so a test cannot pass against
// an empty pool. The domain defaults to "qvs"; variants passes others.
QStringList Capture(const json& order, const QString& domain = QStringLiteral("qvs")) {
    QStringList pool;
    TESCPOSHandler printer(&pool);
    const bool opened = PrintOrderReceipt(printer, order, QStringLiteral("2312150001"),
                                          QStringLiteral("모락반점"), kOrderDate, domain);
    if (!opened)
        throw std::runtime_error("capture printer did not open");
    return pool;
}

// The delivery lines of the sample order as each copy prints them. A label line is followed by its
// filled-in line, and the address breaks after "123 " because label plus address fill the 42
// columns.
QStringList DeliveryBlock() {
    return {QStringLiteral("배달주소 : "),
            QStringLiteral("배달주소 : 서울특별시 강남구 테헤란로 123 "),
            QStringLiteral("모락빌딩 4층 401호"),
            QStringLiteral("연락처 : "),
            QStringLiteral("연락처 : 010-1234-5678"),
            kRule,
            QStringLiteral("요청사항"),
            QStringLiteral("문 앞에 놓아주세요")};
}

// The menu block of the sample order. The name column is 28 display columns wide. For example,
// 짜장면(곱빼기) is 6+1+6+1 = 14 columns plus 14 spaces, 탕수육 is 6 plus 22, and the quantity and amount
// part adds 14, giving 42. Option lines start with " +".
QStringList MenuBlock() {
    return {kRule,
            QStringLiteral("메뉴                        수량      금액"),
            kRule,
            QStringLiteral("짜장면(곱빼기)") + Spaces(14) + QStringLiteral("  2     14,000"),
            QStringLiteral(" +추가 500원 단무지"),
            QStringLiteral("탕수육") + Spaces(22) + QStringLiteral("  1     18,000"),
            QStringLiteral(" +소스 부먹")};
}

// The prepaid flag, in reverse video, heads each copy with its copy tag. The visible text " 사전결제
// 여부: O " is 18 columns, plus 16 spaces and the 8-column tag, which makes 42.
QString PaidLine(const QString& tag) {
    return escpos::ReverseOnText() + QStringLiteral(" 사전결제 여부: O ") + escpos::ReverseOffText() +
           Spaces(16) + tag;
}

// A printer that records what it is asked to do; it can refuse to open or fail half-way.
class TFakePrinter : public TPrinterHandler {
public:
    // Records calls instead of printing. openResult decides what Open reports, and throwOnMenu
    // makes the first menu line throw, which simulates a fault in mid-receipt.
    TFakePrinter() : TPrinterHandler(TPrintType::ptComPort) {}
    bool openResult = true;
    bool throwOnMenu = false;
    int opens = 0;
    int closes = 0;
    QStringList lines;
    // Reports the receipt width, so the code under test wraps at the same 42 columns as the real
    // handler.
    int GetMaxCharCnt() const override { return kReceiptColumns; }
    bool Open() override {
        ++opens;
        return openResult;
    }
    void Close() override { ++closes; }
    void PrintText(const QString& msg) override { lines << msg; }
    // Menu item lines arrive here as bold text, so this is where the "짜장면" line can fail.
    void PrintBoldText(const QString& msg) override {
        if (throwOnMenu && msg.startsWith(QStringLiteral("짜장면")))
            throw std::runtime_error("printer fault");
        lines << msg;
    }
};

// An order card with the sample document. By default its print link is visible and its status is
// 1, which the guard rows treat as an accepted order.
class TFakeCard : public IOrderPrintCard {
public:
    bool linkVisible = true;
    int status = 1;
    json doc = test::SampleOrder();
    bool IsPrintLinkVisible() const override { return linkVisible; }
    const json& Json() const override { return doc; }
    int OrderStatus() const override { return status; }
    QString TranId() const override { return QStringLiteral("2312150001"); }
    QString DomainName() const override { return QStringLiteral("qvs"); }
    QString MediaId() const override { return QStringLiteral("M100"); }
    QDateTime OrderDate() const override { return kOrderDate; }
};

// Host services for the print handler. Each call leaves a trace that guards checks: the
// cancellation queries it received and the popups it showed.
class TFakeHost : public IOrderPrintHost {
public:
    bool cancelled = false;
    bool usePrinter = true;
    TFakePrinter* printer = nullptr;
    QStringList popups;
    QStringList cancelChecks;
    // Records "tranId/domain" for every cancellation query, then answers with the configured flag.
    QCoro::Task<bool> IsCancelOrder(QString tranId, QString domain, const TSessionGuard&) override {
        cancelChecks << tranId + QLatin1Char('/') + domain;
        co_return cancelled;
    }
    bool UsePrinter() const override { return usePrinter; }
    TPrinterHandler* CurrentPrinter() override { return printer; }
    // Only media id M100 has a name. The card reports M100, so printed receipts must carry "주문업소 :
    // 모락반점".
    QString MediaName(const QString& mediaId) const override {
        return mediaId == QLatin1String("M100") ? QStringLiteral("모락반점") : QString();
    }
    QString ActiveDomain() const override { return QStringLiteral("qvs"); }
    // Stores each popup as "text|timeout" so a row can state both in one string.
    void ShowStatusPopup(const QString& text, int timeout) override {
        popups << text + QStringLiteral("|") + QString::number(timeout);
    }
};
} // namespace

class TestReceiptComposer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothCopies() {
        // kOrderDate, 2026-12-15, is a Tuesday, and Qt numbers Tuesday as day 2. The expected
        // weekday therefore follows the locale the test runs under.
        const QString weekday = QLocale::system().dayName(2, QLocale::ShortFormat);
        QStringList expected;
        // Taxable value and VAT add up to the total: 29,545 + 2,955 = 32,500. Each label is padded
        // to 20 columns, so the amounts end at column 42.
        expected << PaidLine(QStringLiteral("[고객용]")) << kRule << DeliveryBlock() << MenuBlock() << kRule
                 << QStringLiteral("과세물품가액        ") + Spaces(16) + QStringLiteral("29,545")
                 << QStringLiteral("부가세              ") + Spaces(17) + QStringLiteral("2,955") << kRule
                 << QStringLiteral("총 결제금액 : 32,500원") << kRule << QStringLiteral("주문업소 : 모락반점")
                 << QStringLiteral("주문일시 : 2026/12/15(%1) 12:20").arg(weekday)
                 << QStringLiteral("주문번호 : 2312150001");
        // The second copy carries the store tag and is expected to end after its menu block.
        expected << PaidLine(QStringLiteral("[매장용]")) << kRule << DeliveryBlock() << MenuBlock();
        const QStringList pool = Capture(test::SampleOrder());
        // Compares line by line before comparing sizes, so a failure reports the first differing
        // line rather than only a count mismatch.
        for (qsizetype i = 0; i < std::min(pool.size(), expected.size()); ++i)
            QCOMPARE(pool.at(i), expected.at(i));
        QCOMPARE(pool.size(), expected.size());
    }

    void variants_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Each row patches the sample order, then lists lines that must appear in the pool and
        // lines that must not.
        QTest::newRow("riders' shop: no phone, total reads 합계")
            << QStringLiteral("qveatout") << QByteArray("{}")
            << QStringList{QStringLiteral("합계 : 32,500원")}
            << QStringList{QStringLiteral("연락처 : "), QStringLiteral("총 결제금액 : 32,500원")};
        QTest::newRow("cash on delivery")
            << QStringLiteral("qvs") << QByteArray(R"({"payInfo":{"prepost":"0","method":"1","pay":"100"}})")
            << QStringList{QStringLiteral("사전결제 여부: X 만나서결제 현금  [고객용]"),
                           QStringLiteral("사전결제 여부: X 만나서결제 현금  [매장용]")}
            << QStringList{};
        // Under JSON merge patch a null removes the key, so this row prints an order with no
        // prepost value at all.
        QTest::newRow("card on delivery")
            << QStringLiteral("qvs") << QByteArray(R"({"payInfo":{"prepost":null,"method":"2"}})")
            << QStringList{QStringLiteral("사전결제 여부: X 만나서결제 카드  [고객용]")} << QStringList{};
        // The phone is printed as a hyphenated safe number with a validity note. Because the patch
        // also empties the memo, the 요청사항 heading must disappear.
        QTest::newRow("safe number")
            << QStringLiteral("qvs")
            << QByteArray(R"({"dlvInfo":{"addr":"","phone":"05012345678","isSecureNo":"TRUE","memo":""}})")
            << QStringList{QStringLiteral("연락처 : (안심번호)050-1234-5678"),
                           QStringLiteral("*안심번호는 주문접수 후 최대 3시간 유효*")}
            << QStringList{QStringLiteral("요청사항")};
        // The 11-column label plus the 31-column "서울특별시 강남구 테헤란로 123 " fills the line exactly, so
        // 모락빌딩 has to move to the next line.
        QTest::newRow("address wraps after 42 columns")
            << QStringLiteral("qvs")
            << QByteArray(R"({"dlvInfo":{"addr":"서울특별시 강남구 테헤란로 123 모락빌딩"}})")
            << QStringList{QStringLiteral("배달주소 : 서울특별시 강남구 테헤란로 123 "),
                           QStringLiteral("모락빌딩")}
            << QStringList{};
    }
    void variants() {
        QFETCH(QString, domain);
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        json order = test::SampleOrder();
        // merge_patch keeps every sample field the patch does not mention.
        order.merge_patch(json::parse(patch.toStdString()));
        const QStringList pool = Capture(order, domain);
        for (const QString& line : present)
            QVERIFY2(pool.contains(line), qPrintable(line));
        for (const QString& line : absent)
            QVERIFY2(!pool.contains(line), qPrintable(line));
    }

    void exactWidthAddressIsOneLine() {
        // 11 columns of label and 31 of address: 42 on one line, nothing after it.
        json order = test::SampleOrder();
        const QString address = QStringLiteral("서울시 강남구 테헤란로 12345678");
        QCOMPARE(TextColumns(address), 31);
        order["dlvInfo"]["addr"] = address.toStdString();
        const QStringList pool = Capture(order);
        const qsizetype at = pool.indexOf(QStringLiteral("배달주소 : ") + address);
        // The address line cannot be first, because the prepaid line and a rule come before it.
        // The line after it being the bare contact label proves that no continuation line was
        // printed.
        QVERIFY(at > 0);
        QCOMPARE(pool.at(at + 1), QStringLiteral("연락처 : "));
    }

    void badDocuments_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("mustContain");
        // These documents replace the sample outright, so every field they lack is missing.
        // Printing must still finish, and unreadable or missing amounts read as 0.
        QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("총 결제금액 : 0원");
        QTest::newRow("sections of the wrong kind")
            << QByteArray(R"({"payInfo":[1],"dlvInfo":"x","ordInfo":{"menu":"a"}})")
            << QStringLiteral("총 결제금액 : 0원");
        // No payment method is given here, and the expected line shows it printing as 카드 with
        // prepaid X.
        QTest::newRow("nulls") << QByteArray(R"({"payInfo":{"pay":null,"vat":null,"sell":null,"prepost":null},
            "dlvInfo":{"addr":null,"phone":null,"memo":null,"isSecureNo":null},
            "ordInfo":[null,{"menu":null,"opt":null,"qnt":null,"totalAmt":null,"submenu":null}]})")
                               << QStringLiteral("사전결제 여부: X 만나서결제 카드  [고객용]");
        // A 14-digit payment string keeps every digit, with comma grouping; the oversized quantity
        // and amount must not stop the receipt.
        QTest::newRow("huge quantity and amounts")
            << QByteArray(
                   R"({"payInfo":{"pay":"99999999999999"},"ordInfo":[{"menu":"물","qnt":"123456789012","totalAmt":1e30}]})")
            << QStringLiteral("총 결제금액 : 99,999,999,999,999원");
        QTest::newRow("unreadable numbers")
            << QByteArray(R"({"payInfo":{"pay":"12a"}})") << QStringLiteral("총 결제금액 : 0원");
    }
    void badDocuments() {
        QFETCH(QByteArray, doc);
        QFETCH(QString, mustContain);
        // On failure the whole pool is shown, so the actual receipt can be inspected.
        const QStringList pool = Capture(json::parse(doc.toStdString()));
        QVERIFY2(pool.contains(mustContain), qPrintable(pool.join(QLatin1Char('\n'))));
    }

    void longTextsNeverSplitASyllable_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("menu") << QStringLiteral("menu");
        QTest::newRow("address") << QStringLiteral("addr");
        QTest::newRow("memo") << QStringLiteral("memo");
        QTest::newRow("option") << QStringLiteral("opt");
    }
    void longTextsNeverSplitASyllable() {
        QFETCH(QString, field);
        // 500 characters mixing syllables, letters, a character the code page lacks and an emoji,
        // so that line edges fall at every column parity.
        QString text;
        // Each repetition is 7 UTF-16 units (the emoji takes two), so 500 units is 71 repetitions
        // plus "가a나", and truncation does not cut the emoji.
        while (text.size() < 500)
            text += QStringLiteral("가a나\u00e9\U0001F600 ");
        text.truncate(500);
        json order = test::SampleOrder();
        const std::string utf8 = text.toStdString();
        if (field == QLatin1String("menu"))
            order["ordInfo"][0]["menu"] = utf8;
        else if (field == QLatin1String("opt"))
            order["ordInfo"][0]["submenu"][0]["opt"] = utf8;
        else
            order["dlvInfo"][field.toStdString()] = utf8;
        const QStringList pool = Capture(order);
        QString printed;
        for (QString line : pool) {
            // Reverse-video codes take no columns, so they are removed before the width check.
            line.remove(escpos::ReverseOnText()).remove(escpos::ReverseOffText());
            QVERIFY2(TextColumns(line) <= 42, qPrintable(line));
            QVERIFY2(!line.contains(QChar::ReplacementCharacter), qPrintable(line));
            // A line must survive EUC-KR encoding exactly as the mapping function predicts for it.
            QCOMPARE(FromEucKr(ToEucKr(line)), RoundTripEucKr(line));
            printed += line;
        }
        // Every character of the text reached the paper, in order, in its printable form.
        const QString mapped = RoundTripEucKr(text);
        // Spaces are removed from both sides because line breaks may drop or add spaces where the
        // text is cut.
        QString mappedNoSpaces = mapped;
        mappedNoSpaces.remove(QLatin1Char(' '));
        QString printedNoSpaces = printed;
        printedNoSpaces.remove(QLatin1Char(' '));
        // The first and last 200 mapped characters must each appear unbroken in the joined output,
        // which shows the text was neither lost nor reordered at its ends.
        QVERIFY(printedNoSpaces.contains(mappedNoSpaces.left(200)));
        QVERIFY(printedNoSpaces.contains(mappedNoSpaces.right(200)));
    }

    void nestedOptions() {
        // Options 20 deep: each level prints its own line; beyond the depth limit nothing more.
        for (int depth : {20, kMaxMenuDepth + 10}) {
            // Builds the chain from the innermost item outward, so the set item carries depth
            // levels of submenu, each nested in the one before.
            json item = {{"menu", "끝"}, {"amt", "1"}};
            for (int i = depth - 1; i >= 1; --i)
                item = {{"menu", "옵션" + std::to_string(i)}, {"amt", "0"}, {"submenu", json::array({item})}};
            json order = test::SampleOrder();
            // Replaces all menu items, so the sample's own options do not add " +" lines to the
            // count.
            order["ordInfo"] = json::array(
                {{{"menu", "세트"}, {"qnt", 1}, {"totalAmt", 1}, {"submenu", json::array({item})}}});
            const QStringList pool = Capture(order);
            const auto optionLines = std::count_if(pool.begin(), pool.end(), [](const QString& l) {
                return l.startsWith(QStringLiteral(" +"));
            });
            // The factor 2 is for the two copies, each of which prints the options. The cap means
            // that depth kMaxMenuDepth + 10 counts only kMaxMenuDepth - 1 levels per copy.
            QCOMPARE(optionLines, 2 * std::min(depth, kMaxMenuDepth - 1));
        }
    }

    void guards_data() {
        QTest::addColumn<bool>("isCard");
        QTest::addColumn<bool>("linkVisible");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("usePrinter");
        QTest::addColumn<int>("printerState"); // 0 none, 1 refuses to open, 2 works
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("popups");
        QTest::addColumn<bool>("printed");
        // Every expected popup uses a 5-second timeout.
        const QString off = kMsgPrintingOff + QStringLiteral("|5");
        const QString busy = kMsgPrinterUnavailable + QStringLiteral("|5");
        const QString waiting = kMsgWaitingOrder + QStringLiteral("|5");
        QTest::newRow("not a card") << false << true << false << true << 2 << 1
                                    << int(TOrderPrintResult::NotACard) << QStringList{} << false;
        QTest::newRow("link hidden") << true << false << false << true << 2 << 1
                                     << int(TOrderPrintResult::LinkHidden) << QStringList{} << false;
        QTest::newRow("cancelled order") << true << true << true << true << 2 << 1
                                         << int(TOrderPrintResult::CancelledOrder) << QStringList{} << false;
        QTest::newRow("printing off") << true << true << false << false << 2 << 1
                                      << int(TOrderPrintResult::PrintingOff) << QStringList{off} << false;
        QTest::newRow("no printer set up")
            << true << true << false << true << 0 << 1 << int(TOrderPrintResult::PrinterUnavailable)
            << QStringList{busy} << false;
        QTest::newRow("printer cannot open")
            << true << true << false << true << 1 << 1 << int(TOrderPrintResult::PrinterUnavailable)
            << QStringList{busy} << false;
        // A status-0 order shows the waiting popup but is still printed and reported as Printed.
        QTest::newRow("waiting order prints all the same")
            << true << true << false << true << 2 << 0 << int(TOrderPrintResult::Printed)
            << QStringList{waiting} << true;
        QTest::newRow("accepted order") << true << true << false << true << 2 << 1
                                        << int(TOrderPrintResult::Printed) << QStringList{} << true;
    }
    void guards() {
        QFETCH(bool, isCard);
        QFETCH(bool, linkVisible);
        QFETCH(bool, cancelled);
        QFETCH(bool, usePrinter);
        QFETCH(int, printerState);
        QFETCH(int, status);
        QFETCH(int, result);
        QFETCH(QStringList, popups);
        QFETCH(bool, printed);
        TFakePrinter printer;
        // Open succeeds only in state 2. State 0 gives the host no printer at all, so the printer
        // object stays untouched.
        printer.openResult = printerState == 2;
        TFakeHost host;
        host.cancelled = cancelled;
        host.usePrinter = usePrinter;
        host.printer = printerState == 0 ? nullptr : &printer;
        TFakeCard card;
        card.linkVisible = linkVisible;
        card.status = status;
        const TSessionKeeper login;
        const TSessionGuard guard = login.Guard(QStringLiteral("OrderPrintClick"));
        // Starts the click coroutine. QTRY_VERIFY then spins the event loop until it finishes.
        const auto click = tav::testing::Started(OrderPrintClick(host, isCard ? &card : nullptr, guard));
        QTRY_VERIFY(click->Done);
        QCOMPARE(int(*click->Value), result);
        QCOMPARE(host.popups, popups);
        QCOMPARE(!printer.lines.isEmpty(), printed);
        // The printer is closed exactly when it was opened successfully.
        QCOMPARE(printer.closes, printed ? 1 : 0);
        if (printed)
            QVERIFY(printer.lines.contains(QStringLiteral("주문업소 : 모락반점")));
        // Every result ordered after LinkHidden must have asked about cancellation exactly once,
        // with the card's tran id and domain.
        if (result > int(TOrderPrintResult::LinkHidden))
            QCOMPARE(host.cancelChecks, QStringList{QStringLiteral("2312150001/qvs")});
    }

    void failureHalfWayClosesThePrinter() {
        TFakePrinter printer;
        // The fault is raised on the first menu line, after Open has succeeded and some lines have
        // been printed.
        printer.throwOnMenu = true;
        TFakeHost host;
        host.printer = &printer;
        TFakeCard card;
        const TSessionKeeper login;
        const TSessionGuard guard = login.Guard(QStringLiteral("OrderPrintClick"));
        const auto printed = tav::testing::Started(OrderPrintClick(host, &card, guard));
        QTRY_VERIFY(printed->Done);
        // The exception must reach the caller through the task's stored error, not be swallowed.
        QVERIFY(printed->Error);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(printed->Error));
        // Even though printing stopped with an exception, the printer was opened once and closed
        // once.
        QCOMPARE(printer.opens, 1);
        QCOMPARE(printer.closes, 1);
    }

    void rateTotal() {
        QStringList pool;
        TESCPOSHandler printer(&pool);
        // Each label is padded to 19 columns and the value is right-aligned to 42. For example,
        // 거래수 is 6 + 13 columns, then 21 spaces and "12". 금액 is 4 + 15 columns, then 14 spaces and
        // the 9-character "1,234,567". A single-space line follows.
        printer.PrintRateTotal(12, 1234567.0);
        QCOMPARE(pool, (QStringList{QStringLiteral("거래수             ") + Spaces(21) + QStringLiteral("12"),
                                    QStringLiteral("금액               ") + Spaces(14) +
                                        QStringLiteral("1,234,567"),
                                    QStringLiteral(" ")}));
    }
};

// Runs without a GUI application. The QTRY macros still process events while waiting for the
// coroutines.
QTEST_GUILESS_MAIN(TestReceiptComposer)
#include "test_receipt_composer.moc"
