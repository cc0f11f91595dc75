/*
 * Builds the requests to the order server, the delivery agency and the update source, and reads
 * their answers into plain structs. Each Request function makes its own TSingleRequest and takes
 * its address from TAppInfo. It sends a JSON body of string values, and returns the answer or the
 * error text that TSingleRequest makes of a failure. When AppInfo is null, addresses and the owner
 * number are empty. The Read and Judge functions only interpret text, so a caller can fetch on one
 * thread and read the answer on another.
 */
#include "net/ServerApi.h"

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/Messages.h"
#include "core/TimeText.h"
#include "core/UrlJoin.h"
#include "net/HttpClient.h"
#include "net/SingleRequest.h"
#include "net/Tokens.h"

#include <QUrl>
#include <initializer_list>
#include <utility>

namespace tav {

namespace {

using TPairs = std::initializer_list<std::pair<const char*, QString>>;

// A request body: a JSON object with string values, keys in the given order.
QString JsonBody(TPairs pairs) {
    // ordered_json keeps insertion order, so fields go out as listed; a key given twice keeps its
    // first place with the last value.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    for (const auto& [key, value] : pairs)
        body[key] = value.toStdString();
    return QString::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// JSON that an answer carries as text inside a string passed the request layer's depth check as
// one flat string: it gets the same size and depth caps before it is parsed, so that a document
// nested without end cannot exhaust the stack when it is copied or written out.
nlohmann::ordered_json ParseEmbeddedJson(const std::string& text) {
    const QByteArray utf8 = QByteArray::fromStdString(text);
    const qint64 maxBytes = TClientSettings::kDefaultMaxAnswerBytes;
    const int maxDepth = TClientSettings::kDefaultMaxJsonDepth;
    // Text that is too large or too deep is logged and returned as a discarded value, which
    // callers handle like any failed parse.
    if (utf8.size() > maxBytes || JsonNestedDeeperThan(utf8, maxDepth)) {
        PrintLog(1,
                 QStringLiteral("ReadServerCommand: JSON inside the answer refused: larger than %1 bytes or "
                                "nested deeper than %2 levels (%3 bytes)")
                     .arg(maxBytes)
                     .arg(maxDepth)
                     .arg(utf8.size()));
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    }
    return ParseJson(utf8);
}

QString OwnerNumber() {
    return AppInfo ? AppInfo->UserInfo().UserNumber() : QString();
}

template <typename Address>
QString Url(Address address) {
    // `address` is a TAppInfo member-function pointer such as &TAppInfo::LoginURL, called on the
    // global AppInfo.
    return AppInfo ? QString((AppInfo->*address)()) : QString();
}

const QString kOrderDomain = QStringLiteral("qvord");

// A login posts the password: never over plain http, whatever the address.
TClientSettings SecretCarryingSettings() {
    TClientSettings settings = CurrentClientSettings();
    settings.CarriesSecrets = true;
    return settings;
}

} // namespace

QString FillAddress(const QString& pattern, const QStringList& values) {
    QString result;
    qsizetype from = 0;
    for (const QString& value : values) {
        // The search runs over the pattern, not the result, so a value containing "%s" is never
        // filled again. Values beyond the placeholders are ignored, and unfilled "%s" stay in the
        // text. For example, "a/%s/b/%s" with {"x y","z"} gives "a/x%20y/b/z".
        const qsizetype at = pattern.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        // toPercentEncoding also encodes "/", so each value stays a single path segment.
        result += pattern.mid(from, at - from) + QString::fromLatin1(QUrl::toPercentEncoding(value));
        from = at + 2;
    }
    return result + pattern.mid(from);
}

QString RequestLogin(const QString& uid, const QString& pwd, const QString& version, const QString& mac,
                     QString& authKey) {
    TSingleRequest http(SecretCarryingSettings());
    return http.Login(Url(&TAppInfo::LoginURL),
                      JsonBody({{"domain", kOrderDomain},
                                {"uid", uid},
                                {"pwd", pwd},
                                {"typ", QStringLiteral("in")},
                                {"version", version},
                                {"mac", mac}}),
                      authKey);
}

QString RequestLogout(const QString& mac) {
    ClearTokens();
    TSingleRequest http;
    const QString answer =
        http.Post(Url(&TAppInfo::LoginURL), JsonBody({{"domain", kOrderDomain},
                                                      {"uid", AppInfo ? AppInfo->UserId() : QString()},
                                                      {"pwd", OwnerNumber()},
                                                      {"typ", QStringLiteral("out")},
                                                      {"mac", mac}}));
    PrintLog(5, QStringLiteral("Logout Result: ") + LogQuote(answer));
    return answer;
}

QString RequestShopList() {
    TSingleRequest http;
    return http.Post(Url(&TAppInfo::StoreInfoURL), JsonBody({{"mid", OwnerNumber()}}));
}

QString RequestCancelCodes() {
    TSingleRequest http;
    return http.Get(FillAddress(Url(&TAppInfo::CancelCodeURL), {OwnerNumber(), QStringLiteral("qveatout")}));
}

bool UpdateCancelCodes() {
    return ApplyCancelCodes(RequestCancelCodes());
}

bool ApplyCancelCodes(const QString& answer) {
    const nlohmann::ordered_json list = ParseJson(answer);
    if (list.is_discarded() || !list.is_array() || !AppInfo)
        return false;
    AppInfo->ProcessCancelCode(list);
    return true;
}

QString RequestServerCommand(bool* answered) {
    TSingleRequest http;
    // `answered` may be null. LastAnswered reflects only this one request.
    QString answer = http.Get(FillAddress(Url(&TAppInfo::CheckChangesURL), {OwnerNumber()}));
    if (answered)
        *answered = http.LastAnswered();
    return answer;
}

QString RequestLiveCheck(TSingleRequest& shared) {
    // The owner number is encoded as one path segment appended to the live-check address, and the
    // PUT carries an empty body.
    const QString owner = QString::fromLatin1(QUrl::toPercentEncoding(OwnerNumber()));
    return shared.Put(JoinUrl(Url(&TAppInfo::LiveCheckURL), owner), {});
}

TLiveCheckVerdict JudgeLiveCheckAnswer(const QString& answer, int term) {
    TLiveCheckVerdict verdict;
    const nlohmann::ordered_json root = ParseJson(answer);
    // Text that is not JSON is flagged for the caller to log. JSON that is not an object yields an
    // empty verdict, meaning no note.
    if (root.is_discarded()) {
        verdict.InvalidJson = true;
        return verdict;
    }
    if (!root.is_object())
        return verdict;
    bool isNumber = false;
    // A missing or non-numeric rspCode becomes -1 and, like 200, means no note. For example,
    // "10003" gives the connection note followed by "(10003)" for `term` seconds. "404" gives
    // ResultCodeToMessage's text for 5 seconds. "0" gives the fixed unstable-network note for 5
    // seconds.
    int code = JsonPairText(root, "rspCode").toInt(&isNumber);
    if (!isNumber)
        code = -1;
    if (code == 200 || code == -1)
        return verdict;
    if (code >= 10000) {
        verdict.Text =
            QStringLiteral("%1\r(%2)").arg(QStringLiteral("인터넷 연결 후 다시 시도해주세요.")).arg(code);
        verdict.Seconds = term;
    } else if (code != 0) {
        verdict.Text = ResultCodeToMessage(QString::number(code));
        verdict.Seconds = 5;
    } else {
        verdict.Text = QStringLiteral("네트워크가 불안정 합니다.");
        verdict.Seconds = 5;
    }
    return verdict;
}

TLoginAnswer ReadLoginAnswer(const QString& answer) {
    TLoginAnswer login;
    if (!IsJsonText(answer))
        return login;
    const nlohmann::ordered_json root = ParseJson(answer);
    if (!root.is_object()) {
        login.Kind = TLoginAnswer::TKind::NotObject;
        return login;
    }
    login.ResultCd = JsonPairText(root, "resultCd");
    // Any resultCd other than "200" is Refused. rspCode is read only when resultCd is empty, so an
    // error envelope {"rspCode":"404",...} from a failed request gives Refused with RspCode "404".
    if (login.ResultCd != QLatin1String("200")) {
        login.Kind = TLoginAnswer::TKind::Refused;
        if (login.ResultCd.isEmpty())
            login.RspCode = JsonPairText(root, "rspCode");
        return login;
    }
    login.Kind = TLoginAnswer::TKind::Accepted;
    // Accepted without a `data` object leaves HasData false and every field below empty.
    if (!root.contains("data") || !root.at("data").is_object())
        return login;
    const nlohmann::ordered_json& body = root.at("data");
    login.HasData = true;
    // A missing time is not read as "now": the desk would then show a clock gap of nothing.
    const QString serverTime = JsonPairText(body, "Server_Time");
    if (serverTime.isEmpty()) {
        login.ServerTimeError = QStringLiteral("missing");
    } else {
        try {
            login.ServerTime = IsoUtcToLocal(serverTime);
        } catch (const TConvertError& e) {
            // The conversion's message is kept and ServerTime stays empty, so a bad time does not
            // stop the rest of the answer from being read.
            login.ServerTimeError = QString::fromUtf8(e.what());
        }
    }
    login.OwnerName = JsonPairText(body, "Owner_nm");
    if (login.OwnerName.isEmpty())
        login.OwnerName = JsonPairText(body, "Owner_Nm");
    login.OwnerNo = JsonPairText(body, "Owner_No");
    login.BusinessNo = JsonPairText(body, "Business_No");
    // Without a `Shop_List` array the owner fields are still returned, with HasShopList false and
    // no shops.
    if (!body.contains("Shop_List") || !body.at("Shop_List").is_array())
        return login;
    login.HasShopList = true;
    for (const auto& shop : body.at("Shop_List")) {
        login.Shops.push_back(
            {JsonPairText(shop, "Shop_No"), JsonPairText(shop, "Shop_Nm"),
             JsonPairText(shop, "Ord_Take_Ty_Cd"), JsonPairText(shop, "Domain"),
             JsonPairText(shop, "Use_Yn_Ord").compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0});
    }
    return login;
}

TServerCommand ReadServerCommand(const QString& answer) {
    TServerCommand command;
    const nlohmann::ordered_json envelope = ParseJson(answer);
    // Only an envelope whose rspCode reads "200" can carry a command. Any other answer, including
    // an error envelope, gives None.
    if (!envelope.is_object() || JsonPairText(envelope, "rspCode") != QLatin1String("200"))
        return command;
    // The command is JSON text inside the string `rspMsg`; an object given directly is no command.
    const auto message = envelope.find("rspMsg");
    if (message == envelope.end() || !message->is_string())
        return command;
    // The embedded text is checked and parsed apart from the envelope. A refused or non-object
    // body gives no command.
    const nlohmann::ordered_json body = ParseEmbeddedJson(message->get<std::string>());
    if (!body.is_object())
        return command;
    const QString cmd = JsonPairText(body, "cmd");
    if (cmd == QLatin1String("MDFID")) {
        command.Kind = TServerCommand::TKind::RefreshShopList;
    } else if (cmd == QLatin1String("UPLOG") && body.contains("load") && body["load"].is_object()) {
        command.Kind = TServerCommand::TKind::UploadLogs;
        command.Load = body["load"];
    }
    return command;
}

QString RequestCrowdToken(const QString& businessNo, const QString& version) {
    TSingleRequest http;
    return http.Post(JoinUrl(Url(&TAppInfo::BaseCrowdURL), QStringLiteral("auth/token")),
                     JsonBody({{"bizRegistrationNumber", businessNo}, {"version", version}}));
}

QString RequestCrowdLogin(const QString& username, const QString& password, const QString& version) {
    TSingleRequest http(SecretCarryingSettings());
    return http.Post(JoinUrl(Url(&TAppInfo::BaseCrowdURL), QStringLiteral("auth/token")),
                     JsonBody({{"username", username}, {"password", password}, {"version", version}}));
}

bool ReadAccessToken(const QString& answer, QString& token) {
    const nlohmann::ordered_json document = ParseJson(answer);
    // A non-empty rspCode marks an error envelope, for example one made from a failed request.
    // `token` is written only on the true path.
    if (!document.is_object() || !JsonPairText(document, "rspCode").isEmpty())
        return false;
    token = JsonPairText(document, "accessToken");
    return true;
}

QString RequestUpdateVersion() {
    TSingleRequest http;
    QString answer = StripBomText(http.Get(Url(&TAppInfo::TavupdateUrl)));
    // Drops a leading U+FEFF character still left in the decoded text.
    if (answer.startsWith(QChar(0xFEFF)))
        answer.remove(0, 1);
    return answer;
}

QString ReadUpdateVersion(const QString& answer) {
    return JsonPairText(ParseJson(answer), "version");
}

} // namespace tav
