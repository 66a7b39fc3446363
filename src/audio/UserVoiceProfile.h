#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include <optional>
#include <vector>

namespace tanvo {

// The user's enrolled voice: one speaker embedding read once from "voice.bin" in the "Tanvo"
// folder of the application-support folder ("TANV", version 1, a reserved byte, the 16-bit
// dimension, the enrolment time as seconds since 2001-01-01 UTC, then the values as 32-bit
// floats, all little-endian). An invalid file is logged and ignored; saving replaces the file
// atomically so a reader sees either the old or the new profile.
class UserVoiceProfile : public QObject {
    Q_OBJECT

public:
    explicit UserVoiceProfile(QObject* parent = nullptr);
    static UserVoiceProfile& shared();

    const std::optional<std::vector<float>>& enrolledEmbedding() const { return m_enrolledEmbedding; }
    const std::optional<QDateTime>& enrolledAt() const { return m_enrolledAt; }
    bool isEnrolling() const { return m_isEnrolling; }
    const std::optional<QString>& lastError() const { return m_lastError; }

    // Computes a speaker embedding of 16 kHz mono samples (empty when none could be made); may
    // throw. The default is VoxwellService::shared().extractSpeakerEmbedding.
    using EmbeddingExtractor = std::function<QCoro::Task<std::vector<float>>(std::vector<float>)>;
    void setEmbeddingExtractor(EmbeddingExtractor extractor) { m_extractor = std::move(extractor); }

    // Enrols the user's voice from at least 5 s of 16 kHz mono samples: computes the embedding,
    // saves it and publishes it. On failure sets lastError() and throws (DomainError of domain
    // "UserVoiceProfile" for a short recording, code 1, or an empty embedding, code 2; the
    // extractor's or file system's error otherwise); the previous profile stays as it was.
    QCoro::Task<void> enroll(std::vector<float> samples);

    // Reads the stored profile (done once by the shared instance at creation).
    void load();

    // Writes `embedding` (at most 65,535 values) enrolled at `enrolledAt` to the file, replacing it
    // atomically. On failure returns false with the file system's error and leaves the old file.
    static bool save(const std::vector<float>& embedding, const QDateTime& enrolledAt, QString* error = nullptr);

    // The file's bytes for `embedding` enrolled at `enrolledAt`.
    static QByteArray encode(const std::vector<float>& embedding, const QDateTime& enrolledAt);

    // Deletes the stored profile and clears the one in memory; problems are logged, never thrown.
    void remove();

    // The file's location; creates the folders on the way. Empty when they cannot be made.
    static QString voiceFilePath(QString* error = nullptr);

signals:
    void enrolledEmbeddingChanged();
    void isEnrollingChanged();
    void lastErrorChanged();

private:
    std::optional<std::vector<float>> m_enrolledEmbedding;
    std::optional<QDateTime> m_enrolledAt;
    bool m_isEnrolling = false;
    std::optional<QString> m_lastError;
    EmbeddingExtractor m_extractor;

    void setEnrolling(bool value);
    void setLastError(std::optional<QString> value);
};

}  // namespace tanvo
