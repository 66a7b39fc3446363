#pragma once

// Runs a task to its end on a local event loop and hands back what it threw. (QCoro's waitFor
// does not return when a task fails before its first suspension.)

#include "platform/DomainError.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace tanvo::test {

struct TaskOutcome {
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<TaskOutcome> capturingFailure(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return TaskOutcome{std::current_exception()};
    }
    co_return TaskOutcome{};
}

// The DomainError the task failed with; nothing when it succeeded. Other exceptions pass on.
template <typename T>
std::optional<DomainError> runToEnd(QCoro::Task<T> task)
{
    const std::exception_ptr failure = QCoro::waitFor(capturingFailure(std::move(task))).failure;
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const DomainError& error) {
        return error;
    }
}

}  // namespace tanvo::test
