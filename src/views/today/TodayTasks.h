#pragma once

// Awaiting a task for its value under `failureOf` (views/models/TaskSupport.h), which only
// reports the failure: the value lands in `*out` when the task succeeds.

#include "views/models/TaskSupport.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

template <typename T>
QCoro::Task<void> storeInto(QCoro::Task<T> task, std::optional<T>* out)
{
    *out = co_await std::move(task);
}

}  // namespace tanvo
