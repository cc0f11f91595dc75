/*
 * Turns server result codes, cancel reason codes and shop ids into the texts shown to the owner.
 * Result codes come from a fixed table and are logged. Cancel reasons ask the settings object
 * AppInfo first and fall back to a fixed table, while shop names come only from AppInfo's user
 * info.
 */
#include "core/Messages.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"

#include <map>

namespace tav {

QString ResultCodeToMessage(const QString& code) {
    struct Entry {
        const char* message;
        bool bulleted;
    };
    static const std::map<QString, Entry> table = {
        {QStringLiteral("100"), {"검색할 문자열 입력 오류입니다.(검색어 필수)", true}},
        {QStringLiteral("101"), {"데이터 조회 도중 오류가 발생했습니다.", true}},
        {QStringLiteral("404"), {"비정상적인 응답코드 입니다.", true}},
        {QStringLiteral("401"), {"아이디와 비밀번호를 확인해주세요.", true}},
        {QStringLiteral("999"), {"아이디와 비밀번호를 확인해주세요.", true}},
        {QStringLiteral("500"), {"서버에 일시적인 장애가 있습니다.", true}},
        {QStringLiteral("502"), {"서버에 일시적인 장애가 있습니다.", true}},
    };
    // The lookup is by exact text, so " 401" or "0401" counts as unknown.
    const auto it = table.find(code);
    if (it != table.end()) {
        const QString message = QString::fromUtf8(it->second.message);
        // Known codes are logged at level 5 and shown with a "* " bullet; the entry's bulleted
        // field is not read here.
        PrintLog(5, QStringLiteral("(%1)%2").arg(code, message));
        return QStringLiteral("* ") + message;
    }
    // Unknown codes are logged at level 13, with a shorter text than the one returned.
    PrintLog(13, QStringLiteral("(%1)%2").arg(code, QStringLiteral("알 수 없는 에러")));
    return QStringLiteral("(%1)%2").arg(code, QStringLiteral("알 수 없는 에러가 발생했습니다."));
}

QString CancelCodeToText(const QString& codeText) {
    bool ok = false;
    int code = codeText.trimmed().toInt(&ok);
    // Text that is no number becomes 0; it is still offered to AppInfo but never matches the fixed
    // table.
    if (!ok)
        code = 0;
    if (AppInfo) {
        const QString text = AppInfo->ReasonCancelCodeToText(code);
        if (!text.isEmpty())
            return text;
    }
    static const char* const fixed[] = {
        nullptr,
        "배달 지역 아님",          // 1
        "메뉴 정보 틀림",          // 2
        "배달 조건 다름",          // 3
        "배달 지연",               // 4
        "고객정보 부정확",         // 5
        "기타",                    // 6
        "고객 요청 취소",          // 7
        "기타",                    // 8
        "배달불가 취소",           // 9
        "메뉴 정보 변경으로 취소", // 10
        "배달 조건 변경으로 취소", // 11
        "배달 지연으로 취소",      // 12
        "고객정보 부정확",         // 13
        "고객요청",                // 14
        "업소사정 취소",           // 15
        "직접입력",                // 16
        "고객취소",                // 17
        "자동취소",                // 18
        "메뉴 및 업소정보 다름",   // 19
        "재료소진",                // 20
        "메뉴 및 업소정보 다름",   // 21
        "재료소진",                // 22
        "시스템취소",              // 23
        "업소사정 취소",           // 24
        "배달불가 취소",           // 25
        "재료소진",                // 26
    };
    // count is 27 including the empty slot 0, so the table covers codes 1 to 26, and 27 falls
    // through to the unknown text.
    constexpr int count = static_cast<int>(sizeof(fixed) / sizeof(fixed[0]));
    if (code >= 1 && code < count)
        return QString::fromUtf8(fixed[code]);
    // The unknown text shows the original code text, untrimmed, not the parsed number.
    return QStringLiteral("알 수 없음(%1)").arg(codeText);
}

QString MediaIdToName(const QString& mediaId) {
    // Without a settings object the id comes back unchanged.
    return AppInfo ? AppInfo->UserInfo().GetMediaName(mediaId) : mediaId;
}

} // namespace tav
