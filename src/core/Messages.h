#pragma once

#include <QString>

namespace tav {

// The owner's message for a server result code; writes one log line "(code)message".
QString ResultCodeToMessage(const QString& code);
// Display text of a cancel reason code: the settings' reason list first, then the fixed table,
// else "알 수 없음(code)".
QString CancelCodeToText(const QString& codeText);
// The shop's name, or the id itself when the shop is unknown.
QString MediaIdToName(const QString& mediaId);

} // namespace tav
