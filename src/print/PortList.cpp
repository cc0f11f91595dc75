#include "print/PortList.h"

#include <QDir>
#include <QPrinterInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cmath>

namespace tav {

namespace {
std::function<QStringList()>& ExtraSource() {
    static std::function<QStringList()> source;
    return source;
}

void AddUnique(QStringList& names, const QString& name) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && !names.contains(trimmed))
        names.append(trimmed);
}
} // namespace

void SetExtraSerialPortSource(std::function<QStringList()> source) {
    ExtraSource() = std::move(source);
}

QStringList SerialPortNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        AddUnique(names, info.portName());
    const QString extra = qEnvironmentVariable(kExtraSerialPortsVariable);
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        AddUnique(names, path);
    if (ExtraSource())
        for (const QString& path : ExtraSource()())
            AddUnique(names, path);
    std::sort(names.begin(), names.end());
    return names;
}

QStringList DeviceFilePrinters(const QString& root) {
    QStringList paths;
    for (const QString& folder : {root, root + QStringLiteral("/usb")}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("lp*")}, QDir::System | QDir::Files))
            paths.append(dir.filePath(name));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int ReceiptPixelWidth(const QPageSize& page) {
    return static_cast<int>(std::lround(page.size(QPageSize::Inch).width() * kReceiptDpi));
}

bool IsReceiptWidth(const QPageSize& page) {
    return page.isValid() && ReceiptPixelWidth(page) < kReceiptWidthLimit;
}

QStringList ReceiptSpoolerPrinters(const std::function<void(const QString&)>& log) {
    QStringList names;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        const QPageSize page = info.defaultPageSize();
        const int width = page.isValid() ? ReceiptPixelWidth(page) : 0;
        if (log)
            log(QStringLiteral("%1 handle: %2")
                    .arg(info.printerName(),
                         QString::number(width, 16).toUpper().rightJustified(8, QLatin1Char('0'))));
        if (IsReceiptWidth(page))
            names.append(info.printerName());
    }
    return names;
}

} // namespace tav
