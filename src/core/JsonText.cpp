/*
 * Small helpers that turn JSON parsed by nlohmann ordered_json into Qt text without throwing, plus
 * a few text fixes used on server answers. ParseJson turns bytes or text into a value and gives a
 * discarded value on bad input; IsJsonText builds on it. JsonMember and JsonPairText look up a key
 * and give an empty object or empty text when the object or the key is missing. JsonPairText
 * renders the value it finds through JsonValueText.
 */
#include "core/JsonText.h"

namespace tav {

QString JsonValueText(const nlohmann::ordered_json* value) {
    if (!value)
        return {};
    switch (value->type()) {
    case nlohmann::ordered_json::value_t::string:
        // get_ref reads the stored string in place, and its bytes are taken as UTF-8.
        return QString::fromStdString(value->get_ref<const std::string&>());
    case nlohmann::ordered_json::value_t::boolean:
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
        // dump prints the number as JSON text, e.g. 3 gives "3" and 2.5 gives "2.5".
        return QString::fromStdString(value->dump());
    default:
        return {};
    }
}

const nlohmann::ordered_json& JsonMember(const nlohmann::ordered_json& object, std::string_view key) {
    // A static object gives every miss a reference that stays valid after return, so lookups can
    // be chained, as in JsonMember(JsonMember(o, "a"), "b").
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    if (!object.is_object())
        return empty;
    const auto it = object.find(key);
    return it == object.end() ? empty : *it;
}

QString JsonPairText(const nlohmann::ordered_json& object, std::string_view key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it == object.end() ? QString() : JsonValueText(&*it);
}

nlohmann::ordered_json ParseJson(const QByteArray& utf8) {
    // The last two arguments, no callback and allow_exceptions false, make bad input give a
    // discarded value instead of an exception.
    return nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
}

nlohmann::ordered_json ParseJson(const QString& text) {
    return ParseJson(text.toUtf8());
}

bool IsJsonText(const QString& text) {
    return !text.isEmpty() && !ParseJson(text).is_discarded();
}

bool JsonBoolText(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Any other text counts by its numeric value: "0" and "0.0" give false, "2" or "-1" give true,
    // and "yes" does not parse and gives false.
    const double number = t.toDouble(&ok);
    return ok && number != 0.0;
}

QString StripBomText(const QString& text) {
    const QString bom = QStringLiteral("\u00EF\u00BB\u00BF");
    // The mark is searched anywhere in the text, not only at its start, and only its first
    // occurrence is removed.
    const qsizetype at = text.indexOf(bom, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString result = text;
    result.remove(at, bom.size());
    return result;
}

QString SanitizeName(const QString& text, QChar ch) {
    // A text that does not start with a letter or "_" comes back whole, and the first character is
    // never replaced. Example: SanitizeName("a-b c", '_') gives "a_b_c".
    if (text.isEmpty() || !(text.at(0).isLetter() || text.at(0) == QLatin1Char('_')))
        return text;
    QString result = text;
    for (qsizetype i = 1; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            result[i] = ch;
    }
    return result;
}

int SocketErrorCode(const QString& message) {
    const qsizetype cr = message.indexOf(QLatin1Char('\r'));
    if (cr < 0)
        return 0;
    // Only the first line counts: the text up to and including the first CR. A message without CR
    // gives 0. From "Error # 10061\r\n..." the part between "#" and CR is " 10061", trimmed to
    // 10061; a "#" found only on a later line is not seen.
    const QString line = message.left(cr + 1);
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return 0;
    bool ok = false;
    const int code = line.mid(hash + 1, cr - hash - 1).trimmed().toInt(&ok);
    return ok ? code : 0;
}

} // namespace tav
