#pragma once

#include <QChar>
#include <QString>

namespace tav {

// How a log line carries a quoted text. LogQuote (core/DiagnosticLog.h) caps a text from outside (a
// server's answer, a document), shows its CR and LF as "\r" and "\n" so that it cannot forge lines,
// and encloses it in the two marks below. The log file leaves the marks out; the debug output
// (standard error, which goes to the desktop session's journal, outside the owner's log file) shows
// "[…]" in place of the quoted text: quoted texts and documents reach the log file only.
inline constexpr QChar kLogQuoteOpen = QChar(0xE000);
inline constexpr QChar kLogQuoteClose = QChar(0xE001);

// A message as the log file holds it: the marks left out.
QString LogFileText(const QString& message);
// A message as the debug output shows it: each quoted text replaced by "[…]".
QString LogDebugText(const QString& message);

} // namespace tav
