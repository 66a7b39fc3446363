#pragma once

#include "audio/speech/PcmBuffer.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tanvo {

// The audio side of one recognition: capture paths append buffers from their own threads; the
// recognition task that consumes it receives each buffer on the appending thread. After
// `endAudio` appends are ignored.
class SpeechAudioBufferRecognitionRequest {
public:
    bool shouldReportPartialResults = false;
    bool addsPunctuation = false;

    using Consumer = std::function<void(const speech::PcmBuffer& buffer)>;

    void append(const speech::PcmBuffer& buffer);
    void endAudio();
    bool isAudioEnded() const;
    // Installed by the recognition task; `endHandler` runs once when the audio ends.
    void setConsumer(Consumer consumer, std::function<void()> endHandler = {});

private:
    mutable std::mutex m_mutex;
    Consumer m_consumer;
    std::function<void()> m_endHandler;
    bool m_ended = false;
};

struct SpeechRecognitionResult {
    QString formattedString;
    bool isFinal = false;
};

struct SpeechRecognitionError {
    // Errors of this domain mean "this utterance's recognition ended", and recognition restarts.
    static constexpr const char* assistantDomain = "kAFAssistantErrorDomain";
    QString domain;
    int code = 0;
    QString description;
};

class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    // No result reaches the handler after `cancel` returns.
    virtual void cancel() = 0;
};

// Called by a recognition task on a thread of its choosing, with a result, an error, or both.
using SpeechResultHandler = std::function<void(const std::optional<SpeechRecognitionResult>& result,
                                               const std::optional<SpeechRecognitionError>& error)>;

// The system speech recognizer that stands in for a live transcriber.
class SystemSpeechRecognizer {
public:
    virtual ~SystemSpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, SpeechResultHandler handler) = 0;
};

// Makes the recognizer for a locale identifier ("en-US"), or nullptr when none can be made. The
// application installs the speech layer's factory at start-up.
using SystemSpeechRecognizerFactory = std::function<std::unique_ptr<SystemSpeechRecognizer>(const QString& locale)>;
void setSystemSpeechRecognizerFactory(SystemSpeechRecognizerFactory factory);
const SystemSpeechRecognizerFactory& systemSpeechRecognizerFactory();

}  // namespace tanvo
