#pragma once

// Runs a task to its end in a test and hands back its value.

#include "platform/DomainError.h"
#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace tanvo::test {

template <typename T>
QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>* value)
{
    *value = co_await task;
}

// Runs a task to its end and gives its value; a failure is stored in `failure`, or fails the
// test when no place for it is given.
template <typename T>
std::optional<T> awaitValue(QCoro::Task<T> task, std::optional<DomainError>* failure = nullptr)
{
    std::optional<T> value;
    const auto error = runToEnd(storeResult(std::move(task), &value));
    if (failure)
        *failure = error;
    else if (error)
        ADD_FAILURE() << error->description().toStdString();
    return value;
}

}  // namespace tanvo::test
