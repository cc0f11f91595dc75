#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace tav {

// One shop of the owner.
struct TMediaInfo {
    QString MediaName;
    int MediaType = 0;
    QString Domain;
    bool IsActive = false;
};

// One reason offered when an order is denied or cancelled.
struct TReasonForCancel {
    int Code = 0;
    QString Text;
    bool Use = false;
};

// The logged-in owner and his shops.
class TUserInfo {
public:
    // Order-taking type of the shops that take orders through the desk.
    static constexpr int kOrderTakingType = 17;

    void ClearInfo();
    // False (and nothing added) when the id is already held.
    bool AddMediaInfo(const QString& AMediaId, const QString& AMediaName, const QString& AMediaType,
                      const QString& ADomain, bool AIsActive);
    QString GetMediaId(const QString& AMediaName) const;
    QString GetMediaName(const QString& AMediaId) const;
    void GetAllMediaIds(QStringList& ids) const;
    void GetActiveMediaIds(QStringList& ids) const;
    int ActiveMediaCount() const;
    const TMediaInfo* Find(const QString& AMediaId) const;

    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& v) { FUserName = v; }
    // The owner number goes into the headers of requests made on worker threads: read and written
    // under a lock.
    QString UserNumber() const;
    void SetUserNumber(const QString& v);
    const QString& ActiveDomain() const { return FActiveDomain; }
    void SetActiveDomain(const QString& v) { FActiveDomain = v; }

private:
    // Shops in the order they were added; ids are unique.
    std::vector<std::pair<QString, TMediaInfo>> FMediaInfoDic;
    QString FUserName;
    QString FUserNumber;
    QString FActiveDomain;
};

} // namespace tav
