/*
 * Feeds the model service from a queue the test fills, so analysis code runs without a real model.
 * One `ScriptedAnswers` object is shared by the fixture, its runtime and the models that runtime
 * loads: a test pushes answers, runs the service, then reads what the model was given. Its mutex
 * lets the test and the generating code be on different threads. `ModelFixture` builds settings,
 * services and store in the order they depend on each other, and its destructor takes them down in
 * a fixed order too.
 */
#pragma once

// The real model service over a scripted engine: a models folder with one complete model folder
// (so the service finds a downloaded model), a `LocalModelRuntime` whose model answers with the
// scripted texts in order (streamed in small pieces) and records every conversation it was given,
// the cloud client without a key, and a real SQLite store.

#include "support/AsyncTestSupport.h"
#include "ai/LocalModelRuntime.h"
#include "ai/MLXService.h"
#include "ai/ModelStorageLocation.h"
#include "ai/OpenRouterService.h"
#include "models/Meeting.h"
#include "platform/DomainError.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace tanvo::test {

struct ScriptedAnswers {
    std::mutex mutex;
    std::deque<QString> answers;          // an answer starting with "!error:" throws that text
    // Filled together with `settings` under one lock, so equal indexes in the two lists belong to
    // the same call.
    QList<QList<LMMessage>> conversations;  // what each call was given
    QList<SamplingSettings> settings;
    int clearCacheCalls = 0;
    // How many characters each streamed piece holds (a token is a few; a cloud service's event
    // of a long answer holds hundreds).
    qsizetype pieceLength = 7;

    void push(const QString& answer)
    {
        std::lock_guard lock(mutex);
        answers.push_back(answer);
    }
    // Returns a copy taken under the lock, so the caller can go through it while another call is
    // being recorded.
    QList<QList<LMMessage>> calls()
    {
        std::lock_guard lock(mutex);
        return conversations;
    }
};

class ScriptedModel : public LoadedLocalModel {
public:
    explicit ScriptedModel(std::shared_ptr<ScriptedAnswers> script) : m_script(std::move(script)) {}
    void generate(const QList<LMMessage>& messages, const SamplingSettings& settings,
                  const std::function<bool(const GenerationEvent&)>& onEvent, const CancellationToken&) override
    {
        QString answer;
        qsizetype pieceLength = 7;
        {
            // The lock ends before the first piece is sent, so an `onEvent` handler may push an
            // answer or read the calls without a deadlock.
            std::lock_guard lock(m_script->mutex);
            // A length of zero would keep the sending loop from moving on, hence the floor of one.
            pieceLength = std::max<qsizetype>(1, m_script->pieceLength);
            m_script->conversations.append(messages);
            m_script->settings.append(settings);
            // With nothing queued the answer stays empty: the call is still recorded, and the
            // caller gets the completion event without any text.
            if (!m_script->answers.empty()) {
                answer = m_script->answers.front();
                m_script->answers.pop_front();
            }
        }
        // The marker is 7 characters long, so "!error:no model" throws with the text "no model".
        // The call has been recorded by then.
        if (answer.startsWith(QStringLiteral("!error:")))
            throw DomainError(QStringLiteral("ScriptedModel"), 7, answer.mid(7));
        // With pieces of 7, an answer of 15 characters goes out as 7, 7 and 1.
        for (qsizetype at = 0; at < answer.size(); at += pieceLength) {
            // False from the receiver ends the generation at once, without a completion event.
            if (!onEvent(GenerationEvent(answer.mid(at, pieceLength))))
                return;
        }
        onEvent(GenerationEvent(GenerationCompletion{}));
    }

private:
    std::shared_ptr<ScriptedAnswers> m_script;
};

class ScriptedRuntime : public LocalModelRuntime {
public:
    explicit ScriptedRuntime(std::shared_ptr<ScriptedAnswers> script) : m_script(std::move(script)) {}
    std::shared_ptr<LoadedLocalModel> load(const QString&, bool, const QStringList&, const std::function<void(double)>&,
                                           const CancellationToken&) override
    {
        // A model loaded again continues the same queue, because only the script holds state.
        return std::make_shared<ScriptedModel>(m_script);
    }
    void setCacheLimit(qint64) override {}
    void clearCache() override
    {
        std::lock_guard lock(m_script->mutex);
        ++m_script->clearCacheCalls;
    }

private:
    std::shared_ptr<ScriptedAnswers> m_script;
};

struct ModelFixture {
    // Members are initialised in this order, and `defaults` needs the folder's path.
    QString folder = makeTemporaryFolder(QStringLiteral("analysis"));
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(folder + QStringLiteral("/defaults.sqlite"));
    // A random name per fixture keeps test runs from seeing each other's stored key.
    Keychain keychain{QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    std::shared_ptr<ScriptedAnswers> script = std::make_shared<ScriptedAnswers>();
    std::unique_ptr<OpenRouterService> cloud;
    std::unique_ptr<MLXService> mlx;
    std::unique_ptr<DataController> store;

    explicit ModelFixture(bool withLocalModel = true)
    {
        UserDefaults::setStandardForTesting(defaults.get());
        const QString models = folder + QStringLiteral("/Models");
        defaults->setValue(ModelStorageLocation::customPathKey, models);
        if (withLocalModel) {
            const QString model = models + QStringLiteral("/models/") + MLXService::availableModels().first().configuration.name;
            QDir().mkpath(model);
            for (const char* name : {"config.json", "model.safetensors", "tokenizer.json"}) {
                QFile file(model + u'/' + QLatin1String(name));
                file.open(QIODevice::WriteOnly);
                file.write("{}");
            }
        }
        cloud = std::make_unique<OpenRouterService>(*defaults, keychain);
        MLXService::Options options;
        // A fixed 64 GiB makes the outcome independent of the machine. The first factor is a
        // `qint64` because the product does not fit in 32 bits.
        options.physicalMemoryBytes = qint64(64) * 1024 * 1024 * 1024;
        mlx = std::make_unique<MLXService>(*defaults, *cloud, std::make_shared<ScriptedRuntime>(script), options);
        store = std::make_unique<DataController>(folder + QStringLiteral("/store.sqlite"), applicationStoreSchema(), *defaults);
    }

    ~ModelFixture()
    {
        // The model service was given references to the cloud client and the settings, so it has
        // to go before them.
        mlx.reset();
        if (cloud && !cloud->apiKey().isEmpty())
            cloud->setApiKey(QString());
        cloud.reset();
        store.reset();
        // The standard settings are a plain pointer to `defaults`, which is destroyed right after
        // this body; leaving it set would let it dangle.
        UserDefaults::setStandardForTesting(nullptr);
    }

    DataContext& context() { return store->mainContext(); }

    std::shared_ptr<Meeting> insertMeeting(const QString& title, const QString& transcript)
    {
        auto meeting = Meeting::create(QUuid::createUuid(), title, std::nullopt, std::nullopt, MeetingStatus::completed, {}, {}, {});
        meeting->setTranscript(transcript);
        context().insert(meeting);
        context().save();
        return meeting;
    }
};

}  // namespace tanvo::test
