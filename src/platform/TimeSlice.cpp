#include "platform/TimeSlice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>
#include <utility>

namespace tanvo {

// The turns waiting on the application's thread, resumed one per queued call: the call for the
// next one is queued only when the slice before it has yielded again or ended, so the events
// queued meanwhile (input above all) come first.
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
        }
        turn->m_queued = true;
        m_waiting.push_back(turn);
        if (!std::exchange(m_callQueued, true))
            queueCall();
    }

    void remove(NextTurn* turn)
    {
        std::erase(m_waiting, turn);
        turn->m_queued = false;
    }

private:
    void queueCall()
    {
        m_receiver->setObjectName(m_waiting.front()->place());
        QMetaObject::invokeMethod(m_receiver, [this] { resumeFirst(); }, Qt::QueuedConnection);
    }

    void resumeFirst()
    {
        if (m_waiting.empty()) {
            m_callQueued = false;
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

    std::deque<NextTurn*> m_waiting;
    QPointer<QObject> m_receiver;
    bool m_callQueued = false;
};

namespace {

bool onApplicationThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

}  // namespace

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
