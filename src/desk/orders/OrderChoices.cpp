/*
 * Builds the accept page's time buttons, the deny page's reason buttons and the typed-time limits.
 * Fixed default tables are returned unchanged unless a settings list holds more than five entries;
 * then those entries overwrite the defaults from the front. TimeLimitsFor picks the allowed range
 * and page texts for an order's domain, and TypedMinutes with IsTypedTimeAllowed check a typed
 * time against that range.
 */
#include "desk/orders/OrderChoices.h"

#include "net/OrderDocument.h"

namespace tav::orders {

namespace {
constexpr int kMinimumDelivery = 5;
constexpr int kMaximumDelivery = 120;
constexpr int kMaximumCooking = 50;
constexpr size_t kListThreshold = 5; // a list must hold more entries than this to replace the defaults
} // namespace

std::array<TTimeChoice, kTimeButtonCount> DefaultTimeChoices() {
    return {{{30, true}, {40, true}, {50, true}, {60, true}, {90, true}, {120, true}}};
}

std::array<TReasonChoice, kDenyButtonCount> DefaultDenyReasons() {
    return {{{1, QStringLiteral("배달지역이 아님")},
             {19, QStringLiteral("메뉴 및 업소정보 다름")},
             {20, QStringLiteral("재료소진")},
             {4, QStringLiteral("배달지연")},
             {5, QStringLiteral("고객정보 부정확")},
             {6, QStringLiteral("기타")}}};
}

std::array<TReasonChoice, 4> CancelReasons() {
    return {{{7, QStringLiteral("고객 요청 취소")},
             {24, QStringLiteral("업소사정 취소")},
             {25, QStringLiteral("배달불가 취소")},
             {26, QStringLiteral("재료소진")}}};
}

std::array<TTimeChoice, kTimeButtonCount> TimeChoices(const std::vector<int>& estimatedTimes, int minimum) {
    std::array<TTimeChoice, kTimeButtonCount> out = DefaultTimeChoices();
    // Exactly five entries still give the defaults. Seven entries {10,20,30,40,50,60,70} with
    // minimum 25 give 10 (off), 20 (off), 30, 40, 50 and 60; 70 is dropped.
    if (estimatedTimes.size() <= kListThreshold)
        return out;
    for (size_t i = 0; i < out.size() && i < estimatedTimes.size(); ++i)
        out[i] = {estimatedTimes[i], estimatedTimes[i] >= minimum};
    return out;
}

std::array<TReasonChoice, kDenyButtonCount> DenyReasons(const std::vector<TReasonForCancel>& reasons) {
    std::array<TReasonChoice, kDenyButtonCount> out = DefaultDenyReasons();
    if (reasons.size() <= kListThreshold)
        return out;
    // k counts filled buttons only: entries with Use false take no slot. With eight entries of
    // which three are used, buttons 0–2 come from those three and buttons 3–5 keep their defaults.
    size_t k = 0;
    for (const TReasonForCancel& reason : reasons) {
        if (k >= out.size())
            break;
        if (reason.Use)
            out[k++] = {reason.Code, reason.Text};
    }
    return out;
}

int TypedMinutes(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // An empty or non-numeric text gives 0, which fails IsTypedTimeAllowed whenever the minimum is
    // above zero.
    return ok ? value : 0;
}

bool IsTypedTimeAllowed(int minutes, int minimum, int maximum) {
    return minutes >= minimum && minutes <= maximum;
}

TTimeLimits TimeLimitsFor(const QString& domain, const QString& minPickupTimeText) {
    TTimeLimits limits;
    if (domain == kDomainPlatformRiders) {
        bool ok = false;
        const int minPickup = minPickupTimeText.trimmed().toInt(&ok);
        // An unparsable minimum pickup text falls back to the document's default. Typed entry is
        // hidden for this domain, so only the buttons remain.
        limits.Minimum = ok ? minPickup : TOrderDocument::kDefaultMinPickupTime;
        limits.Maximum = kMaximumCooking;
        limits.Title = QStringLiteral("조리시간을 선택해주세요.");
        limits.Hint = QStringLiteral("조리시간 입력");
        limits.TypedTimeShown = false;
    } else {
        limits.Minimum = kMinimumDelivery;
        limits.Maximum = kMaximumDelivery;
        limits.Title = QStringLiteral("배달 예상시간을 선택해주세요.");
        limits.Hint = QStringLiteral("배달 예상시간 입력");
    }
    return limits;
}

} // namespace tav::orders
