/*
 * Passes audio from capture threads to a recognition task's consumer under one lock, and holds the
 * process-wide recognizer factory.
 */
#include "audio/SpeechRecognition.h"

namespace tanvo {

void SpeechAudioBufferRecognitionRequest::append(const speech::PcmBuffer& buffer)
{
    // The consumer runs under this lock, so endAudio waits for a block in progress, and the
    // consumer must not call back into the request.
    std::lock_guard lock(m_mutex);
    if (!m_ended && m_consumer)
        m_consumer(buffer);
}

void SpeechAudioBufferRecognitionRequest::endAudio()
{
    std::function<void()> endHandler;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
        // Moved out and called after unlocking, so the handler may use the request again.
        endHandler = std::move(m_endHandler);
    }
    if (endHandler)
        endHandler();
}

bool SpeechAudioBufferRecognitionRequest::isAudioEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

void SpeechAudioBufferRecognitionRequest::setConsumer(Consumer consumer, std::function<void()> endHandler)
{
    std::lock_guard lock(m_mutex);
    m_consumer = std::move(consumer);
    m_endHandler = std::move(endHandler);
}

namespace {
SystemSpeechRecognizerFactory& installedFactory()
{
    static SystemSpeechRecognizerFactory factory;
    return factory;
}
}  // namespace

void setSystemSpeechRecognizerFactory(SystemSpeechRecognizerFactory factory)
{
    installedFactory() = std::move(factory);
}

const SystemSpeechRecognizerFactory& systemSpeechRecognizerFactory()
{
    return installedFactory();
}

}  // namespace tanvo
