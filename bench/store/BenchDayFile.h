#pragma once

// A 90-day owner file of 30,000 orders of which 1,000 fall on one day, opened as the desk opens it.

#include "BenchStore.h"
#include "StoreFixture.h"
#include "store/DBHandler.h"

#include <QDir>
#include <memory>

namespace tav::bench {

struct TBenchDayFile {
    explicit TBenchDayFile(const QDate& day) : Now(day, QTime(23, 59, 59)), Fixture(Now) {
        const QString folder = Fixture.Dir.filePath(QStringLiteral("db"));
        QDir().mkpath(folder);
        FillDatabase(folder + QStringLiteral("/OrderList.db"), 29000, 1000, Now, 1);
        TDBHandler::TOptions options;
        options.UserNumber = kOwner;
        options.KeyPrefix = kKeyPrefix;
        options.Folder = folder;
        Db = std::make_unique<TDBHandler>(options);
    }
    QDateTime Now;
    testing::TStoreFixture Fixture;
    std::unique_ptr<TDBHandler> Db;
};

} // namespace tav::bench
