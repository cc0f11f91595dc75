// An order document printed as the desk prints it: both receipt copies composed on the capture
// printer and on a port printer whose device only records the bytes. Whatever the document holds,
// the printer may receive no command but the composer's own: every ESC or GS in the bytes must be
// one of the fixed sequences, and no other control byte but the line end may appear.
//
// Input: one order document.

#include "FuzzEnvironment.h"
#include "core/JsonText.h"
#include "print/EscPosCommands.h"
#include "print/EscPosHandler.h"
#include "print/OrderPrint.h"
#include "print/ReceiptBytes.h"

#include <QStringList>
#include <array>
#include <cstdio>
#include <cstdlib>

using namespace tav;

namespace {

[[noreturn]] void Fail(const QByteArray& bytes, qsizetype at, const char* what) {
    std::fprintf(stderr, "receipt bytes: %s at offset %lld: %s\n", what, static_cast<long long>(at),
                 bytes.mid(at, 16).toHex(' ').constData());
    std::abort();
}

// Only the composer's own command sequences and line ends.
void CheckPrinterBytes(const QByteArray& bytes) {
    static const std::array<QByteArray, 7> commands{escpos::kLineEnd, escpos::kReset,     escpos::kBigMode,
                                                    escpos::kBoldOn,  escpos::kReverseOn, escpos::kReverseOff,
                                                    escpos::kCut};
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<quint8>(bytes.at(i));
        if (byte >= 0x20 && byte != 0x7F) {
            ++i;
            continue;
        }
        qsizetype matched = 0;
        for (const QByteArray& command : commands) {
            if (QByteArrayView(bytes).sliced(i).startsWith(command)) {
                matched = command.size();
                break;
            }
        }
        if (matched == 0)
            Fail(bytes, i,
                 byte == 0x1B || byte == 0x1D ? "a command the composer does not send"
                                              : "a control byte from the document");
        i += matched;
    }
}

// The capture printer's texts carry no control character but the reverse switches.
void CheckCapturedTexts(const QStringList& texts) {
    for (const QString& text : texts) {
        QString plain = text;
        plain.remove(escpos::ReverseOnText()).remove(escpos::ReverseOffText());
        for (const QChar c : plain) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_PrivateUse) {
                std::fprintf(stderr, "captured text holds U+%04X: %s\n", c.unicode(), qPrintable(text));
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<QByteArray> body = fuzz::AnswerBody(data, size);
    if (!body)
        return 0;
    const nlohmann::ordered_json order = ParseJson(*body);
    if (order.is_discarded())
        return 0;
    const QDateTime orderDate = fuzz::FuzzNow().addSecs(-600);
    const QString tranId = JsonPairText(order, "tranid");
    for (const QString& domain : {QStringLiteral("qvs"), QStringLiteral("qveatout")}) {
        QStringList pool;
        TESCPOSHandler capture(&pool);
        PrintOrderReceipt(capture, order, tranId, QStringLiteral("모락반점"), orderDate, domain);
        CheckCapturedTexts(pool);

        bool printed = false;
        const QByteArray bytes = PortPrinterBytes(3, [&](TPrinterHandler& printer) {
            printed =
                PrintOrderReceipt(printer, order, tranId, QStringLiteral("모락반점"), orderDate, domain);
        });
        if (printed)
            CheckPrinterBytes(bytes);
    }
    return 0;
}
