// The virtual receipt printer's ESC/POS decoder, which reads whatever reaches its pseudo-terminal.
// Bytes may arrive in any pieces: fed piece by piece they must print exactly what they print fed
// at once.
//
// Input: one byte that sets the piece size (1 to 16), then the printer's bytes.

#include "EscPosDecoder.h"
#include "FuzzEnvironment.h"

#include <cstdio>
#include <cstdlib>

using namespace tav;
using tav::vprinter::TEscPosDecoder;

namespace {
QStringList Printed(const TEscPosDecoder& decoder) {
    QStringList lines;
    for (const auto& line : decoder.Lines())
        lines << QStringLiteral("%1|%2|%3").arg(line.Sheet).arg(line.Columns).arg(line.Markup());
    lines << QStringLiteral("cuts %1 dropped %2 unknown %3")
                 .arg(decoder.Cuts())
                 .arg(decoder.DroppedLines())
                 .arg(decoder.UnknownCommands());
    for (int sheet = 0; sheet <= decoder.Cuts(); ++sheet)
        lines << QStringLiteral("sheet %1: %2 lines").arg(sheet).arg(decoder.Sheet(sheet).size());
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartEnvironment(argc, argv, fuzz::TAppKind::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] % 16 + 1;
    const QByteArray bytes = fuzz::InputBytes(data + 1, size - 1);

    TEscPosDecoder whole;
    whole.Feed(bytes);
    TEscPosDecoder pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        pieces.Feed(bytes.mid(at, piece));

    if (Printed(whole) != Printed(pieces)) {
        std::fprintf(stderr, "fed in pieces of %lld bytes the decoder printed something else\n",
                     static_cast<long long>(piece));
        std::abort();
    }
    return 0;
}
