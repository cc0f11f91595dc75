// The text helpers that see customer data as it comes in an order: the address masking of ended
// orders and the phone number formatting of cards, windows and receipts.
//
// Input: one text (UTF-8).

#include "FuzzEnvironment.h"
#include "core/AddressMask.h"
#include "core/PhoneText.h"

#include <cstdio>
#include <cstdlib>

using namespace tav;

namespace {
[[noreturn]] void Fail(const char* what, const QString& input, const QString& output) {
    std::fprintf(stderr, "%s\n  input:  %s\n  output: %s\n", what, qPrintable(input), qPrintable(output));
    std::abort();
}

// A masked address shows nothing but the head of the address it came from.
void CheckMasked(const QString& address, const QString& masked) {
    if (masked == QLatin1String("*****"))
        return;
    const QString tail = QStringLiteral(" ****");
    if (!masked.endsWith(tail) || !address.startsWith(masked.chopped(tail.size())))
        Fail("the masked address is not a head of the address", address, masked);
}

// A formatted number is empty, the text as given, or digits with the separators.
void CheckPhone(const QString& text, const QString& formatted) {
    if (formatted.isEmpty() || formatted == text)
        return;
    for (const QChar c : formatted) {
        if (!(c.isDigit() && c.unicode() < 0x80) && !QStringLiteral("-()#*").contains(c))
            Fail("the formatted phone number holds a character that is no digit or separator", text,
                 formatted);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzz::InputBytes(data, size));
    CheckMasked(text, MaskAddress(text));
    CheckPhone(text, FormatPhoneNumber(text));
    const QString digits = DigitsOnly(text);
    const QString area = PhoneAreaCode(digits);
    SplitPhoneRest(digits.mid(area.size()));
    return 0;
}
