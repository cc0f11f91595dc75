/*
 * Decodes an ESC/POS byte stream into styled, sheet-numbered lines. Feed reads one byte at a time:
 * ESC or GS opens a command held in FCommand until CommandLength says it is complete, and plain
 * bytes go through AddText into FPending runs. A line feed or ESC d makes EndLine turn FPending
 * into a TPrintedLine. FCommand and FPending persist between calls, so a command or line may be
 * split over any number of Feed calls. Cuts only raise FCuts, which EndLine stamps on each later
 * line as its Sheet.
 */
#include "EscPosDecoder.h"

#include <QStringDecoder>

namespace tav::vprinter {

namespace {
constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;

// Stateless: each run is decoded on its own, with nothing carried over from an earlier call.
QString DecodeEucKr(const QByteArray& bytes) {
    // The printers' code page: EUC-KR with every Hangul syllable (windows-949).
    QStringDecoder decoder("windows-949", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// Bytes a command needs in all, counted from its first byte; 0 for a command this decoder
// does not know.
int CommandLength(const QByteArray& cmd) {
    // A lone ESC or GS cannot be classified yet, so 2 is returned; that is more than it holds, and
    // Feed waits for another byte.
    if (cmd.size() < 2)
        return 2;
    const char c = cmd.at(1);
    if (cmd.at(0) == kEsc) {
        switch (c) {
        case '@':
        case 'i':
        case 'm':
            return 2;
        case 'E':
        case '!':
        case 'a':
        case 'd':
        case 'G':
        case '-':
        case 't':
        case 'M':
            return 3;
        default:
            return 0;
        }
    }
    switch (c) {
    case 'B':
    case '!':
        return 3;
    case 'V':
        // GS V takes one more byte when its first argument is 65 or above: GS V 66 n is four
        // bytes, while GS V 0 is three.
        return cmd.size() >= 3 && static_cast<quint8>(cmd.at(2)) >= 65 ? 4 : 3;
    default:
        return 0;
    }
}
} // namespace

QString TPrintedLine::Text() const {
    QString text;
    for (const TPrintedRun& run : Runs)
        text += run.Text;
    return text;
}

// Tags nest with bold outermost and reverse innermost, so a bold reversed "A" becomes
// <b><rev>A</rev></b>.
QString TPrintedLine::Markup() const {
    QString out;
    for (const TPrintedRun& run : Runs) {
        QString piece = run.Text;
        if (run.Style.Reverse)
            piece = QStringLiteral("<rev>") + piece + QStringLiteral("</rev>");
        if (run.Style.Big)
            piece = QStringLiteral("<big>") + piece + QStringLiteral("</big>");
        if (run.Style.Bold)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        out += piece;
    }
    return out;
}

QList<TPrintedLine> TEscPosDecoder::Sheet(int index) const {
    QList<TPrintedLine> lines;
    for (const TPrintedLine& line : FLines)
        if (line.Sheet == index)
            lines.append(line);
    return lines;
}

void TEscPosDecoder::SetStyle(const TTextStyle& style) {
    FStyle = style;
}

void TEscPosDecoder::AddText(char byte) {
    // A new run starts on a line's first byte or whenever the style changed since the last byte,
    // so ESC E 1 between "ab" and "cd" gives two runs.
    if (FPending.isEmpty() || !(FPending.last().Style == FStyle))
        FPending.append({{}, FStyle});
    FPending.last().Bytes.append(byte);
}

void TEscPosDecoder::EndLine() {
    TPrintedLine line;
    // Sheet is the cut count when the line ends, not when its text began.
    line.Sheet = FCuts;
    for (const TRawRun& raw : FPending) {
        line.Runs.append({DecodeEucKr(raw.Bytes), raw.Style});
        // Bytes, not characters: a two-byte Hangul character adds 2, matching its double width on
        // paper.
        line.Columns += static_cast<int>(raw.Bytes.size());
    }
    FPending.clear();
    FLines.append(line);
}

void TEscPosDecoder::Feed(const QByteArray& bytes) {
    for (const char b : bytes) {
        if (!FCommand.isEmpty()) {
            FCommand.append(b);
            const int need = CommandLength(FCommand);
            // An unknown command is counted once, and only the two bytes seen so far are
            // discarded.
            if (need == 0) {
                ++FUnknown;
                FCommand.clear();
                continue;
            }
            if (FCommand.size() < need)
                continue;
            const QByteArray cmd = FCommand;
            FCommand.clear();
            const quint8 arg = cmd.size() > 2 ? static_cast<quint8>(cmd.at(2)) : 0;
            if (cmd.at(0) == kEsc) {
                switch (cmd.at(1)) {
                case '@':
                    // Only a non-empty pending line counts as dropped; the style returns to plain
                    // either way.
                    if (!FPending.isEmpty())
                        ++FDropped;
                    FPending.clear();
                    FStyle = {};
                    break;
                case 'E':
                    FStyle.Bold = (arg & 1) != 0;
                    break;
                case '!':
                    // Both flags come from one byte: 0x18 turns bold and double height on, and
                    // 0x00 clears both.
                    FStyle.Bold = (arg & 0x08) != 0;
                    FStyle.Big = (arg & 0x10) != 0;
                    break;
                case 'i':
                case 'm':
                    ++FCuts;
                    break;
                case 'd':
                    // ESC d 3 ends the pending line and then two empty ones; ESC d 0 does nothing.
                    for (int i = 0; i < arg; ++i)
                        EndLine();
                    break;
                default:
                    break;
                }
            } else {
                switch (cmd.at(1)) {
                case 'B':
                    FStyle.Reverse = arg != 0;
                    break;
                case '!':
                    // Any nonzero height in the low four bits counts as double height.
                    FStyle.Big = (arg & 0x0F) != 0;
                    break;
                case 'V':
                    ++FCuts;
                    break;
                default:
                    break;
                }
            }
            continue;
        }
        if (b == kEsc || b == kGs) {
            FCommand.append(b);
            continue;
        }
        if (b == '\n') {
            EndLine();
            continue;
        }
        // CR is skipped silently; every other byte below 0x20 counts as unknown.
        if (static_cast<quint8>(b) < 0x20) {
            if (b != '\r')
                ++FUnknown;
            continue;
        }
        AddText(b);
    }
}

} // namespace tav::vprinter
