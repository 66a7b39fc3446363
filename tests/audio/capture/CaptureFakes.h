/*
 * Installs factories that hand fakes to the code under test, and returns a state object through
 * which the test sets behaviour beforehand and reads counts afterwards. The transcriber side
 * compares the calling thread with the application object's thread, so a test can check where
 * buffer work ran. The recognizer side keeps the tasks it starts together with their handlers, so
 * sendResult and sendError can answer the one latest() returns. Factory, fakes and test share the
 * state by shared_ptr, so it can still be read after the fake is gone.
 */
#pragma once

// Scripted stand-ins for the two transcript sources the capture service drives: a live
// transcriber (made through the live transcriber factory) and a system speech recognizer whose
// results the test sends by hand.

#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/SpeechRecognition.h"
#include "platform/DomainError.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tanvo::test {

struct FakeTranscriberState {
    // Above 0, start() suspends on a timer for this long; at 0 it runs through without suspending.
    int startDelayMs = 0;
    bool failStart = false;
    QString finalText = QStringLiteral("**You:** final words");
    std::atomic<int> micBuffers{0};
    std::atomic<int> systemBuffers{0};
    std::atomic<bool> calledOffMainThread{false};
    // The buffers' audio work: off the main thread, never on it.
    std::atomic<int> preparedOffMainThread{0};
    std::atomic<bool> preparedOnMainThread{false};
    int starts = 0;
    int stops = 0;
};

class FakeTranscriber : public MacLiveParakeetTranscribing {
public:
    explicit FakeTranscriber(std::shared_ptr<FakeTranscriberState> state) : m_state(std::move(state)) {}

    QCoro::Task<void> start() override
    {
        // Counted before the delay and the failure, so a start that throws counts too.
        ++m_state->starts;
        if (m_state->startDelayMs > 0) {
            // The timer lives in the coroutine's frame across the wait, and it fires only while
            // the thread's event loop runs.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(m_state->startDelayMs);
            co_await timer;
        }
        if (m_state->failStart)
            throw DomainError(QStringLiteral("Fake"), 1, QStringLiteral("model missing"));
    }
    LivePreparedBuffer prepareMicBuffer(const speech::PcmBuffer& buffer) override
    {
        checkPreparation();
        return {buffer, {}};
    }
    void takeMicBuffer(LivePreparedBuffer) override
    {
        check();
        ++m_state->micBuffers;
    }
    void prepareSystemBuffer(const speech::PcmBuffer&) override { checkPreparation(); }
    void takeSystemBuffer(const speech::PcmBuffer&) override
    {
        check();
        ++m_state->systemBuffers;
    }
    QCoro::Task<QString> stop() override
    {
        ++m_state->stops;
        // Read at the moment of the stop, so a test can change the text between two recordings.
        QString text = m_state->finalText;
        co_return text;
    }

private:
    // The flag is set but never cleared, so a single call on the wrong thread still shows at the
    // end.
    void check()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_state->calledOffMainThread = true;
    }
    // Calls off the main thread are counted as well, so a test can tell "never on the main thread"
    // from "never called".
    void checkPreparation()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            m_state->preparedOnMainThread = true;
        else
            ++m_state->preparedOffMainThread;
    }
    std::shared_ptr<FakeTranscriberState> m_state;
};

inline std::shared_ptr<FakeTranscriberState> installFakeTranscriber()
{
    auto state = std::make_shared<FakeTranscriberState>();
    // Transcribers made later share this one state, so their counts add up over several
    // recordings.
    setLiveTranscriberFactory([state](const QString&) { return std::make_unique<FakeTranscriber>(state); });
    return state;
}

// The recognizer side: every task it starts is recorded; the test delivers results through it.
struct ScriptedRecognition {
    struct Task : SpeechRecognitionTask {
        SpeechResultHandler handler;
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request;
        std::atomic<int> buffers{0};
        bool cancelled = false;
        // Only noted: the handler stays, so a test can still send a result after the cancel.
        void cancel() override { cancelled = true; }
    };
    bool available = true;
    std::vector<QString> locales;
    std::vector<std::shared_ptr<Task>> tasks;
    // Guards tasks, which recognitionTask() appends to and latest() reads.
    std::mutex mutex;

    std::shared_ptr<Task> latest()
    {
        std::lock_guard lock(mutex);
        return tasks.empty() ? nullptr : tasks.back();
    }
};

class ScriptedRecognizer : public SystemSpeechRecognizer {
public:
    explicit ScriptedRecognizer(std::shared_ptr<ScriptedRecognition> script) : m_script(std::move(script)) {}
    bool isAvailable() const override { return m_script->available; }
    std::shared_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                           SpeechResultHandler handler) override
    {
        auto task = std::make_shared<ScriptedRecognition::Task>();
        task->handler = std::move(handler);
        task->request = request;
        // A plain pointer, because a shared one would close a ring: the task owns the request,
        // whose consumer would own the task. The script's list keeps the task alive.
        ScriptedRecognition::Task* raw = task.get();
        request->setConsumer([raw](const speech::PcmBuffer&) { ++raw->buffers; });
        // Locked only now, so a task that latest() returns already has its handler and consumer.
        std::lock_guard lock(m_script->mutex);
        m_script->tasks.push_back(task);
        return task;
    }

private:
    std::shared_ptr<ScriptedRecognition> m_script;
};

inline std::shared_ptr<ScriptedRecognition> installScriptedRecognizer()
{
    auto script = std::make_shared<ScriptedRecognition>();
    setSystemSpeechRecognizerFactory([script](const QString& locale) -> std::unique_ptr<SystemSpeechRecognizer> {
        script->locales.push_back(locale);
        return std::make_unique<ScriptedRecognizer>(script);
    });
    return script;
}

// Runs the handler at once on the caller's thread, with a result and no error; sendError does the
// reverse.
inline void sendResult(ScriptedRecognition::Task& task, const QString& text, bool isFinal)
{
    task.handler(SpeechRecognitionResult{text, isFinal}, std::nullopt);
}

inline void sendError(ScriptedRecognition::Task& task, const QString& domain)
{
    task.handler(std::nullopt, SpeechRecognitionError{domain, 1, QStringLiteral("ended")});
}

}  // namespace tanvo::test
