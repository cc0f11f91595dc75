/*
 * TStoreFixture makes a temporary folder and, for as long as the fixture lives, keeps a fixed
 * clock and a settings object on a "Pref.ini" in that folder, with the test owner number set. Open
 * builds TDBHandler options that point at db/<owner> under the folder and route tray notes to
 * Notes. Because members are built in declaration order, Dir exists before Settings uses it and
 * Clock before Scoped takes it, so reordering the fields would break construction.
 */
#pragma once

// A throw-away owner database with its own settings object, log and fixed clock.

#include "core/AppInfo.h"
#include "core/DiagnosticLog.h"
#include "platform/Clock.h"
#include "store/DBHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace tav::testing {

inline const QString kTestOwner = QStringLiteral("20931");

// Remembers every tray note the store raises.
class TRecordingNotifier : public TOrderNotifier {
public:
    struct TNote {
        TMessageType Type;
        QString OrderNo;
        QString Message;
    };
    void ShowStateChange(TMessageType AMessageType, const QString& AOrderNo,
                         const QString& AMessage) override {
        // Notes keep the order in which the store raised them.
        Notes.push_back({AMessageType, AOrderNo, AMessage});
    }
    std::vector<TNote> Notes;
};

class TStoreFixture {
public:
    explicit TStoreFixture(const QDateTime& now)
        : Clock(now), Scoped(Clock),
          Settings(std::make_unique<TAppInfo>(Dir.filePath(QStringLiteral("Pref.ini")))) {
        Settings->UserInfo().SetUserNumber(kTestOwner);
    }

    // For example <tmp>/db/20931, so each test gets a database folder of its own.
    QString Folder() const { return Dir.filePath(QStringLiteral("db/") + kTestOwner); }
    QString DbPath() const { return Folder() + QStringLiteral("/OrderList.db"); }

    std::unique_ptr<TDBHandler> Open(TDBHandler::TOpenMode mode = TDBHandler::TOpenMode::Login,
                                     int busyWaitMs = 5000) {
        // The empty adjuster leaves every option as filled in below.
        return Open(mode, busyWaitMs, [](TDBHandler::TOptions&) {});
    }
    // The same, with options a test changes (limits).
    template <typename Adjust>
    std::unique_ptr<TDBHandler> Open(TDBHandler::TOpenMode mode, int busyWaitMs, Adjust adjust) {
        TDBHandler::TOptions options;
        options.UserNumber = kTestOwner;
        options.KeyPrefix = Settings->AuthKeyPrefix();
        options.Folder = Folder();
        options.Mode = mode;
        options.Notifier = &Notes;
        options.BusyWaitMs = busyWaitMs;
        // The adjuster runs last, so a test may override any field set above, including the folder
        // or owner.
        adjust(options);
        return std::make_unique<TDBHandler>(options);
    }

    // Today's log as written so far.
    QString LogText() const {
        QFile file(QDir(LogFolderPath()).filePath(LogFileName(platform::Now().date())));
        // An empty string when today's log file does not exist or cannot be opened.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir Dir;
    platform::FixedClock Clock;
    platform::ScopedClock Scoped;
    std::unique_ptr<TAppInfo> Settings;
    TRecordingNotifier Notes;
};

} // namespace tav::testing
