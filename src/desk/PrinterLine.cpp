#include "desk/PrinterLine.h"

#include "core/AppInfo.h"
#include "print/PortIo.h"
#include "print/PrinterHandler.h"

#include <QFileInfo>
#include <QPrinterInfo>

namespace tav::desk {

TPrinterLine ConfiguredPrinterLine() {
    TPrintSetting setting;
    if (!AppInfo || !AppInfo->UsePrinter() || !AppInfo->GetPrintSetting(setting) || setting.Port.isEmpty())
        return {TLight::Amber, QStringLiteral("프린터 없음")};
    const QString configured = QStringLiteral("프린터 설정됨 · ") + setting.Port;
    switch (static_cast<TPrintType>(setting.PrintType)) {
    case TPrintType::ptComPort:
    case TPrintType::ptLPT: {
        const QFileInfo device(TPortIo().DevicePath(setting.Port));
        if (!device.exists())
            return {TLight::Red, QStringLiteral("프린터 연결 안 됨 · ") + setting.Port};
        if (!device.isWritable())
            return {TLight::Red, QStringLiteral("프린터 포트를 열 수 없습니다 · ") + setting.Port};
        return {TLight::Green, configured};
    }
    case TPrintType::ptDriver:
        if (QPrinterInfo::printerInfo(setting.Port).isNull())
            return {TLight::Red, QStringLiteral("프린터 대기열 없음 · ") + setting.Port};
        return {TLight::Green, configured};
    case TPrintType::ptText:
        break;
    }
    return {TLight::Green, configured};
}

} // namespace tav::desk
