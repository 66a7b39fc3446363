#pragma once

// Work spread over the application's worker pool in which the calling thread takes part: pieces
// go to pool threads that are free at the moment (never queued behind busy ones), the caller works
// through whatever they did not take, and it waits only for pieces a thread is running. So the
// call finishes with the pool full, on the main thread or on a pool thread alike.
// QtConcurrent::blockingMapped and blockingMap queue their work and wait for it, which never
// ends when every pool thread is itself inside such a call (workers that group or decode at once
// fill the pool), and holds the main thread for as long as the pool is busy with other work.

#include <QList>

#include <functional>
#include <utility>

namespace tanvo::Parallel {

// Calls `work(index)` once for every index in [0, count), on the calling thread and on free pool
// threads, and returns when every call has returned. `work` may be called from several threads
// at once, for different indexes. An exception from `work` is passed on to the caller once no
// call runs any more (the first one thrown, the indexes not yet begun are skipped).
void forEachIndex(qsizetype count, const std::function<void(qsizetype)>& work);

// `map` of every element of `input`, in the order of `input`. `Result` must be
// default-constructible and movable.
template <typename Result, typename Input, typename Map>
QList<Result> mapped(const QList<Input>& input, Map&& map)
{
    QList<Result> results(input.size());
    forEachIndex(input.size(), [&](qsizetype index) { results[index] = map(input[index]); });
    return results;
}

}  // namespace tanvo::Parallel
