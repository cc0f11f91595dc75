/*
 * Maps status to display and judges the order server during one login. LightColor gives each light
 * a fixed colour and falls back to a neutral one for Unknown, and LightDotStyle turns that colour
 * into a round dot. AgeText renders an age in seconds as a short text. TServerState is bracketed
 * by Start and Stop: CycleEnded records each poll cycle, and Hold moves the reference time forward
 * during a pause. IsDown and Item judge all of that against a given now and poll term.
 */
#include "desk/DeskStatus.h"

namespace tav::desk {

QString LightColor(TLight light) {
    switch (light) {
    case TLight::Green:
        return QStringLiteral("#2EB872");
    case TLight::Amber:
        return QStringLiteral("#F2A516");
    case TLight::Red:
        return QStringLiteral("#E5484D");
    case TLight::Unknown:
        break;
    }
    return QStringLiteral("#A0A0A0");
}

QString LightDotStyle(TLight light, int size) {
    // Half the size as the radius makes a square dot round. For example, 12 gives 6px, and an odd
    // 11 gives 5px by integer division.
    return QStringLiteral("background: %1; border-radius: %2px;").arg(LightColor(light)).arg(size / 2);
}

// Integer division truncates: 125 seconds shows as 2 minutes, and 7199 seconds as 1 hour.
QString AgeText(qint64 seconds) {
    if (seconds <= 0)
        return QStringLiteral("방금");
    if (seconds < 60)
        return QStringLiteral("%1초 전").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1분 전").arg(seconds / 60);
    return QStringLiteral("%1시간 전").arg(seconds / 3600);
}

// A valid FSince is what Running tests, so Start clears everything else and marks the login
// running.
void TServerState::Start(const QDateTime& at) {
    FSince = at;
    FHeld = QDateTime();
    FLastGood = QDateTime();
    FFailedInRow = 0;
}

void TServerState::Stop() {
    FSince = QDateTime();
    FHeld = QDateTime();
    FLastGood = QDateTime();
    FFailedInRow = 0;
}

void TServerState::CycleEnded(bool reached, const QDateTime& at) {
    // Cycles reported outside a login are ignored.
    if (!Running())
        return;
    if (reached) {
        FLastGood = at;
        FFailedInRow = 0;
    } else {
        ++FFailedInRow;
    }
}

bool TServerState::IsDown(const QDateTime& now, int termSeconds) const {
    if (!Running())
        return false;
    // Three unanswered cycles in a row mean down at once, whatever the time.
    if (FFailedInRow >= kFailedCyclesForRed)
        return true;
    // The reference is the last answered cycle, or the login start if none was answered. A hold
    // later than that replaces it, so paused time does not count. For example, with a term of 31,
    // down follows once the reference is more than 93 seconds old.
    QDateTime reference = FLastGood.isValid() ? FLastGood : FSince;
    if (FHeld.isValid() && FHeld > reference)
        reference = FHeld;
    // Widening to qint64 keeps the product from overflowing int.
    return reference.secsTo(now) > qint64{kFailedCyclesForRed} * termSeconds;
}

TStatusItem TServerState::Item(const QDateTime& now, int termSeconds) const {
    if (!Running())
        return {TLight::Unknown, QStringLiteral("주문 서버 로그인 전")};
    if (IsDown(now, termSeconds)) {
        const QString last = FLastGood.isValid() ? AgeText(FLastGood.secsTo(now)) : QStringLiteral("없음");
        return {TLight::Red, QStringLiteral("주문 서버에 연결할 수 없습니다 · 마지막 확인 ") + last};
    }
    // Never answered yet: amber once a cycle failed, else still unknown. After an answer, a
    // failure since then turns green into amber.
    if (!FLastGood.isValid())
        return {FFailedInRow > 0 ? TLight::Amber : TLight::Unknown, QStringLiteral("주문 서버 확인 중")};
    const QString text = QStringLiteral("주문 서버 연결됨 · %1 확인").arg(AgeText(FLastGood.secsTo(now)));
    return {FFailedInRow > 0 ? TLight::Amber : TLight::Green, text};
}

} // namespace tav::desk
