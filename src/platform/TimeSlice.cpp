#include "platform/TimeSlice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>
#include <utility>

namespace tanvo {

// The turns waiting on the application's thread, resumed one per queued call: the call for the
// next one is queued only when the slice before it has yielded again or ended, so the events
// queued meanwhile (input above all) come first.
//
// Other work runs between the call's queueing and its delivery: the rest of that pass of the
// loop (a worker's result taken in, a timer's job) and the events queued before it. Input that
// arrived meanwhile is queued behind the call, so when that work took long the call is queued
// once more and the input is answered first: resumed at once, a slice went on from a 40 ms
// delivery before it and the window went unanswered for both.
class TurnQueue {
public:
    static TurnQueue& main()
    {
        static TurnQueue queue;
        return queue;
    }

    void add(NextTurn* turn)
    {
        // The receiver goes with the application, and with it a call still queued.
        if (!m_receiver) {
            m_receiver = new QObject(QCoreApplication::instance());
            m_callQueued = false;
            m_requeued = false;
        }
        turn->m_queued = true;
        m_waiting.push_back(turn);
        if (!std::exchange(m_callQueued, true))
            queueCall();
    }

    bool isEmpty() const { return m_waiting.empty(); }

    void remove(NextTurn* turn)
    {
        std::erase(m_waiting, turn);
        turn->m_queued = false;
    }

private:
    void queueCall()
    {
        m_receiver->setObjectName(m_waiting.front()->place());
        m_sinceQueued.start();
        QMetaObject::invokeMethod(m_receiver, [this] { resumeFirst(); }, Qt::QueuedConnection);
    }

    void resumeFirst()
    {
        if (m_waiting.empty()) {
            m_callQueued = false;
            return;
        }
        // Once per turn, so that a loop kept busy by other work still gives the turns theirs.
        if (!std::exchange(m_requeued, false) && m_sinceQueued.elapsed() >= busyLoopMs) {
            m_requeued = true;
            queueCall();
            return;
        }
        NextTurn* turn = m_waiting.front();
        m_waiting.pop_front();
        turn->m_queued = false;
        const std::coroutine_handle<> waiting = turn->m_waiting;
        // Queued before the slice runs, the call would come before the input the slice's time
        // let in.
        waiting.resume();
        if (m_waiting.empty())
            m_callQueued = false;
        else
            queueCall();
    }

    // Work of this long between the call's queueing and its delivery lets the input after it
    // go first.
    static constexpr qint64 busyLoopMs = 10;

    std::deque<NextTurn*> m_waiting;
    QPointer<QObject> m_receiver;
    bool m_callQueued = false;
    QElapsedTimer m_sinceQueued;
    bool m_requeued = false;
};

namespace {

bool onApplicationThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

QCoro::Task<void> workOnNextTurn(QPointer<QObject> context, std::function<void()> work, const char* file, int line)
{
    NextTurn turn(file, line);
    co_await turn;
    if (context)
        work();
}

}  // namespace

void onNextTurn(QObject* context, std::function<void()> work, const char* file, int line)
{
    workOnNextTurn(context, std::move(work), file, line);
}

bool NextTurn::anyWaiting()
{
    return !TurnQueue::main().isEmpty();
}

QString NextTurn::place() const
{
    return QString::fromLatin1(m_file) + u':' + QString::number(m_line);
}

NextTurn::~NextTurn()
{
    // A frame destroyed while it waits leaves the queue with it, or stops its timer. (The turn
    // may end inside its timer's own signal: the timer is deleted later.)
    if (m_queued)
        TurnQueue::main().remove(this);
    if (m_timer) {
        m_timer->disconnect();
        m_timer->deleteLater();
    }
}

void NextTurn::await_suspend(std::coroutine_handle<> waiting)
{
    m_waiting = waiting;
    if (onApplicationThread()) {
        TurnQueue::main().add(this);
        return;
    }
    m_timer = new QTimer;
    m_timer->setObjectName(place());
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [waiting] { waiting.resume(); });
    m_timer->start(0);
}

}  // namespace tanvo
