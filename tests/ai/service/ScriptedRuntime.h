#pragma once

// A stand-in for the on-device engine: loads succeed or fail as scripted, and a generation plays
// back scripted events (optionally failing part-way). It records what the service handed it.

#include "ai/LocalModelRuntime.h"
#include "platform/DomainError.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace tanvo::test {

struct ScriptedRuntimeState {
    QMutex mutex;
    QStringList loadedFolders;
    QList<QList<LMMessage>> generatedMessages;
    QList<SamplingSettings> generatedSettings;
    QList<GenerationEvent> events{QStringLiteral("Hello"), QStringLiteral(" world")};
    std::optional<DomainError> loadFailure;
    std::optional<DomainError> generationFailureAfterEvents;
    std::atomic<int> eventsProduced{0};
    std::atomic<int> delayMs{0};
    // When 0 or more, the events from this index on wait until it is raised (or set to -1) or the
    // generation is cancelled: a test holds an answer part-way for as long as its checks take,
    // however loaded the machine.
    std::atomic<int> holdFrom{-1};
};

class ScriptedModel : public LoadedLocalModel {
public:
    explicit ScriptedModel(std::shared_ptr<ScriptedRuntimeState> state) : m_state(std::move(state)) {}

    void generate(const QList<LMMessage>& messages, const SamplingSettings& settings,
                  const std::function<bool(const GenerationEvent&)>& onEvent, const CancellationToken& cancel) override
    {
        QList<GenerationEvent> events;
        {
            QMutexLocker lock(&m_state->mutex);
            m_state->generatedMessages.append(messages);
            m_state->generatedSettings.append(settings);
            events = m_state->events;
        }
        int index = 0;
        for (const GenerationEvent& event : events) {
            // No time limit: the events wait for as long as the hold stands. The cancellation
            // token has no way to wake a waiter, so both are looked at again every 2 ms.
            for (int hold = m_state->holdFrom; hold >= 0 && index >= hold && !cancel.isCancelled(); hold = m_state->holdFrom)
                QThread::msleep(2);
            if (cancel.isCancelled())
                return;
            ++index;
            if (m_state->delayMs > 0)
                QThread::msleep(m_state->delayMs);
            ++m_state->eventsProduced;
            if (!onEvent(event))
                return;
        }
        if (m_state->generationFailureAfterEvents)
            throw *m_state->generationFailureAfterEvents;
    }

private:
    std::shared_ptr<ScriptedRuntimeState> m_state;
};

class ScriptedRuntime : public LocalModelRuntime {
public:
    std::shared_ptr<ScriptedRuntimeState> state = std::make_shared<ScriptedRuntimeState>();

    std::shared_ptr<LoadedLocalModel> load(const QString& folder, bool, const QStringList&,
                                           const std::function<void(double)>& progress, const CancellationToken&) override
    {
        QMutexLocker lock(&state->mutex);
        state->loadedFolders.append(folder);
        if (state->loadFailure)
            throw *state->loadFailure;
        progress(1.0);
        return std::make_shared<ScriptedModel>(state);
    }
    void setCacheLimit(qint64) override {}
    void clearCache() override {}
};

// A model folder as the hub lays it out: a configuration and weights.
inline QString makeModelFolder(const QString& path, const QStringList& files = {QStringLiteral("config.json"),
                                                                              QStringLiteral("model.safetensors")})
{
    QDir().mkpath(path);
    for (const QString& name : files) {
        QFile file(path + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write(name.endsWith(u".json") ? "{}" : "weights");
    }
    return path;
}

}  // namespace tanvo::test
