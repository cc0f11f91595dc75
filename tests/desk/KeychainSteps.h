#pragma once

#include "TaskOutcome.h"
#include "TestEnvironment.h"

#include <QCoroTask>
#include <QSettings>
#include <QTest>
#include <optional>

namespace tav::test {

// A flow's result once it ended within `limitMs` (the application's events turn meanwhile).
template <typename T>
std::optional<T> Finished(QCoro::Task<T> task, int limitMs = 20000) {
    const auto outcome = testing::Started(std::move(task));
    if (!QTest::qWaitFor([&outcome] { return outcome->Done; }, limitMs) || outcome->Error)
        return std::nullopt;
    return outcome->Value;
}

inline QCoro::Task<bool> Ended(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

// The remembered password as the settings file holds it (its enciphered stored form, or empty).
inline QString StoredPasswordValue(const TestEnvironment& env) {
    QSettings settings(env.userSettingsFile(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Params/Password")).toString();
}

} // namespace tav::test
