#include "platform/Machine.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QStorageInfo>
#include <QSysInfo>

namespace tav::platform {

qint64 FreeDiskBytes(const QString& path) {
    if (path.isEmpty())
        return -1;
    // The folder of the path, or its nearest existing parent, names the volume.
    QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

QString OsDescription() {
    return QStringLiteral("%1 (%2 %3, build %4)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::buildAbi());
}

QString FirstAdapterMacAddress() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        // The loopback device is no adapter, and an adapter without a hardware address has nothing to give.
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString hw = nic.hardwareAddress();
        if (hw.count(QLatin1Char(':')) != 5)
            continue;
        QString firstIpv4;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                firstIpv4 = entry.ip().toString();
                break;
            }
        }
        if (firstIpv4.isEmpty() || firstIpv4 == QLatin1String("0.0.0.0"))
            continue;
        return hw.toUpper();
    }
    return {};
}

} // namespace tav::platform
