#include "core/AddressMask.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <memory>
#include <pcre2.h>

namespace tav {

namespace {

const char* const kRegionPattern =
    "(([가-힣]+(시|도)|[서울]|[인천]|[대구]|[광주]|[부산]|[울산])( |)[가-힣]+(시|군|구))";

const char* const kStreetPattern =
    "((([가-힣]+(\\d{1,5}|\\d{1,5}(,|.)\\d{1,5}|)+(읍|면|동|가|리))(^구|)((\\d{1,5}(~|-)\\d{1,5}|\\d{1,5})("
    "가|리|)|))"
    "(([ ](산(\\d{1,5}(~|-)\\d{1,5}|\\d{1,5}))|)|(([가-힣]|(\\d{1,5}(~|-)\\d{1,5})|\\d{1,5})+(로|길)))+[ ,]+"
    "(((\\d{1,5}(~|-)\\d{1,5}번지)|(\\d{1,5}(~|-)\\d{1,5})|(\\d{1,5})|(\\d{1,5}번지))|(((지하)\\d{1,5}(~|-)"
    "\\d{1,5})|"
    "((지하)\\d{1,5}(~|-)\\d{1,5}번지)|((지하)\\d{1,5})|((지하)\\d{1,5}번지))))";

// Bounds the work one match may do, so that a hostile address cannot stall the desk. The engine
// resets its match limit at every start position, so the text searched is bounded too: the
// street-and-number part of a real address stands well within its first 200 characters, and the
// patterns' cost grows with the square of the length searched.
constexpr uint32_t kMatchLimit = 20000;
constexpr uint32_t kDepthLimit = 2000;
constexpr qsizetype kSearchedLength = 200;

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct ContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

std::unique_ptr<pcre2_code, CodeDeleter> Compile(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset, nullptr));
    // Machine code where the platform allows it; pcre2_match falls back to the interpreter otherwise.
    if (code)
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

enum class MatchResult { Found, None, GaveUp };

struct Match {
    MatchResult result = MatchResult::None;
    qsizetype start = 0;  // in UTF-16 units of the subject
    qsizetype length = 0; // in UTF-16 units
};

// Runs one pattern with empty matches forbidden and the work bounded.
Match Find(const pcre2_code* code, const QString& subject) {
    if (!code)
        return {MatchResult::GaveUp, 0, 0};
    const QByteArray utf8 = subject.toUtf8();
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code, nullptr));
    std::unique_ptr<pcre2_match_context, ContextDeleter> context(pcre2_match_context_create(nullptr));
    if (!data || !context)
        return {MatchResult::GaveUp, 0, 0};
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    const int rc =
        pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(utf8.constData()),
                    static_cast<PCRE2_SIZE>(utf8.size()), 0, PCRE2_NOTEMPTY, data.get(), context.get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return {MatchResult::None, 0, 0};
    if (rc < 0)
        return {MatchResult::GaveUp, 0, 0};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const auto byteStart = static_cast<qsizetype>(ovector[0]);
    const auto byteEnd = static_cast<qsizetype>(ovector[1]);
    // Positions count UTF-16 units, as the texts of the rest of the desk do.
    const qsizetype start = QString::fromUtf8(utf8.constData(), byteStart).size();
    const qsizetype length = QString::fromUtf8(utf8.constData() + byteStart, byteEnd - byteStart).size();
    return {MatchResult::Found, start, length};
}

const pcre2_code* RegionPattern() {
    static const auto code = Compile(kRegionPattern);
    return code.get();
}

const pcre2_code* StreetPattern() {
    static const auto code = Compile(kStreetPattern);
    return code.get();
}

} // namespace

QString MaskAddress(const QString& address) {
    const QString hidden = QStringLiteral("*****");
    const QString searched = address.left(kSearchedLength);
    const Match region = Find(RegionPattern(), searched);
    if (region.result == MatchResult::GaveUp)
        return hidden;
    // p1: the 1-based position just after the region; the one character after it is skipped.
    const qsizetype p1 = region.result == MatchResult::Found ? region.start + 1 + region.length : 0;
    const Match street = Find(StreetPattern(), searched.mid(p1));
    if (street.result == MatchResult::GaveUp)
        return hidden;
    const qsizetype p2 = street.result == MatchResult::Found ? street.start + 1 + street.length : 0;
    const qsizetype n = p1 + p2;
    if (n > 2)
        return address.left(n - 1) + QStringLiteral(" ****");
    return hidden;
}

} // namespace tav
