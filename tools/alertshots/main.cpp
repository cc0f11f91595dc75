// Writes PNG pictures of the alert windows: a stack of tray notes, the alarm settings and an
// emergency notice. Usage: tav-alertshots --out FOLDER [--program-folder FOLDER]
// Runs headless (QT_QPA_PLATFORM=offscreen); the settings are those of a fresh installation.

#include "alerts/AlarmConfig.h"
#include "alerts/EmergencyNotice.h"
#include "alerts/TrayPopupList.h"
#include "core/AppInfo.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace tav;
using namespace tav::alerts;

namespace {

bool Save(const QImage& image, const QString& path) {
    const bool ok = image.save(path);
    // Prints "wrote <path>" to stdout on success, or "cannot write <path>" to stderr on failure.
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

// The notes are separate windows; paint them where they stand, on a plain desktop.
QImage TrayStack(const TTrayPopupList& list) {
    const std::vector<TFrmTrayPopup*> notes = list.Notes();
    QRect bounds;
    for (const TFrmTrayPopup* note : notes)
        bounds |= note->frameGeometry();
    // Adds a 12-pixel margin of desktop on each side.
    bounds.adjust(-12, -12, 12, 12);
    QImage image(bounds.size(), QImage::Format_ARGB32);
    image.fill(QColor(0xE9, 0xE9, 0xE9));
    QPainter painter(&image);
    for (TFrmTrayPopup* note : notes)
        painter.drawPixmap(note->pos() - bounds.topLeft(), note->grab());
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                       QStringLiteral("folder"), QStringLiteral("."));
    const QCommandLineOption programOption(
        QStringLiteral("program-folder"),
        QStringLiteral("Program folder with Resources/ (default: this program's)."),
        QStringLiteral("folder"));
    parser.addOption(outOption);
    parser.addOption(programOption);
    parser.process(app);
    // The override is set before any alert window is built.
    if (parser.isSet(programOption))
        platform::SetProgramFolderOverride(parser.value(programOption));
    // Never the real user's settings or log.
    QStandardPaths::setTestModeEnabled(true);
    // The scratch folder and its "Pref.ini" live until main returns, so the settings start empty
    // every run.
    QTemporaryDir scratch;
    TAppInfo settings(QDir(scratch.path()).filePath(QStringLiteral("Pref.ini")));
    settings.UserInfo().SetActiveDomain(QStringLiteral("qveatout"));

    const QDir out(parser.value(outOption));
    // Creates the output folder, parents included; if that fails, the program exits with 1.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    // Each Save is called before "&& ok", so every picture is still attempted after an earlier
    // failure.
    bool ok = true;

    TTrayPopupList list;
    list.ShowNewOrder(0, QStringLiteral("새로운 주문이 있습니다."));
    list.ShowStateChange(mtRiderAssigned, QStringLiteral("B2612150031"),
                         QStringLiteral("라이더가 배정되었습니다."));
    list.ShowStateChange(mtCancelOrder, QStringLiteral("B2612150027"),
                         QStringLiteral("주문이 취소되었습니다."));
    list.ShowStateChange(mtActionFailed, QStringLiteral("B2612150019"),
                         QStringLiteral("주문접수에 실패했습니다. 접수대기에서 다시 주문접수 해주세요."));
    // Let the refused-action note pulse part of the way to pink.
    QEventLoop wait;
    // A local event loop runs the notes' timers for 600 ms before the grab.
    QTimer::singleShot(600, &wait, &QEventLoop::quit);
    wait.exec();
    ok = Save(TrayStack(list), out.filePath(QStringLiteral("alerts-tray-stack.png"))) && ok;
    // The notes are closed before the next windows are shown.
    list.CloseAllTray();

    TFrmAlarmConfig config;
    config.show();
    ok = Save(config.grab().toImage(), out.filePath(QStringLiteral("alerts-alarm-config.png"))) && ok;
    config.hide();

    TfrmEmergencyPopup popup;
    nlohmann::ordered_json notice = {
        {"Title", "긴급 공지"},
        {"Content", "서버 점검으로 12월 15일 새벽 2시부터 4시까지 주문 접수가 지연될 수 있습니다. 이용에 "
                    "불편을 드려 죄송합니다."},
        {"Unix_Tm_S", "0"},
        {"Unix_Tm_E", "0"},
        {"Btn_List", nlohmann::ordered_json::array({{{"Btn_Nm", "자세히 보기"},
                                                     {"Land_Ty", "continue"},
                                                     {"Land_Url", "https://example.com/notice"}},
                                                    {{"Btn_Nm", "확인"}, {"Land_Ty", "continue"}}})}};
    popup.FillNotice(nullptr, notice);
    popup.show();
    ok = Save(popup.grab().toImage(), out.filePath(QStringLiteral("alerts-emergency-notice.png"))) && ok;
    // Returns 0 only when all three pictures were written.
    return ok ? 0 : 1;
}
