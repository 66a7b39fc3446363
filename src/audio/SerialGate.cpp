#include "audio/SerialGate.h"

#include <qcoro/qcorosignal.h>

namespace tanvo {

QCoro::Task<void> SerialGate::acquire()
{
    while (m_busy) {
        auto next = qCoro(this, &SerialGate::released);
        co_await next;
    }
    m_busy = true;
}

void SerialGate::release()
{
    m_busy = false;
    // Waiters wake from the event loop, not inside the releasing coroutine's clean-up.
    QMetaObject::invokeMethod(this, [this] { emit released(); }, Qt::QueuedConnection);
}

}  // namespace tanvo
