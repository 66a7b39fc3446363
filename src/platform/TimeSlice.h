#pragma once

#include <QElapsedTimer>
#include <QString>

class QObject;
class QTimer;

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>

namespace tanvo {

// Waits for the next turn of the event loop. On the application's thread the long jobs that
// yield this way (a contact rebuild, a calendar sync, the indexing of notes) take their turns one
// after another, one job's slice per pass of the loop, with input and the other events queued
// between them: resumed all at once, several jobs' slices ran back to back and the window went
// unanswered for their sum. Elsewhere it resumes at the next turn of the thread's own loop.
// The turn is named by the place that yields (the caller's file and line), so a stall list or a
// profile tells the work apart.
class NextTurn {
public:
    explicit NextTurn(const char* file = __builtin_FILE(), int line = __builtin_LINE()) : m_file(file), m_line(line) {}
    ~NextTurn();
    // The coroutine may await a copy: a copy carries the place alone, and the one awaited is
    // the one queued.
    NextTurn(const NextTurn& other) : m_file(other.m_file), m_line(other.m_line) {}
    NextTurn& operator=(const NextTurn&) = delete;

    // Whether turns wait on the application's thread (a test waits for them to be taken).
    static bool anyWaiting();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

private:
    friend class TurnQueue;
    QString place() const;
    const char* m_file;
    int m_line;
    std::coroutine_handle<> m_waiting;
    bool m_queued = false;
    // Off the application's thread: the turn's timer, stopped with the turn.
    QTimer* m_timer = nullptr;
};

// Runs `work` on a turn of its own (see NextTurn), in line with the long jobs' slices, unless
// `context` has gone by then. For a heavy step that would otherwise be a queued call or a
// worker's result taken in as it arrives: those ran in the same pass of the loop as the jobs'
// slices, and the window waited for all of them.
void onNextTurn(QObject* context, std::function<void()> work, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Long work on the main thread in short slices, so the window never freezes: the work asks
// `isDue()` as it goes and, when the slice is used up, awaits `next()`, which lets the event
// loop run and starts a new slice. The object lives in the working coroutine's frame.
class TimeSlice {
public:
    explicit TimeSlice(std::chrono::milliseconds length = std::chrono::milliseconds(8)) : m_lengthMs(length.count())
    {
        m_clock.start();
    }

    bool isDue() const { return m_clock.elapsed() >= m_lengthMs; }

    // Resumes at the next turn (see NextTurn). Whatever the work holds may have gone meanwhile:
    // check it after the await.
    QCoro::Task<void> next(const char* file = __builtin_FILE(), int line = __builtin_LINE())
    {
        NextTurn turn(file, line);
        co_await turn;
        m_clock.restart();
    }

private:
    QElapsedTimer m_clock;
    qint64 m_lengthMs;
};

}  // namespace tanvo
