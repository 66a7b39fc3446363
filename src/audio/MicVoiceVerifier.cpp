/*
 * Decides whether microphone speech matches a reference voice by comparing embeddings computed on
 * the worker pool. The reference is loaded from a stored profile or learned by verify() from a
 * suitable utterance, and verify() then measures later utterances against it. In learned mode,
 * close matches are averaged into the reference. Since reset() can run while an embedding is
 * awaited, the reference is looked at again after the wait before it is used.
 */
#include "audio/MicVoiceVerifier.h"

#include "audio/speech/SpeakerEmbedding.h"
#include "platform/WorkerPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace tanvo {

QCoro::Task<std::optional<std::vector<float>>> LiveSpeakerEmbeddingExtractor::embedding(std::vector<float> samples)
{
    if (samples.empty())
        co_return std::nullopt;
    isReady = true;
    // The samples move into the task, so the worker does not depend on this coroutine's parameter.
    auto future = QtConcurrent::run(WorkerPool::shared(), [samples = std::move(samples)] { return speech::speakerEmbedding(samples); });
    // Awaited on its own line: g++ 12 destroys temporaries of a co_await expression twice.
    auto result = co_await future;
    co_return result;
}

void MicVoiceVerifier::loadPersistentProfile(const std::optional<std::vector<float>>& embedding)
{
    // An absent or empty profile leaves the present reference and mode as they are.
    if (!embedding || embedding->empty())
        return;
    m_enrolledEmbedding = embedding;
    m_enrollmentCount = 1;
    m_usingPersistentProfile = true;
}

QCoro::Task<void> MicVoiceVerifier::prepare()
{
    // The embedding needs no model files; it is ready as soon as it exists.
    if (m_usingPersistentProfile)
        embeddingExtractor.isReady = true;
    co_return;
}

QCoro::Task<std::optional<float>> MicVoiceVerifier::distance(std::vector<float> samples)
{
    // 16000 samples are one second at 16 kHz; anything shorter gives no distance.
    if (!m_enrolledEmbedding || samples.size() < verificationMinimumSamples)
        co_return std::nullopt;
    auto extraction = embeddingExtractor.embedding(std::move(samples));
    const auto embedding = co_await extraction;
    if (!embedding || !m_enrolledEmbedding)
        co_return std::nullopt;
    const float value = speech::cosineDistance(*embedding, *m_enrolledEmbedding);
    if (!std::isfinite(value))
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<bool> MicVoiceVerifier::verify(QString text, std::vector<float> samples,
                                           std::optional<double> lastSystemVoicedAt, double now)
{
    if (text.trimmed().isEmpty())
        co_return false;
    if (!m_enrolledEmbedding) {
        // With the remote side last heard at 10.0 and now at 11.0, the gap of 1.0 s is below 1.5
        // s: the line is accepted but not learned from, as it may contain the remote voice.
        if (lastSystemVoicedAt && now - *lastSystemVoicedAt < enrollmentRequiresSystemSilence)
            co_return true;
        if (samples.size() < enrollmentMinimumSamples)
            co_return true;
        auto enrollment = enrollSessionVoice(std::move(samples));
        co_await enrollment;
        co_return true;
    }
    // From here on, whatever cannot be judged (too short, no embedding, no finite distance) is
    // accepted; a measured distance alone rejects.
    if (samples.size() < verificationMinimumSamples)
        co_return true;
    auto extraction = embeddingExtractor.embedding(std::move(samples));
    const auto embedding = co_await extraction;
    if (!embedding || !m_enrolledEmbedding)
        co_return true;
    const float value = speech::cosineDistance(*embedding, *m_enrolledEmbedding);
    if (!std::isfinite(value))
        co_return true;
    // In learned mode 0.55 is accepted and averaged in, 0.65 is accepted without changing the
    // reference, and 0.75 is rejected. A stored profile is not altered, and its stricter limit of
    // 0.62 rejects 0.65.
    if (!m_usingPersistentProfile && value <= profileUpdateDistanceThreshold)
        updateEnrollment(*embedding);
    co_return value <= (m_usingPersistentProfile ? persistentAcceptanceDistanceThreshold
                                                 : sessionAcceptanceDistanceThreshold);
}

QCoro::Task<void> MicVoiceVerifier::enrollSessionVoice(std::vector<float> samples)
{
    if (m_enrolledEmbedding)
        co_return;
    auto extraction = embeddingExtractor.embedding(std::move(samples));
    const auto embedding = co_await extraction;
    // Without an embedding there is still no reference, so a later utterance can be learned
    // instead.
    if (embedding) {
        m_enrolledEmbedding = embedding;
        m_enrollmentCount = 1;
    }
}

void MicVoiceVerifier::updateEnrollment(const std::vector<float>& embedding)
{
    // Vectors of different lengths cannot be averaged, so the new one replaces the reference and
    // the count restarts.
    if (!m_enrolledEmbedding || m_enrolledEmbedding->size() != embedding.size()) {
        m_enrolledEmbedding = embedding;
        m_enrollmentCount = 1;
        return;
    }
    const float weight = float(std::max(1, m_enrollmentCount));
    std::vector<float> mean(embedding.size());
    double length = 0;
    for (std::size_t i = 0; i < embedding.size(); ++i) {
        // A running mean: after three enrollments the new value counts for a quarter, (3 * old +
        // new) / 4.
        mean[i] = ((*m_enrolledEmbedding)[i] * weight + embedding[i]) / (weight + 1.0f);
        length += double(mean[i]) * mean[i];
    }
    // The mean is scaled back to length 1; a zero vector is left alone to avoid a division by
    // zero.
    length = std::sqrt(length);
    if (length > 0)
        for (auto& value : mean)
            value = float(value / length);
    m_enrolledEmbedding = std::move(mean);
    ++m_enrollmentCount;
}

void MicVoiceVerifier::reset()
{
    m_enrolledEmbedding.reset();
    m_enrollmentCount = 0;
    m_usingPersistentProfile = false;
}

}  // namespace tanvo
