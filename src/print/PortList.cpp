/*
 * Builds the lists the setup offers: serial ports from Qt's port list, the environment variable
 * and an installable extra source, renamed to their udev by-id link when one points at the same
 * device; device-file printers under /dev; and spooler queues whose default paper is
 * receipt-width. Two function-local statics, the extra source and the by-id folder, are the shared
 * state, and the Set functions replace them.
 */
#include "print/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>
#include <algorithm>
#include <cmath>

namespace tav {

namespace {
// A function-local static is built on first use, so no order of static initialisation matters.
std::function<QStringList()>& ExtraSource() {
    static std::function<QStringList()> source;
    return source;
}

QString& ByIdFolder() {
    static QString folder = QStringLiteral("/dev/serial/by-id");
    return folder;
}

// Stable names by the device they point to.
QMap<QString, QString> StableNames() {
    // Keyed by canonical target: a link "usb-x" pointing to ../../ttyUSB0 gives key
    // "/dev/ttyUSB0"; when two links point at one device, the later in name order wins.
    QMap<QString, QString> byDevice;
    const QDir dir(ByIdFolder());
    for (const QFileInfo& link :
         dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink())
            byDevice.insert(QFileInfo(link.symLinkTarget()).canonicalFilePath(), link.absoluteFilePath());
    return byDevice;
}

// Trimmed before comparing, so " ttyS0" and "ttyS0" count once; blank names are dropped.
void AddUnique(QStringList& names, const QString& name) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && !names.contains(trimmed))
        names.append(trimmed);
}
} // namespace

void SetSerialByIdFolder(const QString& folder) {
    ByIdFolder() = folder;
}

QString KernelPortName(const QString& port) {
    const QFileInfo info(port);
    // For example "/dev/serial/by-id/usb-x" resolving to /dev/ttyUSB0 gives "ttyUSB0"; a plain
    // "ttyUSB0" gives empty.
    if (!port.startsWith(ByIdFolder() + QLatin1Char('/')) || !info.isSymLink())
        return {};
    return QFileInfo(info.canonicalFilePath()).fileName();
}

void SetExtraSerialPortSource(std::function<QStringList()> source) {
    ExtraSource() = std::move(source);
}

QStringList SerialPortNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        AddUnique(names, info.portName());
    // "/dev/pts/3::/dev/pts/4" yields two paths; empty parts are skipped.
    const QString extra = qEnvironmentVariable(kExtraSerialPortsVariable);
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        AddUnique(names, path);
    if (ExtraSource())
        for (const QString& path : ExtraSource()())
            AddUnique(names, path);
    const QMap<QString, QString> stable = StableNames();
    // Bare names resolve under /dev; a path that does not exist canonicalises to empty and keeps
    // its name.
    for (QString& name : names) {
        const QString device =
            QFileInfo(name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name)
                .canonicalFilePath();
        if (stable.contains(device))
            name = stable.value(device);
    }
    // Needed after renaming: "ttyUSB0" and "/dev/ttyUSB0" from the variable can both become the
    // same by-id name.
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    return names;
}

QStringList DeviceFilePrinters(const QString& root) {
    QStringList paths;
    // QDir::System is needed because device nodes are not regular files; "lp*" also matches names
    // such as lp0 under root/usb.
    for (const QString& folder : {root, root + QStringLiteral("/usb")}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("lp*")}, QDir::System | QDir::Files))
            paths.append(dir.filePath(name));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int ReceiptPixelWidth(const QPageSize& page) {
    // For example 80 mm gives 80 / 25.4 * 203 ≈ 639.4, so 639; 148 mm gives ≈ 1182.8, so 1183,
    // over the limit; 125 mm gives 999, just under.
    return static_cast<int>(std::lround(page.size(QPageSize::Millimeter).width() / 25.4 * kReceiptDpi));
}

bool IsReceiptWidth(const QPageSize& page) {
    return page.isValid() && ReceiptPixelWidth(page) < kReceiptWidthLimit;
}

QPageSize PaperPage(const QSizeF& paperMm) {
    // An empty size, either side not positive, gives an invalid page, which IsReceiptWidth
    // rejects.
    if (paperMm.isEmpty())
        return {};
    // Exactly the spooler's size: a near standard size would change the width a little.
    return QPageSize(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QStringList ReceiptSpoolerPrinters(const std::vector<TSpoolerQueue>& queues,
                                   const std::function<void(const QString&)>& log) {
    QStringList names;
    for (const TSpoolerQueue& queue : queues) {
        const QPageSize page = PaperPage(queue.PaperMm);
        // An invalid page is logged as width 0, "00000000".
        const int width = page.isValid() ? ReceiptPixelWidth(page) : 0;
        if (log)
            log(QStringLiteral("%1 handle: %2")
                    .arg(queue.Name,
                         QString::number(width, 16).toUpper().rightJustified(8, QLatin1Char('0'))));
        if (IsReceiptWidth(page))
            names.append(queue.Name);
    }
    return names;
}

} // namespace tav
