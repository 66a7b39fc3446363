#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <source_location>

namespace tanvo {

// Long work on the main thread in short slices, so the window never freezes: the work asks
// `isDue()` as it goes and, when the slice is used up, awaits `next()`, which lets the event
// loop run once and starts a new slice. The object lives in the working coroutine's frame.
class TimeSlice {
public:
    explicit TimeSlice(std::chrono::milliseconds length = std::chrono::milliseconds(8)) : m_lengthMs(length.count())
    {
        m_clock.start();
    }

    bool isDue() const { return m_clock.elapsed() >= m_lengthMs; }

    // Resumes at the next turn of the event loop. Whatever the work holds may have gone
    // meanwhile: check it after the await.
    QCoro::Task<void> next(std::source_location loc = std::source_location::current())
    {
        QTimer turn;
        // Named by the place that yields, so a stall list or a profile tells the work apart.
        turn.setObjectName(QString::fromLatin1(loc.file_name()) + u':' + QString::number(loc.line()));
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
        m_clock.restart();
    }

private:
    QElapsedTimer m_clock;
    qint64 m_lengthMs;
};

}  // namespace tanvo
