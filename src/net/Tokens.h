#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace tav {

using THeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

// The owner-login token ("X-Auth") and the delivery-agency token ("X-APP-TOKEN"): empty at start,
// filled by the logins, emptied by the logout request and at exit. Safe from any thread.
QString XAuthToken();
void SetXAuthToken(const QString& token);
QString AppToken();
void SetAppToken(const QString& token);
void ClearTokens();

// The token headers a request object made now carries: "X-APP-TOKEN" when the delivery-agency token
// is set, then "X-MchN" (the owner number) and "X-Auth" when the owner-login token is set.
THeaderList TokenHeaders();

} // namespace tav
