#pragma once

// A flow started by a test: its result once it ended, or what it threw. The test awaits the end with
// QTRY_ (which turns the application's events without a nested loop), never by blocking.

#include <QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace tav::testing {

template <typename T>
struct TTaskOutcome {
    bool Done = false;
    std::optional<T> Value;
    std::exception_ptr Error;
};

namespace detail {
template <typename T>
QCoro::Task<> CollectOutcome(QCoro::Task<T> task, std::shared_ptr<TTaskOutcome<T>> outcome) {
    try {
        outcome->Value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->Error = std::current_exception();
    }
    outcome->Done = true;
}
} // namespace detail

// Runs `task` on; the outcome fills in when it ends (at once when it never waited).
template <typename T>
std::shared_ptr<TTaskOutcome<T>> Started(QCoro::Task<T> task) {
    auto outcome = std::make_shared<TTaskOutcome<T>>();
    detail::CollectOutcome(std::move(task), outcome);
    return outcome;
}

} // namespace tav::testing
