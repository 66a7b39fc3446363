#pragma once

#include "platform/WorkerPool.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace tanvo {

// Runs blocking work on the application's worker pool and resumes the awaiting coroutine on its
// own thread with the result; an exception of the work is rethrown there (a QFuture would swallow
// anything that is not a QException).
template <typename Work>
auto runOffMainThread(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        const auto guarded = [&work, &failure] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QFuture<void> done = QtConcurrent::run(WorkerPool::shared(), guarded);
        co_await done;
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        const auto guarded = [&work, &failure, &result] {
            try {
                result.emplace(work());
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QFuture<void> done = QtConcurrent::run(WorkerPool::shared(), guarded);
        co_await done;
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

}  // namespace tanvo
