/*
 * Turns the printer's set-up and its own reports into the light and text of the desk's printer
 * line. PrinterLineOf gives each reported state its light and falls back on ConfiguredPrinterLine
 * for states that say nothing about the printer. ConfiguredPrinterLine reads only AppInfo's print
 * setting and, for port printers, whether the device file exists and can be written.
 */
#include "desk/PrinterLine.h"

#include "core/AppInfo.h"
#include "print/PortIo.h"
#include "print/PrinterHandler.h"

#include <QFileInfo>

namespace tav::desk {

TPrinterLine ConfiguredPrinterLine() {
    TPrintSetting setting;
    // Amber rather than red: no printer in use, an unreadable setting or an empty port means
    // nothing is known to be broken.
    if (!AppInfo || !AppInfo->UsePrinter() || !AppInfo->GetPrintSetting(setting) || setting.Port.isEmpty())
        return {TLight::Amber, QStringLiteral("프린터 없음")};
    const QString configured = QStringLiteral("프린터 설정됨 · ") + setting.Port;
    switch (static_cast<TPrintType>(setting.PrintType)) {
    case TPrintType::ptComPort:
    case TPrintType::ptLPT: {
        // Port printers are judged through the file system. A missing device path gives the red
        // "not connected" line, and an unwritable one gives the red "cannot open the port" line.
        const QFileInfo device(TPortIo().DevicePath(setting.Port));
        if (!device.exists())
            return {TLight::Red, QStringLiteral("프린터 연결 안 됨 · ") + setting.Port};
        if (!device.isWritable())
            return {TLight::Red, QStringLiteral("프린터 포트를 열 수 없습니다 · ") + setting.Port};
        return {TLight::Green, configured};
    }
    case TPrintType::ptDriver:
        // Whether the queue is there is the spooler's answer to the printer monitor's question.
        return {TLight::Green, configured};
    // Text printers, and any PrintType value outside the enum, fall through to the green
    // configured line below.
    case TPrintType::ptText:
        break;
    }
    return {TLight::Green, configured};
}

TPrinterLine PrinterLineOf(EPrinterState state) {
    switch (state) {
    case EPrinterState::Unknown:
    case EPrinterState::NotConfigured:
        return ConfiguredPrinterLine();
    case EPrinterState::Ready:
        return {TLight::Green, QStringLiteral("프린터 정상")};
    case EPrinterState::NoStatusSupport:
        // Printed when every byte was written, as such printers always were.
        return {TLight::Green, QStringLiteral("프린터 설정됨 · 상태를 알려주지 않는 프린터")};
    // Only paper near its end is amber. The failure states listed below break out to the red line
    // at the end, and so does any value outside the enum.
    case EPrinterState::PaperNearEnd:
        return {TLight::Amber, PrinterStateText(state)};
    case EPrinterState::PaperEnd:
    case EPrinterState::CoverOpen:
    case EPrinterState::Offline:
    case EPrinterState::Error:
    case EPrinterState::NoPermission:
        break;
    }
    return {TLight::Red, PrinterStateText(state)};
}

} // namespace tav::desk
