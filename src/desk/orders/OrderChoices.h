#pragma once

#include "core/UserInfo.h"

#include <QString>
#include <array>
#include <vector>

namespace tav::orders {

inline constexpr int kTimeButtonCount = 6;
inline constexpr int kDenyButtonCount = 6;

struct TTimeChoice {
    int Minutes = 0;
    bool Enabled = true;
};
struct TReasonChoice {
    int Code = 0;
    QString Text;
};

std::array<TTimeChoice, kTimeButtonCount> DefaultTimeChoices();
std::array<TReasonChoice, kDenyButtonCount> DefaultDenyReasons();
std::array<TReasonChoice, 4> CancelReasons();

// The time buttons from the settings' list: with more than 5 entries the first six give the minutes
// and a time below the minimum is disabled; otherwise the defaults, all enabled.
std::array<TTimeChoice, kTimeButtonCount> TimeChoices(const std::vector<int>& estimatedTimes, int minimum);
// The deny buttons from the settings' reason list: with more than 5 entries the used ones fill the
// buttons in list order (the rest keep their defaults); otherwise the defaults.
std::array<TReasonChoice, kDenyButtonCount> DenyReasons(const std::vector<TReasonForCancel>& reasons);

// A typed time as whole minutes; 0 when the text is not a whole number.
int TypedMinutes(const QString& text);
bool IsTypedTimeAllowed(int minutes, int minimum, int maximum);

// The allowed range of a typed time and the accept page's texts for an order's domain.
struct TTimeLimits {
    int Minimum = 5;
    int Maximum = 120;
    QString Title;
    QString Hint;
    bool TypedTimeShown = true;
};
TTimeLimits TimeLimitsFor(const QString& domain, const QString& minPickupTimeText);

} // namespace tav::orders
