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
    emit released();
}

}  // namespace tanvo
