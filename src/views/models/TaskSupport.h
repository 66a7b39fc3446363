#pragma once

// Awaiting a task that may throw, from a coroutine that must not hold a co_await inside a try
// block (g++ 12 mishandles the frame's locals there).

#include "platform/DomainError.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

// The error the task failed with (another exception as a DomainError of its text); nothing when
// it succeeded.
template <typename T>
QCoro::Task<std::optional<DomainError>> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const DomainError& error) {
        co_return error;
    } catch (const std::exception& error) {
        co_return DomainError(QString(), 0, QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

}  // namespace tanvo
