#include "desk/MainWindow.h"

#include "core/DiagnosticLog.h"
#include "core/Launch.h"
#include "platform/Machine.h"
#include "platform/Paths.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace tav::desk {

namespace {
bool AskWithMessageBox(QWidget* parent, const QString& text, const QString& title) {
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}
} // namespace

TFrmTavdeskMain::TFrmTavdeskMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFrmTavdeskMain"));
    setWindowTitle(QStringLiteral("모락 PC접수"));
    FAsk = [this](const QString& text, const QString& title) { return AskWithMessageBox(this, text, title); };
}

TFrmTavdeskMain::~TFrmTavdeskMain() {
    // The settings object goes last, so that everything released before it can still log.
    FAppInfo.reset();
}

void TFrmTavdeskMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
        Q_EMIT FirstShown();
    }
}

void TFrmTavdeskMain::FormShow() {
    FAppInfo =
        std::make_unique<TAppInfo>(QDir(platform::ProgramFolder()).filePath(QStringLiteral("Pref.ini")));
    FAppInfo->PrintLog(
        1, QStringLiteral("=========================SYSTEM INITIALIZED========================="));
    FAppInfo->PrintLog(1, QStringLiteral("File Version: ") +
                              GetFileVersionText(QCoreApplication::applicationFilePath()));
    FAppInfo->PrintLog(1, QStringLiteral("OS Info     : ") + platform::OsDescription());
    if (FAppInfo->Width() > 0 && FAppInfo->Height() > 0)
        resize(FAppInfo->Width(), FAppInfo->Height());
}

void TFrmTavdeskMain::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TFrmTavdeskMain::FormCloseQuery() {
    if (FSkipCloseQuestion)
        return true;
    if (!FAsk || !FAsk(QStringLiteral("PC 접수를 종료하시겠습니까?"), QStringLiteral("PC 접수")))
        return false;
    if (FAppInfo && !FAppInfo->UserId().isEmpty() && FLogout)
        FLogout();
    return true;
}

void TFrmTavdeskMain::FormClose() {
    if (FAppInfo)
        FAppInfo->PrintLog(
            1, QStringLiteral("=========================SYSTEM FINALIZED========================="));
}

void TFrmTavdeskMain::BringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace tav::desk
