#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tanvo {

// Computes speaker embeddings of live microphone audio (16 kHz mono) off the main thread with
// the speech layer's embedding. There is no model to load: it is ready at once.
class LiveSpeakerEmbeddingExtractor {
public:
    // Absent for empty samples or a clip with too little voice.
    QCoro::Task<std::optional<std::vector<float>>> embedding(std::vector<float> samples);

    bool isReady = false;
};

// Checks that microphone speech is the user's voice. The reference is either the stored voice
// profile (persistent mode) or learned from the first long utterance of the meeting spoken while
// the remote side was quiet (learned mode). Used on the main thread only; its operations suspend
// while an embedding is computed, and other calls may run in between.
class MicVoiceVerifier {
public:
    void loadPersistentProfile(const std::optional<std::vector<float>>& embedding);
    QCoro::Task<void> prepare();
    QCoro::Task<std::optional<float>> distance(std::vector<float> samples);
    // Whether a committed microphone utterance may become a "You" line. `lastSystemVoicedAt` in
    // seconds of the transcriber's clock; `now` on the same clock.
    QCoro::Task<bool> verify(QString text, std::vector<float> samples, std::optional<double> lastSystemVoicedAt,
                             double now);
    QCoro::Task<void> enrollSessionVoice(std::vector<float> samples);
    void updateEnrollment(const std::vector<float>& embedding);
    void reset();

    const std::optional<std::vector<float>>& enrolledEmbedding() const { return m_enrolledEmbedding; }
    int enrollmentCount() const { return m_enrollmentCount; }
    bool usingPersistentProfile() const { return m_usingPersistentProfile; }

    static constexpr std::size_t enrollmentMinimumSamples = 32000;
    static constexpr std::size_t verificationMinimumSamples = 16000;
    static constexpr double enrollmentRequiresSystemSilence = 1.5;
    static constexpr float sessionAcceptanceDistanceThreshold = 0.72f;
    static constexpr float persistentAcceptanceDistanceThreshold = 0.62f;
    static constexpr float profileUpdateDistanceThreshold = 0.58f;

    LiveSpeakerEmbeddingExtractor embeddingExtractor;

private:
    std::optional<std::vector<float>> m_enrolledEmbedding;
    int m_enrollmentCount = 0;
    bool m_usingPersistentProfile = false;
};

}  // namespace tanvo
