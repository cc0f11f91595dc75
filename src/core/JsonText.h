#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <string_view>

namespace tav {

// Text of a JSON value: empty for absent, null, object or array; a string's characters,
// a number's digits, "true" or "false".
QString JsonValueText(const nlohmann::ordered_json* value);
// Text of `object[key]`; empty when `object` is no object or lacks the key.
QString JsonPairText(const nlohmann::ordered_json& object, std::string_view key);
// `object[key]`; an empty object when `object` is no object or lacks the key.
const nlohmann::ordered_json& JsonMember(const nlohmann::ordered_json& object, std::string_view key);
// True when the text is not empty and parses as one JSON value.
bool IsJsonText(const QString& text);
// Parses without throwing; a discarded value (is_discarded()) when the text is no JSON.
nlohmann::ordered_json ParseJson(const QString& text);
nlohmann::ordered_json ParseJson(const QByteArray& utf8);
// "true"/"false" in any letter case, or a number (0 false); false otherwise.
bool JsonBoolText(const QString& text);
// Removes the first "ï»¿" (a byte-order mark read as three single-byte characters), ignoring case.
QString StripBomText(const QString& text);
// When the text starts with a letter or "_", every later character that is not a letter,
// digit or "_" becomes `ch`.
QString SanitizeName(const QString& text, QChar ch);
// The number after "#" on the first line of a socket error message; 0 when there is none.
int SocketErrorCode(const QString& message);

} // namespace tav
