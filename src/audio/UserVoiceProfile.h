#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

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

private:
    std::optional<std::vector<float>> m_enrolledEmbedding;
    std::optional<QDateTime> m_enrolledAt;
};

}  // namespace tanvo
