#pragma once

#include "core/DiagnosticLog.h"
#include "core/UserInfo.h"

#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tav {

// The seven values of the stored printer set-up.
struct TPrintSetting {
    QString Port;
    int PrintType = 0; // 0 serial port, 1 parallel port, 2 spooler printer
    quint32 BaudRate = 0;
    int ByteSize = 0;
    int ParityBit = 0;
    int StopBit = 0;
    int LineFeed = 0;
};

// `UseSoundAlert` bits.
enum TSoundAlertBit : int {
    SoundNewOrder = 1,
    SoundRiderAssigned = 2,
    SoundPickUp = 4,
    SoundAgencyMessage = 8,
    SoundRiderMessage = 16,
};

// The one settings object: "Pref.ini", the owner's choices in the user settings (written at once; one
// changed again within a second waits for its end), what a login teaches, and the diagnostic log.
class TAppInfo {
public:
    // Default of the installation setting [Security] AuthKeyPrefix.
    static QString DefaultAuthKeyPrefix();
    // Called by the constructor when a printer is set up, so that the printing subsystem can create
    // the current printer; empty by default so that the core needs no printer code.
    using PrinterLoader = std::function<void(const TPrintSetting&)>;
    static void SetPrinterLoader(PrinterLoader loader);

    explicit TAppInfo(const QString& IniPath);
    ~TAppInfo();
    TAppInfo(const TAppInfo&) = delete;
    TAppInfo& operator=(const TAppInfo&) = delete;

    void PrintLog(int ALevel, const QString& AMsg);

    bool IsPrinterSetted() const;
    void SetPrintSetting(const QString& APort, quint8 APrintType, quint32 ABaudRate, quint8 AByteSize,
                         quint8 AParityBit, quint8 AStopBit, quint8 ALineFeed);
    // False, with `out` untouched, when no printer is set up or a value is missing.
    bool GetPrintSetting(TPrintSetting& out);

    QString ReasonCancelCodeToText(int ACancelCode) const;
    int ReasonCancelTextToCode(const QString& ACancelText) const;
    void ProcessCancelCode(const nlohmann::ordered_json& ACancelList);
    void ProcessEstimatedTime();

    // "Pref.ini" values.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool IsDebug() const { return FIsDebug; }
    const QString& BaseURL() const { return FBaseURL; }
    int OrderCheckTerm() const { return FOrderCheckTerm; }
    const QString& TavupdateUrl() const { return FTavupdateUrl; }
    const QString& BaseCrowdURL() const { return FBaseCrowdURL; }
    const QString& BaseLogAnalysisURL() const { return FBaseLogAnalysisURL; }
    const QString& EmergencyNoticeURL() const { return FEmergencyNoticeURL; }
    // Installation settings added for this platform: trusted authority, time limits, key prefix.
    const QString& CaFile() const { return FCaFile; }
    int ConnectTimeoutSec() const { return FConnectTimeoutSec; }
    int RequestTimeoutSec() const { return FRequestTimeoutSec; }
    const QString& AuthKeyPrefix() const { return FAuthKeyPrefix; }
    const QString& IniPath() const { return FIniPath; }

    // Owner's choices (written as said above).
    bool IsAutoLogin() const { return FAutoLogin; }
    void SetIsAutoLogin(bool v);
    const QString& UserId() const { return FUserId; }
    void SetUserId(const QString& v);
    const QString& Password() const { return FPassword; }
    // Kept in memory and written in its enciphered stored form (empty text: stored empty).
    void SetPassword(const QString& v);
    // Where a keychain keeps the password: in memory only, and the stored form emptied.
    void SetPasswordInMemory(const QString& v) { FPassword = v; }
    void ClearStoredPassword();
    int UseSoundAlert() const { return FUseSoundAlert; }
    void SetUseSoundAlert(int v);
    bool UsePrinter() const { return FUsePrinter; }
    void SetUsePrinter(bool v);
    // "주문 접수 시 자동 인쇄": an accepted order is printed as a card print would (off by default).
    bool AutoPrintOnAccept() const { return FAutoPrintOnAccept; }
    void SetAutoPrintOnAccept(bool v);
    quint16 Volume() const { return FVolume; }
    void SetVolume(quint16 v);
    int ServiceType() const { return FServiceType; }
    void SetServiceType(int v);
    const QString& TutorialVersion() const { return FTutorialVersion; }
    void SetTutorialVersion(const QString& v);
    bool UseFloatingMenu() const { return FUseFloatingMenu; }
    void SetUseFloatingMenu(bool v);
    const QString& NotiFileName() const { return FNotiFileName; }
    void SetNotiFileName(const QString& v);
    // Minutes after its arrival an order still waiting rings again ("미처리 주문 재알림"); 0 is off.
    static constexpr int kMaxReAlarmMinutes = 60;
    int ReAlarmMinutes() const { return FReAlarmMinutes; }
    void SetReAlarmMinutes(int v);

    // Session values.
    // Seconds between this PC's clock and the server's; 0 while not known.
    qint64 ServerTimeGap() const { return FServerTimeGap.value_or(0); }
    // Empty when the last login answer gave no readable server time.
    void SetServerTimeGap(std::optional<qint64> v) {
        FServerTimeGap = v ? std::optional<qint64>(*v < 0 ? -*v : *v) : std::nullopt;
    }
    bool ServerTimeKnown() const { return FServerTimeGap.has_value(); }
    const QString& AuthKey() const { return FAuthKey; }
    void SetAuthKey(const QString& v) { FAuthKey = v; }
    int AutoCancelWarn() const { return FAutoCancelWarn; }
    void SetAutoCancelWarn(int v) { FAutoCancelWarn = v; }
    TUserInfo& UserInfo() { return *FUserInfo; }
    const TUserInfo& UserInfo() const { return *FUserInfo; }
    const std::vector<int>& EstimatedTimeList() const { return FEstimatedTimeList; }
    const std::vector<TReasonForCancel>& ReasonForCancelList() const { return FReasonForCancelList; }

    // Server addresses.
    QString LoginURL() const;
    QString OrderCheckURL() const;
    QString CancelCheckURL() const;
    QString OrderConfirmURL() const;
    QString LiveCheckURL() const;
    QString CheckChangesURL() const;
    QString StoreInfoURL() const;
    QString CancelCodeURL() const;

    TDiagnosticLog& Log() { return *FLog; }

private:
    void ReadIni();
    void ReadUserSettings();
    void FillDefaultLists();
    void WriteParam(const char* name, const QVariant& value);
    QString PasswordKey() const { return FAuthKeyPrefix + FUserId; }

    QString FIniPath;
    int FWidth = 0;
    int FHeight = 0;
    bool FIsDebug = true;
    QString FBaseURL;
    int FOrderCheckTerm = 30;
    QString FTavupdateUrl;
    bool FAutoLogin = false;
    std::optional<qint64> FServerTimeGap;
    QString FUserId;
    QString FPassword;
    std::unique_ptr<TUserInfo> FUserInfo;
    int FUseSoundAlert = 0;
    bool FUsePrinter = false;
    bool FAutoPrintOnAccept = false;
    quint16 FVolume = 0;
    int FReAlarmMinutes = 3;
    QString FAuthKey;
    QString FBaseCrowdURL;
    int FServiceType = 0;
    QString FTutorialVersion;
    QString FBaseLogAnalysisURL;
    std::vector<int> FEstimatedTimeList;
    std::vector<TReasonForCancel> FReasonForCancelList;
    QString FEmergencyNoticeURL;
    bool FUseFloatingMenu = false;
    QString FNotiFileName;
    int FAutoCancelWarn = 0;
    QString FCaFile;
    int FConnectTimeoutSec = 10;
    int FRequestTimeoutSec = 30;
    QString FAuthKeyPrefix;
    std::unique_ptr<TDiagnosticLog> FLog;
};

// The program-wide settings object; set while one exists.
extern TAppInfo* AppInfo;

} // namespace tav
