/*
 * Holds the desk's configuration in one object that registers itself as the global AppInfo.
 * Construction reads installation values from the ini file, opens the diagnostic log, and reads
 * the owner's choices from the user settings store. It also fills default lists. Each setter
 * updates its field and queues the value through a coalescing writer shared by all instances,
 * which writes the Params group. The last instance to be destroyed flushes that writer and frees
 * it. Printer settings are written and read directly. The URL getters join paths onto the base
 * address.
 */
#include "core/AppInfo.h"

#include "core/Cipher.h"
#include "core/CoalescedWrites.h"
#include "core/JsonText.h"
#include "core/NetworkSetting.h"
#include "core/UrlJoin.h"
#include "platform/UserSettings.h"

#include <QSettings>

namespace tav {

// Points to the most recently constructed instance. Only that instance's destructor clears it.
TAppInfo* AppInfo = nullptr;

namespace {

// A function-local static, so the loader exists on first use whatever the order of static
// initialisation.
TAppInfo::PrinterLoader& Loader() {
    static TAppInfo::PrinterLoader loader;
    return loader;
}

const QString kNetwork = QStringLiteral("Network Setting");

// The installation's server addresses; a deployment sets its own in "Pref.ini".
const QString kDefaultBaseUrl = QStringLiteral("https://api.tavelo.kr/v2/");
const QString kDefaultCrowdUrl = QStringLiteral("https://crowd.tavelo.kr/");
const QString kDefaultLogUrl = QStringLiteral("https://tavelo-pc-logs.s3.ap-northeast-2.amazonaws.com/");
const QString kDefaultNoticeUrl = QStringLiteral("https://cdn.tavelo.kr/cache/info/sb/pcnotice_v1.json");

// The owner's choices are written through one writer while settings objects exist: a value changed
// again within a second of its last write waits for the end of that second (a slider dragged costs a
// write a second, not one a step); the last settings object to go writes what waits.
int g_paramWriters = 0;
// Created by the first live TAppInfo and freed by the last one, which means WriteParam needs an
// instance alive.
std::unique_ptr<TCoalescedWrites> g_paramWrites;

// Writes values of the Params group in one go.
void WriteParams(const TCoalescedWrites::TValues& values) {
    // Opens the store once per batch. If the store cannot be opened, the batch is dropped without
    // a report.
    auto settings = platform::OpenUserSettings();
    if (!settings)
        return;
    settings->beginGroup(QLatin1String(platform::kGroupParams));
    for (const auto& [name, value] : values)
        settings->setValue(name, value);
    settings->endGroup();
    settings->sync();
    platform::MakeUserSettingsPrivate(*settings);
}

} // namespace

// The result is the fallback for Security/AuthKeyPrefix in ReadIni.
QString TAppInfo::DefaultAuthKeyPrefix() {
    // Kept in pieces so that the whole text does not stand in the program as one string.
    const QString pieces[] = {QStringLiteral("Pelm"), QStringLiteral("ora#"), QStringLiteral("DADu"),
                              QStringLiteral("rar@"), QStringLiteral("2019"), QStringLiteral("!")};
    QString prefix;
    for (const QString& piece : pieces)
        prefix += piece;
    return prefix;
}

// Replaces any earlier loader. It must be set before the constructor runs for the stored printer
// setting to reach it.
void TAppInfo::SetPrinterLoader(PrinterLoader loader) {
    Loader() = std::move(loader);
}

TAppInfo::TAppInfo(const QString& IniPath) : FIniPath(IniPath), FUserInfo(std::make_unique<TUserInfo>()) {
    // ReadIni must run before the log is created, since the log takes its folder and debug flag
    // from it. The settings store's reports are hooked to the log before ReadUserSettings, so
    // problems found while reading get logged.
    if (g_paramWriters++ == 0)
        g_paramWrites = std::make_unique<TCoalescedWrites>(&WriteParams);
    AppInfo = this;
    ReadIni();
    FLog = std::make_unique<TDiagnosticLog>(LogFolderPath(), FIsDebug);
    platform::SetUserSettingsReport([](const QString& message) { tav::PrintLog(3, message); });
    ReadUserSettings();
    FillDefaultLists();
    FLog->PurgeOld();
}

TAppInfo::~TAppInfo() {
    // What waits is written now, while the log still takes what the settings store reports.
    g_paramWrites->Flush();
    if (--g_paramWriters == 0)
        g_paramWrites.reset();
    // Destroying an older instance leaves a newer instance's registration and report hook in
    // place.
    if (AppInfo == this) {
        AppInfo = nullptr;
        platform::SetUserSettingsReport({});
    }
}

void TAppInfo::ReadIni() {
    QSettings ini(FIniPath, QSettings::IniFormat);
    FWidth = IniInt(ini, QStringLiteral("UI Design/Width"), 0);
    FHeight = IniInt(ini, QStringLiteral("UI Design/Height"), 0);
    // A missing IsDebug key turns debug on. OrderCheckTerm is at least 30: a stored 10 becomes 30,
    // while 60 stays 60.
    FIsDebug = IniInt(ini, QStringLiteral("System Setting/IsDebug"), 1) != 0;
    FOrderCheckTerm = std::max(30, IniInt(ini, QStringLiteral("System Setting/OrderCheckTerm"), 30));
    FBaseURL = IniText(ini, kNetwork + QStringLiteral("/BaseUrl"), kDefaultBaseUrl);
    // TavupdateUrl has no default and is empty when the key is missing.
    FTavupdateUrl = IniText(ini, kNetwork + QStringLiteral("/TavupdateUrl"), {});
    FBaseCrowdURL = IniText(ini, kNetwork + QStringLiteral("/BaseCrowdURL"), kDefaultCrowdUrl);
    FBaseLogAnalysisURL = IniText(ini, kNetwork + QStringLiteral("/BaseLogAnalysisURL"), kDefaultLogUrl);
    FEmergencyNoticeURL = IniText(ini, kNetwork + QStringLiteral("/EmergencyNoticeURL"), kDefaultNoticeUrl);
    const TNetworkSetting network = ReadNetworkSetting(ini);
    FCaFile = network.CaFile;
    FConnectTimeoutSec = network.ConnectTimeoutSec;
    FRequestTimeoutSec = network.RequestTimeoutSec;
    FAuthKeyPrefix = IniText(ini, QStringLiteral("Security/AuthKeyPrefix"), DefaultAuthKeyPrefix());
    // An empty value in the ini falls back too, not only a missing key.
    if (FAuthKeyPrefix.isEmpty())
        FAuthKeyPrefix = DefaultAuthKeyPrefix();
}

void TAppInfo::ReadUserSettings() {
    auto settings = platform::OpenUserSettings();
    if (!settings)
        return; // the store cannot be used at all: every choice stays zero or empty
    // These defaults apply only when the store opens; they become the fallbacks for the reads
    // below.
    FServiceType = 1;
    FUseSoundAlert = 31;
    FVolume = 32767;
    FNotiFileName = QStringLiteral("noti1.wav");

    QSettings& s = *settings;
    s.beginGroup(QLatin1String(platform::kGroupParams));
    FServiceType = platform::ReadInt(s, QStringLiteral("ServiceType"), FServiceType);
    bool autoLoginPresent = false;
    const bool autoLogin = platform::ReadBool(s, QStringLiteral("AutoLogin"), false, &autoLoginPresent);
    // An absent AutoLogin key leaves the user id and password as they are. A stored false clears
    // both even if they were stored. The stored password is decrypted with PasswordKey.
    if (autoLoginPresent) {
        FAutoLogin = autoLogin;
        if (autoLogin) {
            FUserId = platform::ReadText(s, QStringLiteral("UserId"), {});
            FPassword = DecryptString(platform::ReadText(s, QStringLiteral("Password"), {}), PasswordKey());
        } else {
            FUserId.clear();
            FPassword.clear();
        }
    }
    FUseSoundAlert = platform::ReadInt(s, QStringLiteral("UseSoundAlert"), FUseSoundAlert);
    // Clamped to the quint16 range before the cast. For example, 70000 becomes 65535 and -5
    // becomes 0.
    FVolume =
        static_cast<quint16>(std::clamp(platform::ReadInt(s, QStringLiteral("Volume"), FVolume), 0, 65535));
    FUsePrinter = platform::ReadBool(s, QStringLiteral("UsePrinter"), FUsePrinter);
    FAutoPrintOnAccept = platform::ReadBool(s, QStringLiteral("AutoPrintOnAccept"), FAutoPrintOnAccept);
    FUseFloatingMenu = platform::ReadBool(s, QStringLiteral("UseFloatingMenu"), FUseFloatingMenu);
    FNotiFileName = platform::ReadText(s, QStringLiteral("NotiFileName"), FNotiFileName);
    FTutorialVersion = platform::ReadText(s, QStringLiteral("TutorialVersion"), FTutorialVersion);
    FReAlarmMinutes = std::clamp(platform::ReadInt(s, QStringLiteral("ReAlarmMinutes"), FReAlarmMinutes), 0,
                                 kMaxReAlarmMinutes);
    s.endGroup();

    // The loader receives the setting only when the printer group exists, all seven values read,
    // and a loader is set.
    if (IsPrinterSetted()) {
        TPrintSetting setting;
        if (GetPrintSetting(setting) && Loader())
            Loader()(setting);
    }
}

void TAppInfo::FillDefaultLists() {
    // These defaults stand until ProcessEstimatedTime or ProcessCancelCode replaces them.
    FEstimatedTimeList = {30, 40, 50, 60, 90, 120};
    FReasonForCancelList.clear();
    // Pairs a code with its text, and every entry starts enabled.
    const std::pair<int, const char*> reasons[] = {{1, "배달 지역 아님"},  {19, "메뉴 및 업소정보 다름"},
                                                   {20, "재료소진"},       {4, "배달 지연"},
                                                   {5, "고객정보 부정확"}, {6, "기타"},
                                                   {17, "고객취소"}};
    for (const auto& [code, text] : reasons)
        FReasonForCancelList.push_back({code, QString::fromUtf8(text), true});
}

void TAppInfo::PrintLog(int ALevel, const QString& AMsg) {
    // Messages sent before the log exists, for instance during ReadIni, are dropped.
    if (FLog)
        FLog->Write(ALevel, AMsg);
}

bool TAppInfo::IsPrinterSetted() const {
    // Opens its own settings object on every call.
    auto settings = platform::OpenUserSettings();
    return settings && platform::SettingsGroupExists(*settings, QLatin1String(platform::kGroupPrinter));
}

// Written at once, not through the coalescing writer. BaudRate is stored as qint64 to keep the
// full quint32 range.
void TAppInfo::SetPrintSetting(const QString& APort, quint8 APrintType, quint32 ABaudRate, quint8 AByteSize,
                               quint8 AParityBit, quint8 AStopBit, quint8 ALineFeed) {
    auto settings = platform::OpenUserSettings();
    if (!settings)
        return;
    settings->beginGroup(QLatin1String(platform::kGroupPrinter));
    settings->setValue(QStringLiteral("Port"), APort);
    settings->setValue(QStringLiteral("PrintType"), int{APrintType});
    settings->setValue(QStringLiteral("BaudRate"), static_cast<qint64>(ABaudRate));
    settings->setValue(QStringLiteral("ByteSize"), int{AByteSize});
    settings->setValue(QStringLiteral("ParityBit"), int{AParityBit});
    settings->setValue(QStringLiteral("StopBit"), int{AStopBit});
    settings->setValue(QStringLiteral("LineFeed"), int{ALineFeed});
    settings->endGroup();
    settings->sync();
    platform::MakeUserSettingsPrivate(*settings);
}

// out is left unchanged on any failure. A group with any of the seven keys unreadable is logged
// and rejected.
bool TAppInfo::GetPrintSetting(TPrintSetting& out) {
    auto settings = platform::OpenUserSettings();
    if (!settings || !platform::SettingsGroupExists(*settings, QLatin1String(platform::kGroupPrinter)))
        return false;
    QSettings& s = *settings;
    s.beginGroup(QLatin1String(platform::kGroupPrinter));
    TPrintSetting read;
    bool ok[7] = {};
    read.Port = platform::ReadText(s, QStringLiteral("Port"), {}, &ok[0]);
    read.PrintType = platform::ReadInt(s, QStringLiteral("PrintType"), 0, &ok[1]);
    read.BaudRate = static_cast<quint32>(platform::ReadInt(s, QStringLiteral("BaudRate"), 0, &ok[2]));
    read.ByteSize = platform::ReadInt(s, QStringLiteral("ByteSize"), 0, &ok[3]);
    read.ParityBit = platform::ReadInt(s, QStringLiteral("ParityBit"), 0, &ok[4]);
    read.StopBit = platform::ReadInt(s, QStringLiteral("StopBit"), 0, &ok[5]);
    read.LineFeed = platform::ReadInt(s, QStringLiteral("LineFeed"), 0, &ok[6]);
    s.endGroup();
    for (bool valueRead : ok) {
        if (!valueRead) {
            PrintLog(3, QStringLiteral("GetPrintSetting: the printer set-up is incomplete"));
            return false;
        }
    }
    out = read;
    return true;
}

QString TAppInfo::ReasonCancelCodeToText(int ACancelCode) const {
    // Returns the first entry with this code, or an empty text when none matches.
    for (const auto& reason : FReasonForCancelList)
        if (reason.Code == ACancelCode)
            return reason.Text;
    return {};
}

int TAppInfo::ReasonCancelTextToCode(const QString& ACancelText) const {
    // Returns the first exact text match, or -1.
    for (const auto& reason : FReasonForCancelList)
        if (reason.Text == ACancelText)
            return reason.Code;
    return -1;
}

void TAppInfo::ProcessCancelCode(const nlohmann::ordered_json& ACancelList) {
    // The raw list is logged at level 2. The list is then cleared even when the input is not an
    // array, which leaves it empty rather than holding the defaults.
    PrintLog(2, LogQuote(QString::fromStdString(ACancelList.dump())));
    FReasonForCancelList.clear();
    if (!ACancelList.is_array())
        return;
    for (const auto& element : ACancelList) {
        if (!element.is_object())
            continue;
        TReasonForCancel reason;
        bool ok = false;
        // The code may arrive as padded text. A missing or non-numeric code becomes -1, and the
        // entry is still kept in server order.
        reason.Code = JsonPairText(element, "code").trimmed().toInt(&ok);
        if (!ok)
            reason.Code = -1;
        reason.Text = JsonPairText(element, "codeName");
        reason.Use = JsonBoolText(JsonPairText(element, "enabled"));
        FReasonForCancelList.push_back(reason);
    }
}

void TAppInfo::ProcessEstimatedTime() {
    // Replaces the list with a fixed set; no server data is read.
    FEstimatedTimeList = {20, 25, 30, 35, 40, 50};
}

void TAppInfo::WriteParam(const char* name, const QVariant& value) {
    // The name is taken as Latin-1. A value changed again within a second waits for the writer's
    // next write.
    g_paramWrites->Set(QLatin1String(name), value);
}

void TAppInfo::SetIsAutoLogin(bool v) {
    FAutoLogin = v;
    // Booleans are stored as 1 or 0.
    WriteParam("AutoLogin", v ? 1 : 0);
}

void TAppInfo::SetUserId(const QString& v) {
    FUserId = v;
    WriteParam("UserId", v);
}

void TAppInfo::SetPassword(const QString& v) {
    FPassword = v;
    // An empty password is stored as empty text rather than encrypted.
    WriteParam("Password", v.isEmpty() ? QString() : EncryptString(v, PasswordKey()));
}

void TAppInfo::ClearStoredPassword() {
    // Only the stored copy is cleared; FPassword keeps its value in memory.
    WriteParam("Password", QString());
}

void TAppInfo::SetUseSoundAlert(int v) {
    FUseSoundAlert = v;
    WriteParam("UseSoundAlert", v);
}

void TAppInfo::SetUsePrinter(bool v) {
    FUsePrinter = v;
    WriteParam("UsePrinter", v ? 1 : 0);
}

void TAppInfo::SetReAlarmMinutes(int v) {
    // The clamped value is both kept and written, so reading it back gives the same number.
    FReAlarmMinutes = std::clamp(v, 0, kMaxReAlarmMinutes);
    WriteParam("ReAlarmMinutes", FReAlarmMinutes);
}

void TAppInfo::SetAutoPrintOnAccept(bool v) {
    FAutoPrintOnAccept = v;
    WriteParam("AutoPrintOnAccept", v ? 1 : 0);
}

void TAppInfo::SetVolume(quint16 v) {
    FVolume = v;
    WriteParam("Volume", int{v});
}

void TAppInfo::SetServiceType(int v) {
    // Every start selects the login kind it has just read: the same kind is not written again, which
    // would sync the settings file to the disk (twice, with its lock) before the login page shows.
    if (v == FServiceType)
        return;
    FServiceType = v;
    WriteParam("ServiceType", v);
}

void TAppInfo::SetTutorialVersion(const QString& v) {
    FTutorialVersion = v;
    WriteParam("TutorialVersion", v);
}

void TAppInfo::SetUseFloatingMenu(bool v) {
    FUseFloatingMenu = v;
    WriteParam("UseFloatingMenu", v ? 1 : 0);
}

void TAppInfo::SetNotiFileName(const QString& v) {
    FNotiFileName = v;
    WriteParam("NotiFileName", v);
}

// Paths holding %s keep their placeholders, and callers fill them in before use.
QString TAppInfo::LoginURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("auth/PC/"));
}
QString TAppInfo::OrderCheckURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("ord/PC/"));
}
QString TAppInfo::CancelCheckURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("ord/PC/%s/cancel/%s/%s"));
}
QString TAppInfo::OrderConfirmURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("ord/rpt"));
}
QString TAppInfo::LiveCheckURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("node/PC/"));
}
QString TAppInfo::CheckChangesURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("node/PC/%s/alert"));
}
QString TAppInfo::StoreInfoURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("merchant/info"));
}
QString TAppInfo::CancelCodeURL() const {
    return JoinUrl(FBaseURL, QStringLiteral("ord/cancelcode/PC/%s/%s"));
}

} // namespace tav
