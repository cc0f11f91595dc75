#pragma once

// Shared pieces of the store benchmarks: timing, a bigger realistic order, a 90-day database.

#include "OrderDocs.h"
#include "core/Cipher.h"
#include "platform/Clock.h"
#include "store/OrderSchema.h"
#include "store/OrderStatus.h"
#include "store/OrderTime.h"
#include "store/Sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace tav::bench {

inline const QString kOwner = QStringLiteral("55501");
inline const QString kKeyPrefix = QStringLiteral("bench-key-prefix#");

// What a store benchmark runs with: `[orders] [folder]` from its arguments (at least `fewest` orders,
// 30,000 by default), a folder of its own in that folder, and the clock fixed at the start.
struct TBenchRun {
    TBenchRun(int argc, char* argv[], int fewest)
        : Count(argc > 1 ? std::max(fewest, QString::fromLocal8Bit(argv[1]).toInt()) : 30000),
          Dir(QDir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath())
                  .filePath(QStringLiteral("bench-store-XXXXXX"))),
          Now(QDateTime::currentDateTime()), Clock(Now), Scoped(Clock) {}
    int Count;
    QTemporaryDir Dir;
    QDateTime Now;
    platform::FixedClock Clock;
    platform::ScopedClock Scoped;
};

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// An order as a busy shop gets it: eight menu lines with options, a long request, a rider record.
inline nlohmann::ordered_json BigOrder(const QString& tranId, const QDateTime& at) {
    nlohmann::ordered_json order = testing::NewOrderDoc(tranId, at);
    nlohmann::ordered_json more = order["ordInfo"];
    for (const auto& item : more)
        order["ordInfo"].push_back(item);
    order["dlvInfo"]["memo"] =
        "일회용 수저 포크 빼주세요. 문 앞에 두고 벨은 누르지 말아주세요. 아이가 자고 있어요. "
        "소스는 따로 주시고 콜라는 차갑게 부탁드립니다. 감사합니다!";
    return order;
}

// Fills a database file with `count` orders spread over the `spanDays` days before `now`, plus `recent`
// orders of the last `recentDays` days (a few waiting, some in progress, the rest done). Documents are
// enciphered as the handler stores them; written in one transaction.
inline void FillDatabase(const QString& path, int count, int recent, const QDateTime& now, int recentDays = 2,
                         int spanDays = 90) {
    TSqliteDb db(path, TSqliteDb::TMode::ReadWriteCreate);
    db.Exec("PRAGMA page_size=16384");
    db.Exec(OrderSchema::CreateScript()); // as a file the desk has opened before
    db.Exec("BEGIN");
    auto insert =
        db.Prepare("INSERT INTO OrderList (TranId, MediaId, OrderDateTime, OrderStatus, OrderDetail, JSON, "
                   "StateJSON, RiderJSON) VALUES (:TranId, 'M0001', :At, :Status, '', :JSON, :State, "
                   ":Rider)");
    const QString key = kKeyPrefix + kOwner;
    const qint64 span = qint64{spanDays} * 24 * 3600;
    for (int i = 0; i < count + recent; ++i) {
        const bool isRecent = i >= count;
        const qint64 recentSpan = qint64{recentDays} * 24 * 3600;
        const QDateTime at = isRecent ? now.addSecs(-(qint64{i - count} * recentSpan / recent))
                                      : now.addSecs(-span + qint64{i} * (span - recentSpan) / count);
        int status = osDone;
        if (isRecent && (i - count) % 100 < 2)
            status = osNew;
        else if (isRecent && (i - count) % 100 < 6)
            status = osRiderAssigned;
        const QString id = QStringLiteral("B%1").arg(i, 10, 10, QLatin1Char('0'));
        auto use = insert->Use();
        insert->Bind(":TranId", id);
        insert->Bind(":At", OrderTimeText(at));
        insert->Bind(":Status", status);
        insert->Bind(":JSON", EncryptString(testing::Text(BigOrder(id, at)), key + id));
        insert->Bind(":State",
                     EncryptString(QStringLiteral(R"({"tranid":"%1","mediatype":"PC","mediaid":"M0001",)"
                                                  R"("receptTime":"2026-12-15T03:00:00Z","ordstatus":"2",)"
                                                  R"("orddetail":"1","domain":"qveatout"})")
                                       .arg(id),
                                   key + id));
        insert->Bind(":Rider",
                     EncryptString(testing::Text(testing::RiderDoc(id, "13", "010********")), key + id));
        insert->Execute();
    }
    db.Exec("COMMIT");
}

} // namespace tav::bench
