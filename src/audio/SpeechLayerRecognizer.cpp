/*
 * Adapts one shared streaming decoder to the system recognizer interface. The factory hands each
 * recognizer the same decoder; starting a task puts the result handler on the decoder and a
 * consumer on the request, so audio appended there is decoded on the appending thread and its text
 * goes to the handler.
 */
#include "audio/SpeechLayerRecognizer.h"

#include "audio/speech/SpeechError.h"
#include "audio/speech/StreamingRecognizer.h"
#include "platform/Log.h"

#include <atomic>
#include <mutex>

namespace tanvo {
namespace {

struct SharedDecoder {
    std::mutex mutex;
    std::shared_ptr<speech::StreamingRecognizer> recognizer;
    bool failed = false;

    // The lock is held while the model loads, so a second caller waits and shares the result.
    // After a failure loading is not tried again, and each call gives null.
    std::shared_ptr<speech::StreamingRecognizer> get()
    {
        std::lock_guard lock(mutex);
        if (!recognizer && !failed) {
            try {
                recognizer = std::make_shared<speech::StreamingRecognizer>(speech::prepareSpeechModel());
            } catch (const std::exception& error) {
                failed = true;
                Log::write(u"⚠️", u"SpeechRecognizer", QStringLiteral("Speech model unavailable: ") + QString::fromUtf8(error.what()));
            }
        }
        return recognizer;
    }
};

class Task : public SpeechRecognitionTask {
public:
    explicit Task(std::shared_ptr<speech::StreamingRecognizer> recognizer) : m_recognizer(std::move(recognizer)) {}
    // Clears the handlers of the shared decoder, whichever task set them, so cancel an old task
    // before starting the next.
    void cancel() override
    {
        m_recognizer->setPartialHandler({});
        m_recognizer->setEndOfUtteranceHandler({});
    }

private:
    std::shared_ptr<speech::StreamingRecognizer> m_recognizer;
};

class Recognizer : public SystemSpeechRecognizer {
public:
    explicit Recognizer(std::shared_ptr<speech::StreamingRecognizer> recognizer) : m_recognizer(std::move(recognizer)) {}

    // Check this before recognitionTask, which uses the decoder without testing for null.
    bool isAvailable() const override { return m_recognizer != nullptr; }

    std::shared_ptr<SpeechRecognitionTask> recognitionTask(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
                                                          SpeechResultHandler handler) override
    {
        const auto recognizer = m_recognizer;
        // Read once here; changing the request's flag later has no effect on this task.
        const bool partials = request->shouldReportPartialResults;
        recognizer->setPartialHandler([handler, partials](const std::string& text) {
            if (partials)
                handler(SpeechRecognitionResult{QString::fromStdString(text), false}, std::nullopt);
        });
        recognizer->setEndOfUtteranceHandler([handler](const std::string& text) {
            handler(SpeechRecognitionResult{QString::fromStdString(text), true}, std::nullopt);
        });
        request->setConsumer(
            [recognizer](const speech::PcmBuffer& buffer) {
                recognizer->appendAudio(buffer);
                recognizer->processBufferedAudio();
            },
            [recognizer, handler] {
                // Text still pending when the audio ends is delivered as a last final result,
                // unless it is empty.
                const std::string last = recognizer->finish();
                if (!last.empty())
                    handler(SpeechRecognitionResult{QString::fromStdString(last), true}, std::nullopt);
            });
        return std::make_shared<Task>(recognizer);
    }

private:
    std::shared_ptr<speech::StreamingRecognizer> m_recognizer;
};

}  // namespace

SystemSpeechRecognizerFactory speechLayerRecognizerFactory()
{
    auto decoder = std::make_shared<SharedDecoder>();
    return [decoder](const QString& locale) -> std::unique_ptr<SystemSpeechRecognizer> {
        // Only the English model is installed.
        if (!locale.isEmpty() && !locale.startsWith(QStringLiteral("en")))
            return nullptr;
        // "en-US" or an empty locale gets a recognizer even if the model failed to load;
        // isAvailable then tells.
        return std::make_unique<Recognizer>(decoder->get());
    };
}

}  // namespace tanvo
