/*
 * Keeps the logged-in owner's shops in insertion order, with linear lookups by id or by name. It
 * also holds the owner's name, number and active domain, and only the owner number is guarded by a
 * lock.
 */
#include "core/UserInfo.h"

#include <QMutex>

namespace tav {

namespace {
// One function-local mutex serves every TUserInfo, so all instances take turns on it when they
// touch the owner number.
QMutex& UserNumberLock() {
    static QMutex lock;
    return lock;
}
} // namespace

QString TUserInfo::UserNumber() const {
    QMutexLocker guard(&UserNumberLock());
    return FUserNumber;
}

void TUserInfo::SetUserNumber(const QString& v) {
    QMutexLocker guard(&UserNumberLock());
    FUserNumber = v;
}

// Only the shops are dropped; name, owner number and active domain keep their values.
void TUserInfo::ClearInfo() {
    FMediaInfoDic.clear();
}

bool TUserInfo::AddMediaInfo(const QString& AMediaId, const QString& AMediaName, const QString& AMediaType,
                             const QString& ADomain, bool AIsActive) {
    if (Find(AMediaId))
        return false;
    TMediaInfo info;
    info.MediaName = AMediaName;
    bool ok = false;
    info.MediaType = AMediaType.trimmed().toInt(&ok);
    if (!ok)
        info.MediaType = 0;
    info.Domain = ADomain;
    // A shop is active only when it is flagged active and its type is 17, and an unreadable type
    // becomes 0, so it is never active. Each active shop added overwrites FActiveDomain, so the
    // last one wins.
    info.IsActive = AIsActive && info.MediaType == kOrderTakingType;
    if (info.IsActive)
        FActiveDomain = ADomain;
    FMediaInfoDic.emplace_back(AMediaId, info);
    return true;
}

// The returned pointer points into the vector. It becomes invalid when a later AddMediaInfo
// reallocates the vector or when ClearInfo runs.
const TMediaInfo* TUserInfo::Find(const QString& AMediaId) const {
    for (const auto& [id, info] : FMediaInfoDic)
        if (id == AMediaId)
            return &info;
    return nullptr;
}

QString TUserInfo::GetMediaId(const QString& AMediaName) const {
    for (const auto& [id, info] : FMediaInfoDic)
        if (info.MediaName == AMediaName)
            return id;
    return {};
}

QString TUserInfo::GetMediaName(const QString& AMediaId) const {
    const TMediaInfo* info = Find(AMediaId);
    return info ? info->MediaName : AMediaId;
}

void TUserInfo::GetAllMediaIds(QStringList& ids) const {
    for (const auto& entry : FMediaInfoDic)
        ids.append(entry.first);
}

void TUserInfo::GetActiveMediaIds(QStringList& ids) const {
    for (const auto& [id, info] : FMediaInfoDic)
        if (info.IsActive)
            ids.append(id);
}

int TUserInfo::ActiveMediaCount() const {
    int count = 0;
    for (const auto& entry : FMediaInfoDic)
        count += entry.second.IsActive ? 1 : 0;
    return count;
}

} // namespace tav
