/*
 * Keeps at most one waiting value per key and stores them on a single background thread. write()
 * puts the newest producer in a map and starts a task only when the key had none waiting; the task
 * takes whatever the map holds once it begins. One mutex guards the map and the counter.
 */
#include "platform/UserDefaultsWriter.h"

#include "platform/UserDefaults.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>

namespace tanvo {

struct UserDefaultsWriter::State {
    explicit State(UserDefaults& settings) : defaults(settings) { thread.setMaxThreadCount(1); }

    UserDefaults& defaults;
    // One thread: the writes keep their order.
    QThreadPool thread;
    mutable QMutex mutex;
    // The latest value asked for of each key whose write has not begun.
    QHash<QString, std::function<QVariant()>> waiting;
    int unfinished = 0;
};

UserDefaultsWriter::UserDefaultsWriter(UserDefaults& defaults) : m_state(std::make_shared<State>(defaults)) {}

UserDefaultsWriter::~UserDefaultsWriter()
{
    flush();
}

void UserDefaultsWriter::write(const QString& key, std::function<QVariant()> make)
{
    {
        QMutexLocker lock(&m_state->mutex);
        const bool queued = m_state->waiting.contains(key);
        m_state->waiting.insert(key, std::move(make));
        if (queued)
            return;
        // Counts tasks, not calls: three quick writes of one waiting key add one.
        ++m_state->unfinished;
    }
    m_state->thread.start([state = m_state, key] {
        std::function<QVariant()> make;
        {
            QMutexLocker lock(&state->mutex);
            make = state->waiting.take(key);
        }
        // Made and stored without the lock, so write() doesn't wait for a slow conversion.
        state->defaults.setValue(key, make ? make() : QVariant());
        QMutexLocker lock(&state->mutex);
        --state->unfinished;
    });
}

bool UserDefaultsWriter::isBusy() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->unfinished > 0;
}

void UserDefaultsWriter::flush()
{
    m_state->thread.waitForDone();
}

}  // namespace tanvo
