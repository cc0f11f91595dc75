#include "print/EucKr.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <atomic>

namespace tav {

namespace {
// Printed when the code page has no byte sequence for a character.
constexpr char kReplacement = '?';
constexpr char16_t kRawByteBase = 0xE000;
// The printers' Korean code page: EUC-KR widened by the unified Hangul code (all 11,172
// syllables, such as 똠 or 쐥, which EUC-KR alone lacks), two bytes each as in EUC-KR.
constexpr char kCodePage[] = "windows-949";

bool IsAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool IsRawByte(QChar c) {
    return c.unicode() >= kRawByteBase && c.unicode() <= kRawByteBase + 0xFF;
}

// What each character of the basic plane becomes after a trip through the code page, learnt one
// character at a time and kept: measuring and wrapping receipt lines then needs no converter.
// Zero means not yet known; racing writers store the same value.
std::atomic<char16_t> gRoundTrip[0x10000];

QChar RoundTripChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return c;
    char16_t known = gRoundTrip[u].load(std::memory_order_relaxed);
    if (known == 0) {
        known = u'?';
        if (!c.isSurrogate() && !IsRawByte(c)) {
            QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
            const QByteArray bytes = encoder.encode(QStringView(&c, 1));
            if (!encoder.hasError() && bytes.size() == 2) {
                QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
                const QString back = decoder.decode(bytes);
                if (!decoder.hasError() && back.size() == 1)
                    known = back.at(0).unicode();
            }
        }
        gRoundTrip[u].store(known, std::memory_order_relaxed);
    }
    return QChar(known);
}

void EncodeRun(QStringView run, QByteArray& out) {
    if (run.isEmpty())
        return;
    if (IsAscii(run)) {
        out += run.toLatin1();
        return;
    }
    // A fresh encoder per run, so that an error cannot leak into the next text.
    QStringEncoder encoder(kCodePage, QStringConverter::Flag::Stateless);
    const QByteArray whole = encoder.encode(run);
    if (!encoder.hasError()) {
        out += whole;
        return;
    }
    // The converter's own substitute (0xAFFE, 0x1A) would print as garbage: retry character by
    // character and put one replacement where a character has no mapping.
    for (qsizetype i = 0; i < run.size(); ++i) {
        const qsizetype len = run.at(i).isHighSurrogate() && i + 1 < run.size() ? 2 : 1;
        const QStringView ch = run.mid(i, len);
        i += len - 1;
        if (ch.size() == 1 && ch.at(0).unicode() < 0x80) {
            out += static_cast<char>(ch.at(0).unicode());
            continue;
        }
        QStringEncoder one(kCodePage, QStringConverter::Flag::Stateless);
        const QByteArray bytes = one.encode(ch);
        out += (one.hasError() || bytes.isEmpty()) ? QByteArray(1, kReplacement) : bytes;
    }
}
} // namespace

QChar RawByteChar(quint8 byte) {
    return QChar(static_cast<char16_t>(kRawByteBase + byte));
}

QByteArray ToEucKr(const QString& text) {
    if (IsAscii(text))
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsRawByte(text.at(i)))
            continue;
        EncodeRun(QStringView(text).mid(runStart, i - runStart), out);
        out += static_cast<char>(text.at(i).unicode() - kRawByteBase);
        runStart = i + 1;
    }
    EncodeRun(QStringView(text).mid(runStart), out);
    return out;
}

QString FromEucKr(const QByteArray& bytes) {
    QStringDecoder decoder(kCodePage, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString RoundTripEucKr(const QString& text) {
    if (IsAscii(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Characters outside the basic plane are not in the code page: one replacement each.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += QLatin1Char('?');
            ++i;
            continue;
        }
        out += RoundTripChar(c);
    }
    return out;
}

qsizetype EucKrByteLength(const QString& text) {
    if (IsAscii(text))
        return text.size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes += c.unicode() < 0x80 || IsRawByte(c) || RoundTripChar(c) == QLatin1Char('?') ? 1 : 2;
    }
    return bytes;
}

} // namespace tav
