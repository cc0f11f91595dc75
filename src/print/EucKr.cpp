#include "print/EucKr.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tav {

namespace {
// Printed when the code page has no byte sequence for a character.
constexpr char kReplacement = '?';
constexpr char16_t kRawByteBase = 0xE000;

bool IsAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool IsRawByte(QChar c) {
    return c.unicode() >= kRawByteBase && c.unicode() <= kRawByteBase + 0xFF;
}

void EncodeRun(QStringView run, QByteArray& out) {
    if (run.isEmpty())
        return;
    if (IsAscii(run)) {
        out += run.toLatin1();
        return;
    }
    // A fresh encoder per run, so that an error cannot leak into the next text.
    QStringEncoder encoder("EUC-KR", QStringConverter::Flag::Stateless);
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
        QStringEncoder one("EUC-KR", QStringConverter::Flag::Stateless);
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
    QStringDecoder decoder("EUC-KR", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString RoundTripEucKr(const QString& text) {
    if (IsAscii(text))
        return text;
    return FromEucKr(ToEucKr(text));
}

qsizetype EucKrByteLength(const QString& text) {
    if (IsAscii(text))
        return text.size();
    return ToEucKr(text).size();
}

} // namespace tav
