#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace tanvo {

// A queue of one: acquire() waits until no other holder is inside, release() lets the next in.
// A second request for shared work waits here and then finds the work done (callers re-check
// their readiness after acquiring). Main thread only.
class SerialGate : public QObject {
    Q_OBJECT

public:
    QCoro::Task<void> acquire();
    void release();
    bool isBusy() const { return m_busy; }

signals:
    void released();

private:
    bool m_busy = false;
};

// Releases a gate when it goes out of scope, whichever way a coroutine leaves.
class SerialGateHold {
public:
    explicit SerialGateHold(SerialGate& gate) : m_gate(gate) {}
    ~SerialGateHold() { m_gate.release(); }
    SerialGateHold(const SerialGateHold&) = delete;
    SerialGateHold& operator=(const SerialGateHold&) = delete;

private:
    SerialGate& m_gate;
};

}  // namespace tanvo
