#include "platform/Machine.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>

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
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> held(list, &::freeifaddrs);
    // An address labelled "eth0:1" belongs to the adapter "eth0".
    const auto ofAdapter = [](const char* entry, const char* adapter) {
        const size_t length = std::strlen(adapter);
        return std::strncmp(entry, adapter, length) == 0 && (entry[length] == '\0' || entry[length] == ':');
    };
    // The adapters come first, in the system's order, each with its hardware address; their
    // addresses follow.
    for (const ifaddrs* nic = list; nic; nic = nic->ifa_next) {
        // The loopback device is no adapter, and an adapter without a hardware address has nothing to give.
        if (!nic->ifa_addr || nic->ifa_addr->sa_family != AF_PACKET || (nic->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(nic->ifa_addr);
        if (link->sll_halen != 6)
            continue;
        const in_addr* firstIpv4 = nullptr;
        for (const ifaddrs* entry = list; entry && !firstIpv4; entry = entry->ifa_next) {
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
                ofAdapter(entry->ifa_name, nic->ifa_name))
                firstIpv4 = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        }
        if (!firstIpv4 || firstIpv4->s_addr == INADDR_ANY)
            continue;
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(link->sll_addr), 6).toHex(':').toUpper());
    }
    return {};
}

} // namespace tav::platform
