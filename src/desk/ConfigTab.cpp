// The settings tab of the main window: its rows and their handlers.
#include "controls/ControlResources.h"
#include "controls/QvShape.h"
#include "core/AsyncStep.h"
#include "core/DiagnosticLog.h"
#include "core/JsonText.h"
#include "core/Launch.h"
#include "core/SystemHelpers.h"
#include "desk/ConfirmMessage.h"
#include "desk/DeskUi.h"
#include "desk/MainWindow.h"
#include "desk/PasswordVault.h"
#include "net/ServerApi.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

namespace tav::desk {

namespace {

// The owner web site and the manual; only their paths are fixed.
const QString kOwnerSite = QStringLiteral("https://owner.morak.example");
// OpenUrl appends a path to kOwnerSite, so the manual and the site root ("/") both open under the
// owner site.
const QString kManualPath = QStringLiteral("/usr/bbs/35/2016/2016_pc_manual.pdf");

// Every row is kRowWidth by kRowHeight at x = kRowLeft, and values start at kValueLeft, so titles
// get 150 px (20 to 170).
constexpr int kRowLeft = 30;
constexpr int kRowWidth = 742;
constexpr int kRowHeight = 64;
constexpr int kValueLeft = 170;

// "설정하기" buttons: #E9E9E9 while pressed, white again when released.
class TPressLook : public QObject {
public:
    // The filter is parented to the button, so it lives and dies with it and nothing here deletes
    // it.
    explicit TPressLook(QWidget* button) : QObject(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress)
            controls::SetBackgroundColor(button, QColor(0xE9, 0xE9, 0xE9));
        else if (event->type() == QEvent::MouseButtonRelease)
            controls::SetBackgroundColor(button, Qt::white);
        // Returning false lets the press and release reach the button as well, so its own click
        // handling still sees them.
        return false;
    }
};

// Right-aligned in its row: x = 742 - 110 = 632, y = (64 - 36) / 2 = 14, size 94 by 36, with a
// grey border and a label filling the face.
QFrame* SettingButton(QFrame* row, const QString& name, const QString& text) {
    QFrame* button = MakePanelButton(row, name, text, Qt::white, QColor(0x33, 0x33, 0x33), 14);
    auto* border = new controls::TQvShape(button);
    border->SetPenColor(QColor(0xCC, 0xCC, 0xCC));
    // The border ignores the mouse, so presses land on the button, where TPressLook and the click
    // handler are attached.
    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setGeometry(kRowWidth - 110, (kRowHeight - 36) / 2, 94, 36);
    border->setGeometry(button->rect());
    PanelLabel(button)->setGeometry(button->rect());
    new TPressLook(button);
    return button;
}

} // namespace

void TFrmTavdeskMain::OpenUrl(const QString& path) {
    QDesktopServices::openUrl(QUrl(kOwnerSite + path));
}

// The caption is named name + "Title", and other code finds it by that name, for example to hide
// the owner row's caption or to shrink the shop row's one. A 1 px line at y = 63 separates rows.
QFrame* TFrmTavdeskMain::AddConfigRow(QWidget* tab, const QString& name, const QString& title, int top) {
    auto* row = new QFrame(tab);
    row->setObjectName(name);
    row->setGeometry(kRowLeft, top, kRowWidth, kRowHeight);
    controls::SetBackgroundColor(row, Qt::white);
    QLabel* caption =
        MakeLabel(row, name + QStringLiteral("Title"), title, 16, true, QColor(0x33, 0x33, 0x33));
    caption->setGeometry(20, 0, kValueLeft - 20, kRowHeight);
    auto* line = new controls::TQvShape(row);
    line->SetPenColor(QColor(0xE5, 0xE5, 0xE5));
    line->setGeometry(0, kRowHeight - 1, kRowWidth, 1);
    return row;
}

// Builds two 64 by 34 panels named name + "On" and name + "Off", the Off one 64 px right of left,
// both at y = (64 - 34) / 2 = 15. Only On is returned, so callers look Off up by name.
QFrame* TFrmTavdeskMain::AddOnOffPair(QFrame* row, const QString& name, int left) {
    QFrame* on = MakePanelButton(row, name + QStringLiteral("On"), QStringLiteral("켜짐"), Qt::white,
                                 QColor(0x99, 0x99, 0x99), 14);
    QFrame* off = MakePanelButton(row, name + QStringLiteral("Off"), QStringLiteral("꺼짐"), Qt::white,
                                  QColor(0x99, 0x99, 0x99), 14);
    for (QFrame* side : {on, off}) {
        side->resize(64, 34);
        PanelLabel(side)->setGeometry(side->rect());
        auto* border = new controls::TQvShape(side);
        border->SetPenColor(QColor(0xCC, 0xCC, 0xCC));
        border->setGeometry(side->rect());
        border->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    on->move(left, (kRowHeight - 34) / 2);
    off->move(left + 64, (kRowHeight - 34) / 2);
    return on;
}

void TFrmTavdeskMain::BuildConfigTab(QWidget* tab) {
    controls::SetBackgroundColor(tab, QColor(0xF5, 0xF5, 0xF5));
    int top = 24;
    // next() hands out the current top and steps by 65, giving rows at 24, 89, 154 and so on. The
    // 1 px gap lets the grey tab show between rows.
    const auto next = [&top] {
        const int t = top;
        top += kRowHeight + 1;
        return t;
    };

    QFrame* owner = AddConfigRow(tab, QStringLiteral("pnOwnerRow"), QStringLiteral("사장님"), next());
    pnOwnerRow = owner;
    // The owner row shows the owner's name in place of its caption.
    owner->findChild<QLabel*>(QStringLiteral("pnOwnerRowTitle"))->hide();
    lbOwnerName =
        MakeLabel(owner, QStringLiteral("lbOwnerName"), QString(), 18, true, QColor(0x33, 0x33, 0x33));
    lbOwnerName->move(20, (kRowHeight - 24) / 2);
    // SettingButton puts it at the row's right, and LoadConfig later moves it to 10 px after the
    // name.
    btnLogout = SettingButton(owner, QStringLiteral("btnLogout"), QStringLiteral("로그아웃"));
    OnClick(btnLogout, [this] { LogoutClick(); });
    // Said once, in the owner's row, while the remembered password stays in the settings file.
    lbPasswordNote = MakeLabel(owner, QStringLiteral("lbPasswordNote"),
                               QStringLiteral("이 PC에는 암호 보관함이 없어 설정 파일에 저장합니다"), 12,
                               false, QColor(0x99, 0x99, 0x99));
    lbPasswordNote->setGeometry(kRowWidth - 420, 0, 400, kRowHeight);
    lbPasswordNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Visibility follows the vault now and through the signal afterwards, so the note appears or
    // vanishes without reloading the tab.
    lbPasswordNote->setVisible(FPasswordVault->KeptInSettingsFile());
    connect(FPasswordVault, &TPasswordVault::KeptInSettingsFileChanged, lbPasswordNote, &QLabel::setVisible);

    // The shop and rider rows share this single top and the rider row is hidden, so next()
    // advances only once for both.
    const int shopTop = next();
    pnShopRow = AddConfigRow(tab, QStringLiteral("pnShopRow"), QStringLiteral("운영정보"), shopTop);
    MakeLabel(pnShopRow, QStringLiteral("lbShopCount"), QString(), 15, false, QColor(0x33, 0x33, 0x33))
        ->setGeometry(kValueLeft, 0, 360, kRowHeight);
    QFrame* shopButton =
        SettingButton(pnShopRow, QStringLiteral("btnShopSetting"), QStringLiteral("설정하기"));
    OnClick(shopButton, [this, shopButton] {
        LogConfigClick(shopButton);
        // When the link is unset the click is logged but does nothing; RunModal frames the dialog
        // with the dim layer.
        if (FLinks.ShowMediaInfo)
            RunModal([this] { FLinks.ShowMediaInfo(this); });
    });
    pnRiderRow = AddConfigRow(tab, QStringLiteral("pnRiderRow"), QStringLiteral("배달대행"), shopTop);
    QLabel* rider =
        MakeLabel(pnRiderRow, QStringLiteral("lbRiderValue"), QString(), 15, false, QColor(0x33, 0x33, 0x33));
    rider->setGeometry(kValueLeft, 0, 300, kRowHeight);
    OnClick(rider, [this] { OpenUrl(QStringLiteral("/")); });
    pnRiderRow->hide();

    QFrame* alarm = AddConfigRow(tab, QStringLiteral("pnAlarmRow"), QStringLiteral("알림설정"), next());
    QFrame* alarmButton = SettingButton(alarm, QStringLiteral("btnAlarmSetting"), QStringLiteral("설정하기"));
    OnClick(alarmButton, [this, alarmButton] {
        LogConfigClick(alarmButton);
        if (FLinks.ShowAlarmConfig)
            RunModal([this] { FLinks.ShowAlarmConfig(this); });
    });
    // The ready-for-service check on demand, left of the alarm settings' button.
    QFrame* readyButton =
        SettingButton(alarm, QStringLiteral("btnReadyCheck"), QStringLiteral("영업 준비 점검"));
    // Placed 140 px left of the alarm button (632 - 140 = 492) and 128 wide, leaving a 12 px gap.
    // SettingButton sized the border and label for 94 px, so the loop stretches them to the new
    // rect.
    readyButton->setGeometry(alarmButton->x() - 140, alarmButton->y(), 128, alarmButton->height());
    for (QWidget* child : readyButton->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(readyButton->rect());
    OnClick(readyButton, [this, readyButton] {
        LogConfigClick(readyButton);
        Q_EMIT ReadyCheckRequested();
    });

    QFrame* printer =
        AddConfigRow(tab, QStringLiteral("pnPrinterRow"), QStringLiteral("POS 인쇄설정"), next());
    MakeLabel(printer, QStringLiteral("lbPrinterPort"), QString(), 15, false, QColor(0x33, 0x33, 0x33))
        ->setGeometry(kValueLeft, 0, 200, kRowHeight);
    // The printer switch sits at x = 380, after the port label, which ends at 170 + 200 = 370.
    QFrame* printerOn = AddOnOffPair(printer, QStringLiteral("pnPrinter"), 380);
    for (QFrame* side : {printerOn, printer->findChild<QFrame*>(QStringLiteral("pnPrinterOff"))}) {
        OnClick(side, [this, side, printerOn] {
            LogConfigClick(side);
            const bool on = side == printerOn;
            // The asking link wins when it is set. Without it, switching on happens only when a
            // printer is set, while switching off goes through whenever AppInfo exists.
            if (FLinks.SetUsePrinterAsking)
                FLinks.SetUsePrinterAsking(on);
            else if (AppInfo && (!on || AppInfo->IsPrinterSetted()))
                AppInfo->SetUsePrinter(on);
            // LoadConfig redraws the pair from the stored flag, so a refused switch shows its old
            // state again.
            LoadConfig();
        });
    }
    QFrame* printerButton =
        SettingButton(printer, QStringLiteral("btnPrinterSetting"), QStringLiteral("설정하기"));
    // The test-print link is hidden but shares the printer-setup handler below.
    QLabel* testPrint = AddLink(printer, QStringLiteral("lbTestPrint"), QStringLiteral("테스트 인쇄하기"));
    testPrint->hide();
    for (QWidget* opener : {static_cast<QWidget*>(printerButton), static_cast<QWidget*>(testPrint)}) {
        OnClick(opener, [this] {
            if (!FLinks.ShowPrinterSetup)
                return;
            bool ok = false;
            // RunModal runs the dialog synchronously, so ok is set before the check. When another
            // dialog is open, the lambda never runs, ok stays false and the reload is skipped.
            RunModal([this, &ok] { ok = FLinks.ShowPrinterSetup(this); });
            if (ok)
                LoadConfig();
        });
    }

    // The printer's state under its port, and automatic printing of accepted orders.
    MakeLabel(printer, QStringLiteral("lbPrinterState"), QString(), 11, false, QColor(0x88, 0x88, 0x88))
        ->setGeometry(kValueLeft, kRowHeight - 20, 240, 16);
    QFrame* autoPrint =
        AddConfigRow(tab, QStringLiteral("pnAutoPrintRow"), QStringLiteral("자동 인쇄"), next());
    QFrame* autoPrintOn = AddOnOffPair(autoPrint, QStringLiteral("pnAutoPrint"), kValueLeft);
    MakeLabel(autoPrint, QStringLiteral("lbAutoPrintText"), QStringLiteral("주문 접수 시 자동 인쇄"), 14,
              false, QColor(0x66, 0x66, 0x66))
        ->setGeometry(kValueLeft + 140, 0, 300, kRowHeight);
    for (QFrame* side : {autoPrintOn, autoPrint->findChild<QFrame*>(QStringLiteral("pnAutoPrintOff"))}) {
        OnClick(side, [this, side, autoPrintOn] {
            LogConfigClick(side);
            if (AppInfo)
                AppInfo->SetAutoPrintOnAccept(side == autoPrintOn);
            LoadConfig();
        });
    }

    QFrame* autoRun = AddConfigRow(tab, QStringLiteral("pnAutoRunRow"), QStringLiteral("자동실행"), next());
    QFrame* autoOn = AddOnOffPair(autoRun, QStringLiteral("pnAutoRun"), kValueLeft);
    MakeLabel(autoRun, QStringLiteral("lbAutoRunText"), QString(), 14, false, QColor(0x66, 0x66, 0x66))
        ->setGeometry(kValueLeft + 140, 0, 300, kRowHeight);
    for (QFrame* side : {autoOn, autoRun->findChild<QFrame*>(QStringLiteral("pnAutoRunOff"))}) {
        OnClick(side, [this, side, autoOn] {
            LogConfigClick(side);
            // SetAutoRun changes the setting, and LoadConfig reads it back through IsAutoRunSet,
            // which also picks the row's text.
            SetAutoRun(side == autoOn);
            LoadConfig();
        });
    }

    QFrame* floating = AddConfigRow(tab, QStringLiteral("pnFloatingRow"), QStringLiteral("빠른실행"), next());
    QFrame* floatOn = AddOnOffPair(floating, QStringLiteral("pnFloating"), kValueLeft);
    for (QFrame* side : {floatOn, floating->findChild<QFrame*>(QStringLiteral("pnFloatingOff"))}) {
        OnClick(side, [this, side, floatOn] {
            LogConfigClick(side);
            const bool on = side == floatOn;
            // The button is started or closed only when SetFloatingMenuFlag reports success;
            // either way the reload shows the flag as stored.
            if (SetFloatingMenuFlag(on)) {
                if (on)
                    StartFloatingButton();
                else
                    CloseFloatingMenu();
            }
            LoadConfig();
        });
    }

    QFrame* version = AddConfigRow(tab, QStringLiteral("pnVersionRow"), QStringLiteral("버전정보"), next());
    MakeLabel(version, QStringLiteral("lbVersionText"), QString(), 14, false, QColor(0x33, 0x33, 0x33))
        ->setGeometry(kValueLeft, 0, 430, kRowHeight);
    pnUpdate = SettingButton(version, QStringLiteral("btnUpdate"), QStringLiteral("업데이트"));
    // The tag gates RunUpdateButton: at 0 it does nothing, and CheckVersionRow sets 1 when the
    // server names another version.
    pnUpdate->setProperty("tag", 0);
    OnClick(pnUpdate, [this] { RunUpdateButton(); });

    QFrame* help = AddConfigRow(tab, QStringLiteral("pnHelpRow"), QStringLiteral("도움말"), next());
    QLabel* manual = AddLink(help, QStringLiteral("lbManual"), QStringLiteral("다운로드"));
    // Links are centred on a 20 px line: y = (64 - 20) / 2 = 22.
    manual->move(kValueLeft, (kRowHeight - 20) / 2);
    OnClick(manual, [this] { OpenUrl(kManualPath); });

    QFrame* site = AddConfigRow(tab, QStringLiteral("pnSiteRow"), QStringLiteral("사장님 사이트"), next());
    QLabel* siteLink = AddLink(site, QStringLiteral("lbOwnerSite"), QStringLiteral("바로가기"));
    siteLink->move(kValueLeft, (kRowHeight - 20) / 2);
    OnClick(siteLink, [this, siteLink] {
        LogConfigClick(siteLink);
        OpenUrl(QStringLiteral("/"));
    });

    // A hidden test button that runs the notice check.
    pnNoticeTest = MakePanelButton(tab, QStringLiteral("btnNoticeTest"), QStringLiteral("공지 테스트"),
                                   Qt::white, Qt::black, 12);
    pnNoticeTest->hide();
    OnClick(pnNoticeTest, [this] {
        if (FLinks.CheckEmergencyNotice)
            FLinks.CheckEmergencyNotice();
    });
}

QWidget* TFrmTavdeskMain::ConfigPage() const {
    return tsConfig;
}

// Returns empty when no label of that name lives under tsConfig.
QString TFrmTavdeskMain::ConfigText(const QString& labelName) const {
    const auto* label = tsConfig->findChild<QLabel*>(labelName);
    return label ? label->text() : QString();
}

void TFrmTavdeskMain::LogConfigClick(const QObject* control) {
    PrintLog(3, control->objectName() + QStringLiteral(" is Clicked"));
}

void TFrmTavdeskMain::RunModal(const std::function<void()>& dialog) {
    // One dialog at a time: a second click while one is open (or a wait runs inside it) does nothing.
    if (FModalOpen)
        return;
    // The flag is set before the dim layer appears and cleared only after it is hidden, so a click
    // that arrives while the dialog's own event loop runs is ignored.
    FModalOpen = true;
    ShowDimLayer();
    dialog();
    HideDimLayer();
    FModalOpen = false;
}

void TFrmTavdeskMain::PlaceShopCount() {
    // The count text stands between the row's title and its button, measured: in the value column when
    // it fits there, further left when the row is narrow (the rider row beside it), and wrapped only
    // when even the space after the title is too short.
    auto* title = pnShopRow->findChild<QLabel*>(QStringLiteral("pnShopRowTitle"));
    auto* count = pnShopRow->findChild<QLabel*>(QStringLiteral("lbShopCount"));
    const auto* button = pnShopRow->findChild<QWidget*>(QStringLiteral("btnShopSetting"));
    if (!title || !count || !button)
        return;
    constexpr int kGap = 12;
    // Worked example: the button sits at 632, so right = 620. A title at 20 whose text is 60 px
    // wide gives afterTitle = 92. Text 400 wide fits at 170 (570 <= 620). Text 500 moves to
    // max(92, 120) = 120 and just fits. Text 560 gets max(92, 60) = 92, overruns (652 > 620) and
    // wraps in 528 px.
    const int right = button->x() - kGap;
    const int afterTitle = title->x() + title->fontMetrics().horizontalAdvance(title->text()) + kGap;
    const int textWidth = count->fontMetrics().horizontalAdvance(count->text());
    int left = kValueLeft;
    if (left + textWidth > right)
        left = std::max(afterTitle, right - textWidth);
    count->setWordWrap(left + textWidth > right);
    count->setGeometry(left, 0, std::max(0, right - left), kRowHeight);
    // The title is cut to end where the count begins, so the two never overlap.
    title->resize(std::max(0, left - title->x()), title->height());
}

void TFrmTavdeskMain::SetPrinterStateText(const QString& text) {
    if (auto* state = findChild<QLabel*>(QStringLiteral("lbPrinterState")))
        state->setText(text);
}

void TFrmTavdeskMain::LoadConfig() {
    PrintLog(3, QStringLiteral("LoadConfig: "));
    // Without AppInfo nothing is refreshed, not even the version row.
    if (!AppInfo)
        return;
    // Both helpers look children up by the object names BuildConfigTab gave them, so
    // BuildConfigTab must have run first.
    const auto label = [this](const char* name) { return tsConfig->findChild<QLabel*>(QLatin1String(name)); };
    const auto pair = [this](const char* on, const char* off, bool flag) {
        ShowOnOffPair(flag, tsConfig->findChild<QFrame*>(QLatin1String(on)),
                      tsConfig->findChild<QFrame*>(QLatin1String(off)));
    };
    lbOwnerName->setText(AppInfo->UserInfo().UserName() + QStringLiteral("사장님"));
    lbOwnerName->adjustSize();
    // The logout button follows the name's measured width and starts 10 px after its right edge.
    btnLogout->move(lbOwnerName->x() + lbOwnerName->width() + 10, btnLogout->y());
    label("lbShopCount")
        ->setText(QStringLiteral("%1개 업소 주문접수 중").arg(AppInfo->UserInfo().ActiveMediaCount()));
    PlaceShopCount();

    const QString port = FLinks.CurrentPrinterPort ? FLinks.CurrentPrinterPort() : QString();
    // An unset link or an empty port shows "미설정".
    label("lbPrinterPort")->setText(port.isEmpty() ? QStringLiteral("미설정") : port);
    pair("pnPrinterOn", "pnPrinterOff", AppInfo->UsePrinter());
    pair("pnAutoPrintOn", "pnAutoPrintOff", AppInfo->AutoPrintOnAccept());

    const bool autoRun = IsAutoRunSet();
    pair("pnAutoRunOn", "pnAutoRunOff", autoRun);
    label("lbAutoRunText")
        ->setText(autoRun ? QStringLiteral("기기 실행 시 자동실행 됩니다.")
                          : QStringLiteral("자동실행이 설정되어 있지 않습니다."));
    pair("pnFloatingOn", "pnFloatingOff", AppInfo->UseFloatingMenu());
    // Each load starts a version check, and a check already running makes the new one return at
    // once.
    CheckVersionRow();
}

QCoro::Task<> TFrmTavdeskMain::CheckVersionRow() {
    // Each showing of the tab asks; one question at a time is enough.
    if (FVersionCheckRunning)
        co_return;
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("CheckVersionRow"));
    const QPointer<TFrmTavdeskMain> self(this);
    // The flag is set before the await, so LoadConfig calls made while the worker asks return
    // early. The update label stays grey unless a different version is found.
    FVersionCheckRunning = true;
    controls::SetTextColor(PanelLabel(pnUpdate), QColor(0xD0, 0xD0, 0xD0));
    auto asked = RunOnWorker([] { return RequestUpdateVersion(); });
    const QString answer = co_await asked;
    // The QPointer goes null when the window is destroyed during the wait; in that case even the
    // running flag is left alone.
    if (!self)
        co_return; // the window is gone: nothing of it is touched
    FVersionCheckRunning = false;
    // An empty answer or a changed session leaves the row's text and the tag as they were.
    if (answer.isEmpty() || !guard.Current())
        co_return;
    QLabel* text = tsConfig->findChild<QLabel*>(QStringLiteral("lbVersionText"));
    const QString own = ProgramVersionText();
    const nlohmann::ordered_json document = ParseJson(answer);
    // Versions are compared as text, so any difference from the own version, not only a higher
    // one, is offered as an update.
    const QString latest = ReadUpdateVersion(answer);
    if (!document.is_object() || !document.contains("version")) {
        text->setText(QStringLiteral("네트워크가 원활하지 않습니다. 현재버전은 %1입니다.").arg(own));
    } else if (latest != own) {
        text->setText(QStringLiteral("PC접수 새로운 버전 %1이 있습니다.").arg(latest));
        pnUpdate->setProperty("tag", 1);
        controls::SetTextColor(PanelLabel(pnUpdate), QColor(0x33, 0x33, 0x33));
    } else {
        text->setText(QStringLiteral("PC접수 버전 %1 최신버전입니다.").arg(own));
        pnUpdate->setProperty("tag", 0);
    }
}

QCoro::Task<> TFrmTavdeskMain::RunUpdateButton() {
    PrintLog(3, pnUpdate->objectName() + QStringLiteral(" is Clicked"));
    // Runs only after CheckVersionRow has set tag 1, with AppInfo present and no update already
    // running.
    if (pnUpdate->property("tag").toInt() != 1 || !AppInfo || FUpdateRunning)
        co_return;
    const QString updater = UpdaterProgramPath();
    const QString own = ProgramVersionText();
    if (updater.isEmpty() || !QFileInfo::exists(updater) || own.isEmpty())
        co_return;
    const QString url = AppInfo->TavupdateUrl();
    const TSessionGuard guard = FLogin.Guard(QStringLiteral("RunUpdateButton"));
    const QPointer<TFrmTavdeskMain> self(this);
    FUpdateRunning = true;
    // The updater gets the update URL and the own version as arguments and is waited for on a
    // worker for up to kUpdaterWaitMs.
    auto run = RunOnWorker([updater, url, own] { return RunAndWait(updater, {url, own}, kUpdaterWaitMs); });
    const int code = co_await run;
    // After the await the window may be gone or the session replaced; in either case the step ends
    // here.
    if (!self)
        co_return;
    FUpdateRunning = false;
    if (!guard.Current())
        co_return;
    // Only a positive exit code closes the window, and FSkipCloseQuestion is set first so the
    // close handling sees it. Zero or below leaves the desk open.
    if (code > 0) {
        FSkipCloseQuestion = true;
        close();
    }
}

} // namespace tav::desk
