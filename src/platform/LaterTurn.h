#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace tanvo {

// A continuation for `future.then(context, …)` that hands the worker's result to `receive` in a
// later turn of `context`'s event loop. Qt runs a continuation at once when the future was done
// before it was attached, which would land the result inside the call that started the work;
// through this the result never lands before that call has returned. Nothing lands once
// `context` is gone. `Result` is the future's result type (a continuation that takes any type is
// given the future itself).
template <typename Result, typename Receive>
auto inLaterTurn(QObject* context, Receive receive)
{
    return [context, receive = std::move(receive)](Result result) mutable {
        QMetaObject::invokeMethod(
            context, [receive = std::move(receive), result = std::move(result)]() mutable { receive(std::move(result)); },
            Qt::QueuedConnection);
    };
}

}  // namespace tanvo
