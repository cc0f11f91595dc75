#pragma once

#include "core/AppInfo.h"
#include "net/CancelCheck.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

namespace tav::test {

class SimulatorFixture;

// An https address on a loopback port where nothing listens.
QString ClosedPortUrl();
// The requests the simulator received after the one numbered `seen`, which moves on to the last.
nlohmann::ordered_json TakeRequests(const SimulatorFixture& sim, long long& seen);

// Records what the cancellation check asks of the windows and the store.
class TRecordingReporter : public ICancelCheckReporter {
public:
    void ShowStatusPopup(const QString& text, int timeout) override {
        popups << QStringLiteral("%1|%2").arg(text).arg(timeout);
    }
    bool MoveToOrderStatus(int status, const QString& tranId, const nlohmann::ordered_json& record) override {
        moves << QStringLiteral("%1|%2").arg(status).arg(tranId);
        lastRecord = record;
        return true;
    }
    QStringList popups;
    QStringList moves;
    nlohmann::ordered_json lastRecord;
};

// One settings object for a test, made from a "Pref.ini" written into a temporary folder, with
// access to the diagnostic log it writes.
class TNetTestEnv {
public:
    // `values` are "Section/Key" pairs written into "Pref.ini".
    explicit TNetTestEnv(const QMap<QString, QString>& values = {});
    ~TNetTestEnv();

    TAppInfo& Info() { return *FInfo; }
    // The log entries written so far (messages without their time stamp), oldest first.
    QStringList LogEntries() const;
    // Entries written since the last call of MarkLog.
    QStringList NewLogEntries() const;
    void MarkLog();

private:
    QTemporaryDir FDir;
    std::unique_ptr<TAppInfo> FInfo;
    qsizetype FMark = 0;
};

} // namespace tav::test
